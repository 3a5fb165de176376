/*
 * Runs a real WorthALookModel over searches whose answers a test sets, with a real vault working
 * on files in the fixture home. The finders point back into FakeFinders and read its fields when
 * called, so a test sets answers, closes the gates it needs, starts the model, releases the gates
 * and waits for settled(). The file helpers make real files and describe them from their status on
 * disk, so that reports can name files the vault can find.
 */
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "base/Cancellation.h"
#include "base/CleanerError.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "model/FixtureHome.h"
#include "platform/FileStatus.h"
#include "platform/Trash.h"
#include "support/FixturePaths.h"
#include "support/WaitUntil.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"
#include "worth/qt/WorthALookModel.h"

namespace bm::test {

// Holds a fake search until the test lets it go.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  // Open at first, so only a test that closes a gate has its search held.
  bool open = true;
  std::atomic<int> entered{0};
  // Holds later arrivals only; a search already past the gate goes on.
  void close() {
    std::lock_guard lock(mutex);
    open = false;
  }
  void wait() {
    // Counted before blocking, so a test can tell that a search has arrived while it is still
    // held.
    ++entered;
    std::unique_lock lock(mutex);
    // The condition is tested before sleeping as well as after each wake-up, so a release that
    // came first is not missed and a spurious wake-up lets nothing through.
    changed.wait(lock, [&] { return open; });
  }
  // The gate stays open afterwards: everyone waiting goes on, and later arrivals pass straight
  // through until the next close().
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// Answers every command with what the test recorded.
struct FakeSnapshotRunner : SnapshotCommandRunner {
  bool available = true;
  SnapshotCommandResult answer{0, "", ""};
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  bool isAvailable() const override { return available; }
  SnapshotCommandResult run(const std::vector<std::string>&, const std::stop_token& = {}) override {
    // The stop token is ignored, so a stop does not end this wait; only release() does. The answer
    // is read after it, so a test may still change it while the command is held.
    gate->wait();
    return answer;
  }
};

// Fake searches whose answers (or failures) the test sets; each run reads
// what was set when it ran.
struct FakeFinders {
  std::mutex mutex;
  std::shared_ptr<Gate> walkGate = std::make_shared<Gate>();
  std::shared_ptr<Gate> folderGate = std::make_shared<Gate>();
  // Holds only the first check of protection.
  std::shared_ptr<Gate> firstProtectionGate = std::make_shared<Gate>();
  // This and the duplicates below are dereferenced unchecked, so each must hold a value when its
  // search runs, unless its error is set.
  std::optional<LargeOldReport> largeOld = LargeOldReport{};
  std::optional<DuplicateReport> duplicates = DuplicateReport{};
  std::map<std::string, DuplicateReport> folders;
  std::optional<std::string> walkError, largeOldError, duplicatesError;
  std::map<std::string, Refusal> refused;
  std::atomic<int> protectionCalls{0};
  std::shared_ptr<FakeSnapshotRunner> runner = std::make_shared<FakeSnapshotRunner>();
  bool timeshift = false;
  // Progress the walk reports before it waits at its gate.
  std::vector<ReviewProgress> walkReports;

