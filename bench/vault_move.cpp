// Plans and moves 1,000 small files and 20 folders of 10,000 files each
// through the vault service, with a journal that already holds 5,000 items.
// Planning and the move run on a worker, as in the app; the "main" thread
// runs the steps the move hands it (identity check, move to the Trash,
// journal append, progress). Prints the plan time, the move time and the
// longest single stall of the main thread.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "BenchTiming.h"
#include "platform/FreedesktopTrash.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"
#include "vault/VaultService.h"

namespace {

using bench::Clock;
using bench::secondsSince;

void writeSmallFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("creating " + path);
  (void)!::write(fd, "data\n", 5);
  ::close(fd);
}

// The main thread's queue: tasks run one at a time; the longest is the stall.
class MainLoop {
 public:
  void post(std::function<void()> task) {
    std::lock_guard guard(lock_);
    tasks_.push_back(std::move(task));
    ready_.notify_one();
  }
  // Runs `task` on the main thread and waits for it.
  void runAndWait(const std::function<void()>& task) {
    std::mutex doneLock;
    std::condition_variable doneSignal;
    bool done = false;
    post([&] {
      task();
      std::lock_guard guard(doneLock);
      done = true;
      doneSignal.notify_one();
    });
    std::unique_lock guard(doneLock);
    doneSignal.wait(guard, [&] { return done; });
  }
  void quit() {
    post([this] { running_ = false; });
  }
  void run() {
    while (running_) {
      std::function<void()> task;
      {
        std::unique_lock guard(lock_);
        ready_.wait(guard, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      const auto start = Clock::now();
      task();
      const double took = secondsSince(start);
      longestStall = std::max(longestStall, took);
      durations.push_back(took);
    }
  }
  double longestStall = 0;
  std::vector<double> durations;

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool running_ = true;
};

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/bm-bench-vault-XXXXXX";
  if (!mkdtemp(root.data())) return 1;
  root = std::filesystem::canonical(root).string();
  const std::string home = root + "/home";
  std::filesystem::create_directories(home + "/files");
  std::printf("fixture: %s\n", root.c_str());

  auto start = Clock::now();
  std::vector<std::string> paths;
  for (int i = 0; i < 1000; ++i) {
    const std::string path = home + "/files/f" + std::to_string(i) + ".tmp";
    writeSmallFile(path);
    paths.push_back(path);
  }
  for (int d = 0; d < 20; ++d) {
    const std::string folder = home + "/folder" + std::to_string(d);
    std::filesystem::create_directory(folder);
    for (int i = 0; i < 10000; ++i) writeSmallFile(folder + "/f" + std::to_string(i) + ".tmp");
    paths.push_back(folder);
  }
  std::printf("made 201,000 files in %.2f s\n", secondsSince(start));

  bm::ReclaimJournal journal(root + "/support/journal.json");
  const bm::Uuid old = journal.beginEntry("Earlier sweep", bm::JournalEntry::Kind::sweep);
  std::vector<bm::TrashedItem> earlier;
  for (int i = 0; i < 5000; ++i)
    earlier.push_back({home + "/old/item" + std::to_string(i),
                       home + "/.local/share/Trash/files/item" + std::to_string(i), 4096, "1:" + std::to_string(i),
                       "Caches", false, "npm"});
  journal.appendItems(earlier, old);
  if (journal.lastSaveError()) std::printf("journal: %s\n", journal.lastSaveError()->c_str());
  const bm::Uuid entry = journal.beginEntry("Findings", bm::JournalEntry::Kind::findings);

  std::vector<std::string> systemRoots;
  for (const std::string& r : bm::vaultSystemRoots())
    if (r != "/tmp") systemRoots.push_back(r);
  const bm::VaultPolicy policy(home, systemRoots, bm::VCSIgnoreCheck{});
  bm::FreedesktopTrash trash(home + "/.local/share/Trash");
  const bm::VaultService service(
      [&](const std::vector<std::string>& p, const std::vector<std::string>& r, const bm::VaultMeterRef& m) {
        return policy.makePlan(p, r, m);
      },
      [&](const bm::VaultPlanItem& item, const std::string& nonce, const bm::VaultMeterRef& m) {
        policy.revalidate(item, nonce, m);
      },
      [&](const std::vector<bm::TrashRequest>& p) { return bm::recycleCheckedItems(p, trash); });

  MainLoop mainLoop;
  // As the app does: journal writes leave the main thread.
  journal.writeInBackground([&](std::function<void()> task) { mainLoop.post(std::move(task)); });
  double planSeconds = 0, moveSeconds = 0;
  bm::VaultMoveResult result;
  size_t refused = 0;
  std::thread worker([&] {
    auto meter =
        std::make_shared<bm::VaultMeter>(static_cast<int64_t>(paths.size()), [&](const bm::VaultMeter::Reading&) {
          mainLoop.post([] {});  // the observer hops to the main thread
        });
    auto t = Clock::now();
    const bm::VaultPlan plan = service.plan(paths, {home}, meter);
    planSeconds = secondsSince(t);
    for (const auto& item : plan.items) refused += item.denied ? 1 : 0;

    bm::VaultService::MoveRequest request;
    request.items = plan.items;
    request.planNonce = plan.planNonce;
    request.context = bm::JournalContext{entry, "Findings"};
    request.journal = &journal;
    request.progress = [](const bm::VaultMoveProgress&) {};
    request.onMain = [&](const std::function<void()>& step) { mainLoop.runAndWait(step); };
    t = Clock::now();
    result = service.moveToTrash(request);
    moveSeconds = secondsSince(t);
    journal.flush();
    mainLoop.quit();
  });
  mainLoop.run();
  worker.join();
  journal.writeInBackground(nullptr);

  std::printf("plan: %.3f s (%zu items, %zu refused)\n", planSeconds, paths.size(), refused);
  std::printf("move: %.3f s (%zu moved, %zu errors)\n", moveSeconds, result.movedPaths.size(), result.errors.size());
  for (size_t i = 0; i < result.errors.size() && i < 3; ++i) std::printf("  %s\n", result.errors[i].c_str());
  std::printf("longest stall of the main thread: %.1f ms\n", mainLoop.longestStall * 1000);
  std::vector<double> sorted = mainLoop.durations;
  std::sort(sorted.begin(), sorted.end());
  if (!sorted.empty())
    std::printf("main-thread steps: %zu, median %.2f ms, 99th percentile %.2f ms\n", sorted.size(),
                sorted[sorted.size() / 2] * 1000, sorted[sorted.size() * 99 / 100] * 1000);
  if (journal.lastSaveError()) std::printf("journal: %s\n", journal.lastSaveError()->c_str());
  std::filesystem::remove_all(root);
  return 0;
}
