#pragma once

#include <gtest/gtest.h>

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "../FakeAssistants.h"
#include "../ReviewTrees.h"
#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "base/CleanerError.h"
#include "platform/PreferenceStore.h"
#include "support/FixturePaths.h"
#include "support/WaitUntil.h"

namespace bm::test {

// The claude report of a review answer.
inline std::string reviewReport(const std::vector<nlohmann::json>& suggestions,
                                const std::vector<nlohmann::json>& keep = {}) {
  nlohmann::json answer = nlohmann::json::object();
  answer["suggestions"] = suggestions;
  answer["keep"] = keep;
  // The answer is dumped to text first, so the report carries it as a string inside JSON and a
  // reader has to parse twice. Empty vectors become [] rather than null.
  return nlohmann::json({{"type", "result"}, {"result", answer.dump()}}).dump();
}

inline nlohmann::json suggest(const std::string& id, const std::string& reason = "Nobody opened it for years.") {
  return {{"id", id}, {"title", "Old " + id}, {"reason", reason}, {"comesBack", ""}, {"risk", "low"}};
}

// What a measured project folder holds: e1 old.iso (2 kGiB), e2 build/
// (1 kGiB) and e3 build/x.o, all untouched since 2020.
inline InventoryNode projectTree(const std::string& root) {
  return reviewFolder(root, {reviewFile(root + "/old.iso", 2 * kGiB),
                             reviewFolder(root + "/build", {reviewFile(root + "/build/x.o", kGiB)})});
}

// Measuring for the review model: the trees the test gave, each folder
// held back while the test says so.
class FakeMeasuring {
 public:
  void set(const std::string& path, InventoryNode tree) {
    std::lock_guard lock(mutex_);
    trees_[path] = std::move(tree);
  }
  void hold(const std::string& path) {
    std::lock_guard lock(mutex_);
    held_.insert(path);
  }
  void release(const std::string& path) {
    std::lock_guard lock(mutex_);
    held_.erase(path);
    // Waiters on different paths share this one condition variable, so all are woken and each
    // checks its own path again.
    changed_.notify_all();
  }
  void releaseAll() {
    std::lock_guard lock(mutex_);
    held_.clear();
    changed_.notify_all();
  }
  int inside() const { return inside_; }
  int most() const { return most_; }
  int calls(const std::string& path) {
    std::lock_guard lock(mutex_);
    // An unknown path is inserted with a count of 0, so asking about a folder that was never
    // measured gives 0.
    return calls_[path];
  }
  std::vector<std::string> waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

  InventoryNode measure(const std::string& path) {
    std::unique_lock lock(mutex_);
    ++calls_[path];
    const int now = ++inside_;
    // The peak never falls: two calls held together raise it to 2, and it stays 2 after both
    // leave. The mutex is held here, so no update is lost.
    most_ = std::max(most_.load(), now);
    waiting_.push_back(path);
    // Waiting gives up the mutex, which lets other calls enter and be counted. A path that is not
    // held passes straight through with the mutex kept, so waiting() shows only held ones.
    changed_.wait(lock, [&] { return !held_.contains(path); });
    std::erase(waiting_, path);
    --inside_;
    // Looked up after the wait, so a tree set while the path was held is the one returned.
    auto found = trees_.find(path);
    if (found == trees_.end()) throw CleanerError::safetyViolation("Expected a non-symlink directory: " + path);
    return found->second;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, InventoryNode> trees_;
  std::set<std::string> held_;
  std::map<std::string, int> calls_;
  std::vector<std::string> waiting_;
  std::atomic<int> inside_{0};
  std::atomic<int> most_{0};
};

// A review model over fake assistants, fake measuring and a fake vault that
// allows every path but those the test refuses (1,000 bytes each).
class ReviewModelFixture : public testing::Test {
 protected:
  ReviewModelFixture() {
    // A held measurement blocks its thread, and the center and the model share this pool, so the
    // limit leaves room for several holds at once whatever the machine's core count.
    pool_.setMaxThreadCount(12);
    IntelligenceCenter::Environment environment;
    environment.context = fakes_.context();
    environment.submit = [this](std::function<void()> work) { pool_.start(std::move(work)); };
    center_ = std::make_unique<IntelligenceCenter>(environment);
    center_->chooseProvider(IntelligenceProvider::claudeCode);
    answer({suggest("e1"), suggest("e2")});
  }
  ~ReviewModelFixture() override {
    // Holds go first: a measurement still held would keep its pool thread blocked and
    // waitForDone() would never return. The pool must be idle before the members its work uses are
    // destroyed.
    measuring_.releaseAll();
    model_.reset();
    pool_.waitForDone();
  }