  // The lambdas capture this object's address, so it must stay in place and outlive every run that
  // uses the finders.
  WorthALookFinders make() {
    WorthALookFinders finders;
    finders.walkHome = [this](const std::string& home, const std::stop_token& stop,
                              const ReviewProgressHandler& progress) {
      // Reported ahead of the gate, so a test can look at the progress while the walk is held.
      for (const ReviewProgress& report : walkReports) progress(report);
      walkGate->wait();
      // Locked only after the gate: a walk holding the mutex while it waits would block the other
      // finders.
      std::lock_guard lock(mutex);
      if (walkError) throw CleanerError(CleanerError::Kind::IoError, *walkError);
      // A stop raised while the walk is held is noticed only after the release, and a set
      // walkError is thrown in its place.
      throwIfStopped(stop);
      return ReviewHomeWalk{home, {}, Date::now()};
    };
    finders.findLargeOld = [this](const ReviewHomeWalk&, const std::stop_token&) {
      std::lock_guard lock(mutex);
      if (largeOldError) throw CleanerError(CleanerError::Kind::IoError, *largeOldError);
      return *largeOld;
    };
    finders.findHomeDuplicates = [this](const ReviewHomeWalk&, const std::stop_token&, const ReviewProgressHandler&) {
      std::lock_guard lock(mutex);
      if (duplicatesError) throw CleanerError(CleanerError::Kind::IoError, *duplicatesError);
      return *duplicates;
    };
    finders.findFolderDuplicates = [this](const std::string& root, const std::string&, const std::stop_token& stop,
                                          const ReviewProgressHandler&) {
      folderGate->wait();
      throwIfStopped(stop);
      std::lock_guard lock(mutex);
      // A root without a report set for it gives an empty report, not a failure.
      return folders[root];
    };
    finders.snapshots = runner;
    finders.timeshift = [this] {
      std::lock_guard lock(mutex);
      return timeshift;
    };
    // The answer names only paths that were asked about and are in refused; a path missing from it
    // has no refusal.
    finders.protectionReasons = [this](const std::vector<std::string>& paths, const std::string&) {
      // Later checks pass even while the first is still held, so a test can let a newer check
      // finish before an older one.
      if (++protectionCalls == 1) firstProtectionGate->wait();
      std::lock_guard lock(mutex);
      std::map<std::string, Refusal> answer;
      for (const std::string& path : paths)
        if (refused.contains(path)) answer[path] = refused.at(path);
      return answer;
    };
    return finders;
  }
};

inline std::string homePath(const std::string& relative) {
  return fixtureHome() + "/" + relative;
}

// A file of `bytes` bytes below the fixture home; its parent folders made.
inline std::string makeFile(const std::string& relative, size_t bytes, char fill = 'x') {
  const std::string path = homePath(relative);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The stream is a temporary, closed at the end of this statement, so the bytes are written out
  // before the path is returned. An existing file is replaced.
  std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
  return path;
}

// If the file has no readable status, only the path is filled in. Otherwise the identity and
// change time are those of this moment, and altering the file afterwards leaves the item out of
// date.
inline LargeOldItem largeOldItemAt(const std::string& path) {
  LargeOldItem item;
  item.path = path;
  if (std::optional<FileStatus> status = statPath(path)) {
    item.device = status->device;
    item.inode = status->inode;
    // Space taken on disk, which can differ from the length stored in size below.
    item.physicalBytes = status->allocatedBytes();
    item.changed = std::pair(status->changed.seconds, status->changed.nanoseconds);
    item.size = status->size;
  }
  return item;
}

inline DuplicateFile duplicateAt(const std::string& path) {
  DuplicateFile file;
  file.path = path;
  if (std::optional<FileStatus> status = statPath(path)) {
    file.device = status->device;
    file.inode = status->inode;
    file.changedSec = status->changed.seconds;
    file.changedNsec = status->changed.nanoseconds;
    file.physicalBytes = status->allocatedBytes();
  }
  return file;
}

inline DuplicateReport reportOf(std::vector<DuplicateGroup> groups) {
  DuplicateReport report;
  report.groups = std::move(groups);
  return report;
}

// The paths must not be empty, as the first one becomes the keep and gives the group its size.
// Contents are not compared: the caller vouches that they are equal.
inline DuplicateGroup groupOf(const std::vector<std::string>& paths) {
  DuplicateGroup group;
  for (const std::string& path : paths) group.files.push_back(duplicateAt(path));
  group.suggestedKeep = paths.front();
  group.size = group.files.front().physicalBytes;
  return group;
}

// The app's vault over the fixture home, wherever the test program lies (a
// system root above it is left out).
inline VaultPolicy fixturePolicy() {
  std::vector<std::string> roots;
  for (const std::string& root : systemFolders())
    if (!pathIsWithin(fixtureHome(), root)) roots.push_back(root);
  return VaultPolicy(fixtureHomePaths(), roots, VCSIgnoreCheck::live());
}

// Planning and revalidating each build a new policy, so nothing the policy holds carries over from
// one to the other.
inline std::shared_ptr<VaultService> fixtureVault() {
  return std::make_shared<VaultService>(
      [](const std::vector<std::string>& paths, const std::vector<std::string>& roots, const VaultMeterRef& meter) {
        return fixturePolicy().makePlan(paths, roots, meter);
      },
      [](const VaultPlanItem& item, const std::string& nonce, const VaultMeterRef& meter) {
        fixturePolicy().revalidate(item, nonce, meter);
      },
      &fixtureTrash());
}

// A model over fake finders and the real vault of the fixture home, with a
// journal and a work center of its own.
struct WorthALookHarness {
  // The model is given pointers to the members above it and finders that point into fakes. It is
  // declared last so that it is destroyed first.
  FakeFinders fakes;
  WorkCenter center;
  ReclaimJournal journal{std::nullopt};
  WorkerPool workers;
  std::unique_ptr<WorthALookModel> model;

  // `adjust` may put real finders in place of fakes.
  explicit WorthALookHarness(const std::function<void(WorthALookFinders&)>& adjust = {}) {
    WorthALookModel::Environment env;
    env.paths = fixtureHomePaths();
    env.finders = fakes.make();
    // Runs after the fakes are in place, so a finder it leaves alone stays fake.
    if (adjust) adjust(env.finders);
    env.workCenter = &center;
    env.journal = &journal;
    env.workers = &workers;
    env.vault = fixtureVault();
    model = std::make_unique<WorthALookModel>(std::move(env));
  }
  ~WorthALookHarness() {
    // Every gate has to open first: a worker still held at one would never end, and the pool would
    // not become idle.
    fakes.walkGate->release();
    fakes.folderGate->release();
    fakes.firstProtectionGate->release();
    fakes.runner->gate->release();
    // Let runs still going find the model gone.
    model.reset();
    // Runs still going use fakes, so they have to end before the members are destroyed.
    waitUntil([this] { return workers.idle(); });
  }

  WorthALookModel& m() { return *model; }
  bool settled() {
    // The end of the searches is not enough, since the protection check must be done too. A gate
    // left closed keeps this from coming true, so tests assert the result.
    return waitUntil([&] { return !m().isRunning() && m().protectionChecked(); });
  }
};

}  // namespace bm::test
