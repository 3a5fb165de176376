// How the Sweep page holds its speed targets, offscreen.
//
//   QT_QPA_PLATFORM=offscreen bench_sweep_screens [HOME_DIR] [IDLE_SECONDS]
//
// A real Sweep of a generated home (HOME_DIR, default /tmp/bm-bench-sweep-home:
// 200,000 small files in ten cache folders the catalogue names, and a Trash;
// made once, kept for later runs), the page at 1000 x 820. Each figure is
// printed beside its target:
//   paint      one full drawing pass of the page, median of 41, while the
//              Sweep measures and over its results                      <= 2 ms
//   frames     one frame of each piece the frame clock moves (the scan
//              arc, a reading shimmer, a spinner): the page repainting
//              the piece's area with every layer there, median of 41    <= 2 ms
//   progress   repaints of the window per second while the catalogue is
//              measured, under reduce motion so that only the model's
//              progress and the one-second tick paint                  <= 30 / s
//   tick       the sweeping panel under reduce motion with nothing
//              measuring (the installers are held back): the one-second
//              tick repaints the ring's centre lines (less than a quarter
//              of the ring), never the whole ring
//   relayout   the queued refresh, the layout and the repaint after a
//              tile changes (a target left out, then back in, under
//              reduce motion), median of 41                             <= 16 ms
//   idle       paints and timer ticks over IDLE_SECONDS (default 2): the
//              results shown, the page hidden, reduce motion            0 / 0
// Exits 1 when a figure misses its target.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMap>
#include <QPaintEvent>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchEvents.h"
#include "BenchSweepWorld.h"
#include "BenchTiming.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMEnvironment.h"
#include "kit/BMReadingShimmer.h"
#include "kit/BMScanArc.h"
#include "kit/BMSpinner.h"
#include "platform/FreedesktopTrash.h"
#include "platform/PreferenceStore.h"
#include "screens/sweep/CleanupView.h"
#include "sweep/SweepSources.h"
#include "sweep/qt/SweepModel.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/AppServices.h"