  void answer(const std::vector<nlohmann::json>& suggestions, const std::vector<nlohmann::json>& keep = {}) {
    fakes_.behave("claude", claudeBehaviour(reviewReport(suggestions, keep)));
  }

  AIReviewModel::Environment environment() {
    AIReviewModel::Environment env;
    env.center = center_.get();
    env.defaults = &preferences_;
    env.paths = test::pathsOf("/home/ana");
    // The stop token is ignored, so cancelling does not end a held measurement; only a release
    // does.
    env.measure = [this](const std::string& path, auto, std::stop_token) { return measuring_.measure(path); };
    env.plan = [this](const std::vector<std::string>& paths) {
      std::lock_guard lock(planMutex_);
      // Recorded before the failure check, so a planning attempt that throws is listed too.
      plans_.push_back(paths);
      if (planFails_) throw std::runtime_error("The Trash could not be read.");
      VaultPlan plan;
      for (const std::string& path : paths) {
        VaultPlanItem item;
        item.requestedPath = path;
        item.physicalBytes = 1000;
        // A refused path stays in the plan with its 1,000 bytes; three paths with one refused give
        // three items, one of them denied.
        if (refused_.contains(path)) item.denied = RefusalKind::gitWorkingTree;
        plan.items.push_back(item);
      }
      return plan;
    };
    env.catalogue = [this](DistributionMode) {
      ++catalogueBuilds_;
      return std::vector<Target>{};
    };
    env.submit = [this](std::function<void()> work) { pool_.start(std::move(work)); };
    return env;
  }

  AIReviewModel& model() {
    // Built on first use, so a test can put a model with another environment into model_
    // beforehand.
    if (!model_) model_ = std::make_unique<AIReviewModel>(environment());
    return *model_;
  }

  // Reviews `root` (measured as `tree`) and waits for its end.
  bool reviewed(const std::string& root, InventoryNode tree) {
    // The tree goes in before the review starts, since measuring may begin at once on a pool
    // thread. True means the review ended, not that it succeeded.
    measuring_.set(root, std::move(tree));
    model().reviewFolder(root, DistributionMode::direct);
    return waitUntil([&] {
      auto state = model().state(root);
      return state && state->kind != AIReviewState::Kind::running;
    });
  }
  std::vector<std::vector<std::string>> plans() {
    std::lock_guard lock(planMutex_);
    return plans_;
  }
  size_t taskRuns() {
    size_t count = 0;
    for (auto& run : fakes_.runs("claude"))
      if (run["args"].starts_with("-p\n")) ++count;
    return count;
  }
  const VerifiedSuggestion& suggestionOf(const std::string& root, const std::string& entryID) {
    for (const VerifiedSuggestion& s : model().allSuggestions())
      if (s.root == root && s.entryID == entryID) return s;
    ADD_FAILURE() << "no " << root << "#" << entryID;
    // ADD_FAILURE() lets the test run on, so something must be returned; being static, it outlives
    // the call.
    static const VerifiedSuggestion none;
    return none;
  }

  FakeAssistants fakes_;
  QThreadPool pool_;
  TempTree preferencesFolder_{"bm-review-prefs-"};
  PreferenceStore preferences_{preferencesFolder_.path("preferences.json")};
  std::unique_ptr<IntelligenceCenter> center_;
  FakeMeasuring measuring_;
  std::mutex planMutex_;
  std::vector<std::vector<std::string>> plans_;
  std::set<std::string> refused_;  // set before a review starts
  bool planFails_ = false;         // set before a review starts
  int catalogueBuilds_ = 0;
  std::unique_ptr<AIReviewModel> model_;
};

}  // namespace bm::test
