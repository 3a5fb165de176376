#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <vector>

#include "app/WindowModels.h"
#include "platform/Date.h"
#include "sweep/SweepTile.h"

class QTemporaryDir;

namespace bm {

class AppContext;

// The fixture home is small where a real one is big (its benchmark run's
// scratch disks are 825 MiB, not gigabytes), so the tour reviews big folders
// from a tenth of the app's 5 GiB.
inline constexpr uint64_t kTourBigFolderBytes = 512ull * 1024 * 1024;

class AIReviewModel;
class AssistantReviewSeam;
class CleaningService;
class CompanionCenter;
class FileManager;
class PathPolicy;
class ReclaimJournal;
class Trash;

// A latch that work on a worker thread waits at until the tour opens it, so a
// picture can be taken while that work is under way.
class TourGate {
 public:
  // Blocks until the gate is open or `stop` is asked for.
  void wait(const std::stop_token& stop);
  void open();
  // Shut again: work that comes to it from now on waits.
  void close();
  // How many are waiting now.
  int waiting() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  bool open_ = false;
  int waiting_ = 0;
};

// Background work that waits, not yet started, while the hold is on, so a
// picture can be taken of the moment before it runs; letting go starts what
// waited, in the order it came.
class TourWorkHold {
 public:
  using Runner = std::function<void(std::function<void()>)>;

  void hold();
  void release();
  // How much work waits now.
  size_t waiting() const;
  // Hands `work` to `run`, or keeps it while the hold is on.
  void submit(const Runner& run, std::function<void()> work);

 private:
  mutable std::mutex mutex_;
  bool holding_ = false;
  std::vector<std::pair<Runner, std::function<void()>>> waiting_;
};

// The Sweep's cleaning over the home's Trash, except that the measuring of
// the `held` kinds (developer tools and downloads apps fetch again unless
// said otherwise) waits at `parked`, then says how far it got and waits at
// `gate`.
std::shared_ptr<CleaningService> heldCleaningService(std::shared_ptr<const PathPolicy> paths, Trash& trash,
                                                     std::shared_ptr<TourGate> parked, std::shared_ptr<TourGate> gate,
                                                     std::set<SweepTile::Kind> held = {SweepTile::Kind::developer,
                                                                                       SweepTile::Kind::redownloads});

// The home's Trash, where a Put Back waits at `gate` once each item is
// back, before it drops the item's Trash information.
std::shared_ptr<Trash> putBackGatedTrash(Trash& home, std::shared_ptr<TourGate> gate);

// The window's models for the snapshot tour: the app's own, over the fixture
// home, except that the Sweep's quick look holds its developer tools and
// downloads apps fetch again part-way, and the full scan waits before it
// starts, and the assistant's review of a folder waits before it reads the
// folder, until the tour has drawn those moments, and the home scan's
// background work (the check before a move, the move) waits while the tour
// holds it; the window, the Sweep, the
// scan, the assistant's review, the companion and the journal (kept in
// memory) read the tour's clock.
class TourHolds {
 public:
  // Over the centres of `context` (the tour's own), which outlives the holds.
  // `journal`: the journal of holds made before, for a window opened later
  // on the same moves (it outlives these holds); none: one of their own.
  explicit TourHolds(AppContext& context, ReclaimJournal* journal = nullptr);
  ~TourHolds();

  ReclaimJournal& journal() { return *journal_; }

  WindowModels::Dependencies dependencies();

  // The two kinds the quick look holds wait at `parked` before they tell
  // how far they got, then at `quickLook`; the tour opens the first once the
  // other kinds are done, so theirs is the last word.
  TourGate& parked() { return *parked_; }
  TourGate& quickLook() { return *quickLook_; }
  TourGate& fullScan() { return *fullScan_; }
  TourGate& folderReview() { return *folderReview_; }
  TourWorkHold& scanWork() { return *scanWork_; }
  // Put Back of the home scan's reclaim waits here after each item while
  // it is closed (it starts open).
  TourGate& putBack() { return *putBack_; }
  // Opens them all, so nothing is left waiting.
  void release();
  // From now on the home scan stops at its time limit, as it does on a home
  // too big to walk in time (or, with false, walks the home whole again).
  void stopScansAtTheLimit(bool stop = true) { scansStopShort_->store(stop); }

  // The tour's clock: tourMoment(), standing still until the tour moves it
  // on, so times and durations read the same in every picture and in every
  // run of the tour that day.
  Date now() const;
  void advance(double seconds);

 private:
  // The tour's review of big folders, made on first use.
  AssistantReviewSeam& assistantReview();

  AppContext& context_;
  std::shared_ptr<const PathPolicy> paths_;  // the tour's home, as start-up would make it
  std::shared_ptr<std::atomic<double>> clock_;
  std::shared_ptr<TourGate> parked_;
  std::shared_ptr<TourGate> quickLook_;
  std::shared_ptr<TourGate> fullScan_;
  std::shared_ptr<TourGate> folderReview_;
  std::shared_ptr<TourWorkHold> scanWork_ = std::make_shared<TourWorkHold>();
  std::shared_ptr<TourGate> putBack_ = std::make_shared<TourGate>();
  std::shared_ptr<Trash> scanTrash_;  // the home's Trash, Put Back held at putBack_
  std::shared_ptr<std::atomic<bool>> scansStopShort_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<QTemporaryDir> state_;        // the companion's file
  std::unique_ptr<ReclaimJournal> ownJournal_;  // outlives the companion's Sweep
  ReclaimJournal* journal_ = nullptr;
  std::unique_ptr<CompanionCenter> companion_;
  std::unique_ptr<AIReviewModel> reviews_;
  std::unique_ptr<AssistantReviewSeam> reviewSeam_;
  // The desktop's programs as the fixture's bin has them, whatever this
  // machine has installed.
  std::unique_ptr<FileManager> files_;
};

}  // namespace bm
