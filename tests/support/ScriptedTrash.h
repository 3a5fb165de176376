#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Trash.h"

namespace bm::test {

// A Trash whose batches `answer` settles (one outcome per request, in order)
// without touching the disk; every batch asked for is recorded. Without an
// answer nothing moves and nothing is said.
class ScriptedTrash : public Trash {
 public:
  using Answer = std::function<std::vector<TrashMoveOutcome>(const std::vector<TrashRequest>&)>;
  // In the initializer the outer `answer` is the member and the inner one the parameter. The
  // default is an empty function, which trashItems tests for.
  explicit ScriptedTrash(Answer answer = {}) : answer(std::move(answer)) {}

  static TrashMoveOutcome moved(const std::string& path, const std::string& to) {
    return TrashMoveOutcome{path, to, {}, {}, {}};
  }
  // Its rename failed with `error`.
  static TrashMoveOutcome failed(const std::string& path, int error) {
    // The destination stays empty, and the failure names the rename step with `error` as its code.
    return TrashMoveOutcome{path, {}, TrashFailure{TrashStep::rename, error, {}, {}}, {}, {}};
  }
  // Every item "lands" at /trash<path>.
  static std::vector<TrashMoveOutcome> everythingMoves(const std::vector<TrashRequest>& items) {
    std::vector<TrashMoveOutcome> outcomes;
    // The original path is appended whole, so /home/a lands at /trash/home/a. The text alone is
    // built; no such folder is needed.
    for (const TrashRequest& item : items) outcomes.push_back(moved(item.path, "/trash" + item.path));
    return outcomes;
  }

  // Records the batch before settling it, so an answer that looks at `batches` finds its own
  // request last when calls do not overlap.
  std::vector<TrashMoveOutcome> trashItems(const std::vector<TrashRequest>& items) override {
    std::vector<std::string> paths;
    for (const TrashRequest& item : items) paths.push_back(item.path);
    {
      // The lock covers the recording alone. It is released before `answer` runs, so an answer may
      // call trashItems again without blocking on this non-recursive mutex. Tests read `batches`
      // without the lock, so they should do so when no call is under way.
      std::lock_guard guard(lock_);
      batches.push_back(paths);
    }
    if (answer) return answer(items);
    std::vector<TrashMoveOutcome> outcomes;
    // Neither a destination nor a failure is set, yet there is still one outcome per request.
    for (const std::string& path : paths) outcomes.push_back(TrashMoveOutcome{path, {}, {}, {}, {}});
    return outcomes;
  }
  bool removeInfoFor(const std::string&) override { return false; }
  std::vector<std::string> trashDirectories() override { return {}; }
  std::vector<TrashListing> list() override { return {}; }
  // Zero is a measured size, unlike an empty optional, which would carry no number.
  std::optional<uint64_t> measure() override { return 0; }
  TrashEmptied empty(const TrashEmptying&) override { return {}; }

  Answer answer;
  std::vector<std::vector<std::string>> batches;

 private:
  std::mutex lock_;
};

}  // namespace bm::test

namespace bm::test {

// Another Trash with a step of the test's own right before each batch.
class HookedTrash : public Trash {
 public:
  // Keeps a reference to `real`, which must outlive this object; `before` may be empty.
  HookedTrash(Trash& real, std::function<void(const std::vector<TrashRequest>&)> before)
      : real_(real), before_(std::move(before)) {}

  std::vector<TrashMoveOutcome> trashItems(const std::vector<TrashRequest>& items) override {
    if (before_) before_(items);
    return real_.trashItems(items);
  }
  // Both overloads run the hook, so a batch meets it whether or not the caller passes `noteAhead`.
  std::vector<TrashMoveOutcome> trashItems(const std::vector<TrashRequest>& items,
                                           const TrashNoteAhead& noteAhead) override {
    if (before_) before_(items);
    return real_.trashItems(items, noteAhead);
  }
  // This and the overrides below go straight to the wrapped Trash without the hook, so their
  // answers are its own and not those of the base class.
  InterruptedMove settleInterruptedMove(const TrashPlacement& placement) override {
    return real_.settleInterruptedMove(placement);
  }
  void dropMoveMarks(const std::vector<TrashPlacement>& placements) override { real_.dropMoveMarks(placements); }
  int64_t dropMarksOf(const std::vector<std::string>& trashedPaths) override { return real_.dropMarksOf(trashedPaths); }
  bool removeStaleInformation(const std::string& trashed, const std::string& original) override {
    return real_.removeStaleInformation(trashed, original);
  }
  bool removeInfoFor(const std::string& trashedPath) override { return real_.removeInfoFor(trashedPath); }
  std::vector<std::string> trashDirectories() override { return real_.trashDirectories(); }
  std::vector<TrashListing> list() override { return real_.list(); }
  std::vector<TrashListing> strayInformation() override { return real_.strayInformation(); }
  bool removeStrayInformation(const TrashListing& stray) override { return real_.removeStrayInformation(stray); }
  std::optional<std::string> recordedOriginalPath(const std::string& trashed) override {
    return real_.recordedOriginalPath(trashed);
  }
  std::optional<uint64_t> measure() override { return real_.measure(); }
  TrashEmptied empty(const TrashEmptying& asked) override { return real_.empty(asked); }

 private:
  Trash& real_;
  std::function<void(const std::vector<TrashRequest>&)> before_;
};

}  // namespace bm::test
