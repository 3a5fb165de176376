// How fast the Activity page first paints and scrolls with a long history.
//
//   QT_QPA_PLATFORM=offscreen bench_activity [ROUNDS] [FRAMES]   (default 7 and 120)
//
// A journal of 1,000 reclaims (3 items each, held in memory) and 200
// "grew" events (two scans of 200 folders, each grown by 2 GiB), the page
// at 900 x 700; each figure printed beside its target:
//   first    making the page, assembling the feed and its first full      <= 100 ms
//            drawing pass (median of ROUNDS, each with no laid-out text kept
//            from before; what the page hands its worker to learn what is
//            still in the Trash runs after, off the timing); the processor
//            time of those passes is printed beside it, which a busy machine
//            does not stretch
//   scroll   one frame of scrolling 60 px down the list: rows rebound    <= 20 ms
//            and the page drawn (median over FRAMES frames)               (50 fps)
// Exits 1 when a figure misses its target.
#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "disk/qt/ActivitySources.h"
#include "kit/BMText.h"
#include "platform/PreferenceStore.h"
#include "screens/home/ActivityView.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/TrashPresence.h"

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;

constexpr uint64_t GiB = 1024ULL * 1024 * 1024;

class Sources : public bm::ActivitySources {
 public:
  std::vector<bm::FolderSnapshot> snapshots;
  const std::vector<bm::FolderSnapshot>& folderSnapshots() const override { return snapshots; }
  const std::vector<bm::DepartedApp>& departedApps() const override { return departed_; }

 private:
  std::vector<bm::DepartedApp> departed_;
};

void fillJournal(bm::ReclaimJournal& journal) {
  for (int entry = 0; entry < 1000; ++entry) {
    const bm::Uuid id = journal.beginEntry("Findings " + std::to_string(entry), bm::JournalEntry::Kind::findings);
    std::vector<bm::TrashedItem> items;
    for (int k = 0; k < 3; ++k) {
      bm::TrashedItem item;
      const std::string name = "file-" + std::to_string(entry) + "-" + std::to_string(k) + ".iso";
      item.originalPath = "/home/u/Downloads/" + name;
      item.trashPath = "/home/u/.local/share/Trash/files/" + name;
      item.bytes = 100'000'000ULL * static_cast<uint64_t>(k + 1);
      item.identityToken = "1:" + std::to_string(entry * 3 + k + 1);
      item.group = "Findings";
      items.push_back(item);
    }
    journal.appendItems(items, id);
  }
}

std::vector<bm::FolderSnapshot> grownFolders(bm::Date now) {
  using Folder = bm::FolderSnapshot::Folder;
  std::vector<Folder> before, after;
  for (int k = 0; k < 200; ++k) {
    const std::string path = "/home/u/Projects/p" + std::to_string(k);
    before.emplace_back("p" + std::to_string(k), std::nullopt, path, GiB);
    after.emplace_back("p" + std::to_string(k), std::nullopt, path, 3 * GiB);
  }
  return {{now.addingSeconds(-3 * 86400), bm::FolderSnapshot::Source::scan, before},
          {now.addingSeconds(-3600), bm::FolderSnapshot::Source::scan, after}};
}

struct Figure {
  const char* name;
  double value;
  double target;
};

bool report(const Figure& figure) {
  const bool met = figure.value <= figure.target;
  std::printf("%-7s %10.3f ms   target <= %g ms   %s\n", figure.name, figure.value, figure.target,
              met ? "met" : "MISSED");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  bool allMet = true;
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 120;

  char folder[] = "/tmp/bm-bench-activity-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string work = folder;

  bm::ReclaimJournal journal(std::nullopt);
  fillJournal(journal);
  Sources sources;
  const bm::Date now = bm::Date::now();
  sources.snapshots = grownFolders(now);
  bm::PreferenceStore preferences(work + "/preferences.json");
  // The worker's part is queued and run after each timing.
  std::vector<std::function<void()>> worker;
  bm::TrashPresence presence({}, [&worker](std::function<void()> task) { worker.push_back(std::move(task)); });

  auto makeView = [&] {
    bm::ActivityView::Environment env;
    env.putBack = [](bm::ReclaimJournal&, const bm::Uuid&, const std::optional<std::string>&,
                     bm::ActivityView::PutBackDone) {};
    env.now = [now] { return now; };
    env.presence = &presence;
    return std::make_unique<bm::ActivityView>(
        journal, sources, preferences, nullptr, [](bm::BMSection) {}, env);
  };

  QImage image(900, 700, QImage::Format_ARGB32_Premultiplied);
  {
    std::vector<double> times, processor;
    size_t items = 0;
    for (int round = 0; round < rounds; ++round) {
      bm::textLayoutCache::clear();
      const double processStart = bench::processSeconds();
      const Clock::time_point start = Clock::now();
      std::unique_ptr<bm::ActivityView> view = makeView();
      view->resize(900, 700);
      view->show();
      view->rebuildNow();
      view->render(&image);
      times.push_back(secondsSince(start));
      processor.push_back(bench::processSeconds() - processStart);
      items = view->items().size();
      for (auto& task : worker) task();
      worker.clear();
      QCoreApplication::processEvents();
    }
    std::printf("feed of %zu items\n", items);
    std::fflush(stdout);
    allMet &= report({"first", median(times) * 1e3, 100});
    std::printf("        %10.3f ms of processor time\n", median(processor) * 1e3);
  }

  {
    std::unique_ptr<bm::ActivityView> view = makeView();
    view->resize(900, 700);
    view->show();
    view->rebuildNow();
    for (auto& task : worker) task();
    worker.clear();
    QCoreApplication::processEvents();
    auto* scroll = view->findChild<QScrollArea*>();
    if (!scroll) return 1;
    QScrollBar* bar = scroll->verticalScrollBar();
    std::printf("list of %d px in a %d px view\n", bar->maximum() + bar->pageStep(), bar->pageStep());
    std::vector<double> times;
    for (int frame = 0; frame < frames; ++frame) {
      const Clock::time_point start = Clock::now();
      bar->setValue(bar->value() + 60);
      view->render(&image);
      times.push_back(secondsSince(start));
    }
    allMet &= report({"scroll", median(times) * 1e3, 20});
  }

  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  return allMet ? 0 : 1;
}