namespace {

using bench::Clock;
using bench::idleFor;
using bench::median;
using bench::receiverList;
using bench::renderMedian;
using bench::secondsSince;

const char* const kLocations[] = {
    ".cache/pip",      ".npm/_cacache", ".cargo/registry/cache",  ".cargo/registry/src", ".gradle/caches",
    ".cache/go-build", ".cache/yarn",   ".cache/huggingface/hub", ".cache/torch",        ".cache/ruff",
};
constexpr int kFoldersPerLocation = 40;
constexpr int kFilesPerFolder = 500;

void makeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

void writeFile(const std::string& path, size_t bytes) {
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  const std::string data(bytes, 'x');
  if (!data.empty() && write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
    std::perror(path.c_str());
  close(fd);
}

void generate(const std::string& home) {
  const std::string marker = home + "/.generated";
  if (access(marker.c_str(), F_OK) == 0) return;
  std::fprintf(stderr, "generating %s ...\n", home.c_str());
  for (const char* location : kLocations)
    for (int d = 0; d < kFoldersPerLocation; ++d) {
      const std::string folder = home + "/" + location + "/d" + std::to_string(d);
      makeDirs(folder);
      for (int f = 0; f < kFilesPerFolder; ++f) writeFile(folder + "/f" + std::to_string(f), f % 4 == 0 ? 1 : 0);
    }
  makeDirs(home + "/.local/share/Trash/files");
  makeDirs(home + "/.local/share/Trash/info");
  writeFile(home + "/.local/share/Trash/files/old.bin", 1 << 20);
  makeDirs(home + "/.config");
  writeFile(marker, 0);
}

// Counts paints, timer ticks and window repaints, by receiver.
class EventCounter : public QObject {
 public:
  int paints = 0;
  int timers = 0;
  int updates = 0;  // repaints of a window
  QMap<QString, int> receivers;
  QObject* ignored = nullptr;  // the benchmark's own timer
  QWidget* ring = nullptr;
  int ringArea = 0;  // the largest area the ring was asked to repaint

  void reset() {
    paints = timers = updates = ringArea = 0;
    receivers.clear();
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (receiver == ignored) return false;
    if (type == QEvent::Paint || type == QEvent::Timer || type == QEvent::UpdateRequest) {
      if (type == QEvent::Paint) ++paints;
      if (type == QEvent::Timer) ++timers;
      if (type == QEvent::UpdateRequest) ++updates;
      QString name = QString::fromLatin1(receiver->metaObject()->className());
      // A timer is told by what owns it.
      if (type == QEvent::Timer && receiver->parent())
        name += QStringLiteral(" of ") + QString::fromLatin1(receiver->parent()->metaObject()->className());
      ++receivers[name];
    }
    if (type == QEvent::Paint && receiver == ring) {
      const QRect rect = static_cast<QPaintEvent*>(event)->region().boundingRect();
      ringArea = std::max(ringArea, rect.width() * rect.height());
    }
    return false;
  }
};

// With --breakdown: what each widget's own drawing costs (its children
// left out), the costliest first.
void breakdown(QWidget& page) {
  if (!QCoreApplication::arguments().contains("--breakdown")) return;
  struct Cost {
    double ms;
    QString name;
    QSize size;
  };
  std::vector<Cost> costs;
  for (QWidget* widget : page.findChildren<QWidget*>()) {
    if (!widget->isVisible() || widget->size().isEmpty()) continue;
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
      const Clock::time_point start = Clock::now();
      widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
      times.push_back(secondsSince(start));
    }
    costs.push_back({median(times) * 1e3, widget->metaObject()->className(), widget->size()});
  }
  std::sort(costs.begin(), costs.end(), [](const Cost& a, const Cost& b) { return a.ms > b.ms; });
  for (size_t i = 0; i < costs.size() && i < 12; ++i)
    std::printf("    %7.3f ms  %s %dx%d\n", costs[i].ms, qPrintable(costs[i].name), costs[i].size.width(),
                costs[i].size.height());
}

// One frame of a moving piece: the page repaints the piece's area, every
// layer under and over it included.
template <typename Piece>
void framePieces(QWidget& page, const char* name, bool& allMet) {
  for (Piece* piece : page.findChildren<Piece*>()) {
    if (!piece->isVisible()) continue;
    const QRegion area(QRect(piece->mapTo(&page, QPoint()), piece->size()));
    QImage image(page.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (int round = 0; round < 41; ++round) {
      const Clock::time_point start = Clock::now();
      page.render(&image, QPoint(), area);
      times.push_back(secondsSince(start));
    }
    const double ms = median(times) * 1e3;
    const bool met = ms <= 2;
    std::printf("  frame %-18s %7.3f ms   %s\n", name, ms, met ? "met" : "MISSED");
    allMet &= met;
    return;
  }
  std::printf("  frame %-18s (none shown)\n", name);
}

// Plans no installers until released, holding the Sweep in its sweeping
// stage after the catalogue is measured.
class HeldInstallers : public bm::SweepInstallerSource {
 public:
  void release() { released_ = true; }
  bm::SweepInstallerPlan plan() override {
    while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return {};
  }
  Moved reclaim(const bm::SweepInstallerPlan&, const bm::JournalContext&, bm::ReclaimJournal&) override { return {}; }

 private:
  std::atomic<bool> released_{false};
};

}  // namespace

int main(int argc, char** argv) {
  const std::string home = argc > 1 ? argv[1] : "/tmp/bm-bench-sweep-home";
  const double idleSeconds = argc > 2 ? std::atof(argv[2]) : 2.0;
  makeDirs(home);
  generate(home);
  // Everything the live Sweep reads or writes stays in the generated home.
  bm::bench::keepSweepInHome(home);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  bool allMet = true;

  bm::bench::SweepWorld world(home);
  bm::SweepModel::Environment env = world.environment();
  auto installers = std::make_shared<HeldInstallers>();
  env.installers = installers;
  bm::SweepModel sweep(
      bm::DistributionMode::direct, nullptr, [&world] { return bm::SweepModel::loadSkippedTargets(world.preferences); },
      env);
  bm::SweepPageInputs inputs;
  inputs.sweep = &sweep;
  bm::CleanupView page(inputs);
  page.resize(1000, 820);
  page.show();
  EventCounter counter;
  app.installEventFilter(&counter);
  const auto reduceMotion = [&](bool on) {
    if (on)
      bm::renderContext::set(&page, {std::nullopt, true, std::nullopt, std::nullopt});
    else
      bm::renderContext::clear(&page);
  };

  // The catalogue's measuring, under reduce motion so that only the model's
  // progress and the one-second tick repaint.
  std::printf("sweeping\n");
  reduceMotion(true);
  int modelChanges = 0;
  for (auto signal : {&bm::SweepModel::fractionChanged, &bm::SweepModel::currentPathChanged,
                      &bm::SweepModel::itemsSeenChanged, &bm::SweepModel::measuredBytesChanged,
                      &bm::SweepModel::moduleFractionsChanged, &bm::SweepModel::moduleBytesChanged})
    QObject::connect(&sweep, signal, [&] { ++modelChanges; });
  counter.reset();
  const Clock::time_point sweepStart = Clock::now();
  sweep.start();
  const auto catalogueDone = [&] {
    const auto& done = sweep.finishedKinds();
    return done.count(bm::SweepTile::Kind::developer) && done.count(bm::SweepTile::Kind::appCaches) &&
           done.count(bm::SweepTile::Kind::redownloads);
  };
  while (!catalogueDone()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const double measuredSeconds = secondsSince(sweepStart);
  const double repaintsPerSecond = counter.updates / measuredSeconds;
  const bool progressMet = repaintsPerSecond <= 30;
  std::printf("  progress %.2f s measuring: %d model changes, %d window repaints (%.1f / s)   %s\n", measuredSeconds,
              modelChanges, counter.updates, repaintsPerSecond, progressMet ? "met" : "MISSED");
  std::printf("           %s\n", qPrintable(receiverList(counter)));
  allMet &= progressMet;

  // Still sweeping (the installers are held, everything else measured):
  // the one-second tick repaints the ring's centre lines, not the ring.
  while (sweep.finishedKinds().size() + 1 < bm::SweepTile::allKinds.size())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  if (auto* arc = page.findChild<bm::BMScanArc*>()) counter.ring = arc->parentWidget();
  idleFor(counter, 2.2);
  {
    const int whole = counter.ring ? counter.ring->width() * counter.ring->height() : 0;
    const bool tickMet = counter.ring && counter.ringArea > 0 && counter.ringArea * 4 < whole;
    std::printf("  tick     %d paints in 2.2 s; largest ring repaint %d of %d square points   %s\n", counter.paints,
                counter.ringArea, whole, tickMet ? "met" : "MISSED");
    std::printf("           %s\n", qPrintable(receiverList(counter)));
    counter.ring = nullptr;
    allMet &= tickMet;
  }
  reduceMotion(false);
  QCoreApplication::processEvents();
  const double sweepingPaint = renderMedian(page, 41, true);
  std::printf("  paint %-18s %7.3f ms   %s\n", "page", sweepingPaint, sweepingPaint <= 2 ? "met" : "MISSED");
  allMet &= sweepingPaint <= 2;
  breakdown(page);
  framePieces<bm::BMScanArc>(page, "scan arc", allMet);
  framePieces<bm::BMReadingShimmer>(page, "reading shimmer", allMet);
  framePieces<bm::BMSpinner>(page, "spinner", allMet);

  // The results.
  installers->release();
  while (!sweep.stillMeasuringKinds().empty() || sweep.stage() != bm::SweepStage::results)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  std::printf("results\n");
  const double resultsPaint = renderMedian(page, 41, true);
  std::printf("  paint %-18s %7.3f ms   %s\n", "page", resultsPaint, resultsPaint <= 2 ? "met" : "MISSED");
  allMet &= resultsPaint <= 2;
  breakdown(page);

  // A target left out and back in: the queued refresh, the layout and the
  // repaint it causes, under reduce motion (no rolling figures).
  std::string target;
  for (const bm::SweepTile& tile : sweep.tiles())
    for (const auto& [id, bytes] : tile.perTarget)
      if (target.empty() && bytes > 0) target = id;
  if (!target.empty()) {
    reduceMotion(true);
    std::vector<double> times;
    for (int round = 0; round < 41; ++round) {
      const Clock::time_point start = Clock::now();
      sweep.setTargetIncluded(target, round % 2 == 1);
      // The queued refresh, then the layout and paint requests it posts.
      for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
      }
      times.push_back(secondsSince(start));
    }
    sweep.setTargetIncluded(target, true);
    // Whatever the last change still queued lands before motion is back.
    const Clock::time_point quiet = Clock::now();
    while (secondsSince(quiet) < 0.5) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    reduceMotion(false);
    const double relayout = median(times) * 1e3;
    std::printf("  relayout %-15s %7.3f ms   %s\n", target.c_str(), relayout, relayout <= 16 ? "met" : "MISSED");
    allMet &= relayout <= 16;
  } else {
    std::printf("  relayout: no measured target\n");
  }

  struct Idle {
    const char* name;
    bool hidden;
    bool reduceMotion;
  };
  for (const Idle& idle :
       {Idle{"shown", false, false}, Idle{"hidden", true, false}, Idle{"reduce motion", false, true}}) {
    reduceMotion(idle.reduceMotion);
    page.setVisible(!idle.hidden);
    idleFor(counter, idleSeconds);
    const bool met = counter.paints == 0 && counter.timers == 0;
    std::printf("  idle %-14s %d paints %d ticks   %s\n", idle.name, counter.paints, counter.timers,
                met ? "met" : "MISSED");
    if (!counter.receivers.isEmpty()) std::printf("           %s\n", qPrintable(receiverList(counter)));
    allMet &= met;
    reduceMotion(false);
  }
  std::printf("targets: paint and frames <= 2 ms; progress <= 30 repaints / s; relayout <= 16 ms; idle 0 / 0\n");
  return allMet ? 0 : 1;
}
