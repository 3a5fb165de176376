/*
 * Runs folder reviews through one queue with a limited number of slots: a review measures its
 * folder in a job, asks the assistant, then checks the answer in a second job, and its outcome
 * becomes the folder's state. Each start gets a number, and only the newest number of a folder may
 * write, so a replaced review ends silently but still gives back its slot. The automatic run feeds
 * a scan's big folders into the same queue and counts them as they end. After a move, suggestions
 * that lost their paths are set aside, and they return to their old places once the journal shows
 * those paths restored.
 */
#include <QPointer>
#include <algorithm>

#include "assistant/IntelligenceError.h"
#include "assistant/PathAncestors.h"
#include "assistant/ReviewableFolders.h"
#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/BMJob.h"
#include "platform/qt/MainThread.h"
#include "platform/qt/NotifyOnChange.h"

namespace bm {

// One folder review: waiting for a slot, measuring, asking, or checking.
struct AIReviewModel::Job {
  std::string root;
  uint64_t run = 0;  // its folder's newest run while it may write
  std::shared_ptr<const CatalogIndex> index;
  std::stop_token callStop;     // stops the assistant's call
  std::optional<State> before;  // restored when it never got a slot
  // Runs when the job gives back its slot, or when pump() drops it from the queue; reviewFolder
  // passes none.
  std::function<void()> onEnd;
  std::unique_ptr<BMJob> work;  // its measuring, then its checking
};

// The automatic review of one scan's big folders.
struct AIReviewModel::AutomaticRun {
  std::stop_source stop;
  std::vector<std::string> folders;  // largest first
  std::shared_ptr<const CatalogIndex> index;
  // Index of the first folder not yet handed out.
  size_t next = 0;
  // Children started and not yet ended, including those still waiting for a slot.
  int underWay = 0;
};

namespace {

// The path as the review measures it, so that the state's key and its
// suggestions' root agree; as given when it is no user path at all (its
// review then fails with the reason).
std::string reviewRoot(const PathPolicy& paths, const std::string& path) {
  try {
    return paths.normalizeUserPath(path);
  } catch (const std::exception&) {
    return path;
  }
}

}  // namespace

AIReviewModel::~AIReviewModel() {
  // Two requests are needed: measuring and the calls begun by reviewFolder listen to lifetime_,
  // while the calls of automatic children listen to their run's own source.
  lifetime_.request_stop();
  if (automatic_) automatic_->stop.request_stop();
}

// A review still waiting in the queue counts too, because startReview writes the running state
// before it queues the job.
bool AIReviewModel::isUnderWay(const std::string& root) const {
  auto found = states_.find(root);
  return found != states_.end() && found->second.kind == State::Kind::running;
}

void AIReviewModel::reviewFolder(const std::string& path, DistributionMode distribution) {
  if (!center().provider()) return;
  const std::string root = reviewRoot(*env_.paths, path);
  if (isUnderWay(root)) return;
  startReview(root, sharedCatalogIndex(distribution), lifetime_.get_token(), {});
}

void AIReviewModel::startReview(const std::string& root, std::shared_ptr<const CatalogIndex> index,
                                std::stop_token callStop, std::function<void()> onEnd) {
  auto job = std::make_shared<Job>();
  job->root = root;
  job->run = ++lastRun_;
  job->index = std::move(index);
  job->callStop = callStop;
  // Must be read before the running state is written below, or there would be nothing left for
  // pump() to restore.
  job->before = state(root);
  job->onEnd = std::move(onEnd);
  job->work = std::make_unique<BMJob>(this, env_.submit);
  // From here an older job for the same root is no longer the newest, so whatever it still brings
  // is dropped.
  newestRun_[root] = job->run;
  // The old result's ticks name entries of a list that is about to change.
  std::set<std::string> selection = selection_;
  // The "#" ends the folder's part of the id: for root /a/b, "/a/b#1" is removed while "/a/bc#1"
  // stays.
  std::erase_if(selection, [&](const std::string& id) { return id.starts_with(root + "#"); });
  setSelection(std::move(selection), false);
  writeState(root, State::running());
  waiting_.push_back(std::move(job));
  pump();
}

// Starts waiting jobs in order of arrival until the slots are full. A job dropped here takes no
// slot, so the loop simply tries the next one.
void AIReviewModel::pump() {
  while (active_ < maxConcurrentReviews && !waiting_.empty()) {
    std::shared_ptr<Job> job = std::move(waiting_.front());
    waiting_.pop_front();
    if (job->callStop.stop_requested()) {
      // Stopped before it began: the folder shows what it showed before.
      if (isNewest(*job)) writeState(job->root, job->before);
      if (job->onEnd) job->onEnd();
      continue;
    }
    // Only finish() lowers this count, so every path from measure() onwards must end in exactly
    // one finish() call, or a slot stays taken.
    ++active_;
    measure(job);
  }
}

bool AIReviewModel::isNewest(const Job& job) const {
  auto found = newestRun_.find(job.root);
  return found != newestRun_.end() && found->second == job.run;
}

void AIReviewModel::publish(const Job& job, State state) {
  if (!isNewest(job)) return;
  // A new answer: what the old one set aside is not its to offer.
  setAside_.erase(job.root);
  writeState(job.root, std::move(state));
}

void AIReviewModel::finish(const std::shared_ptr<Job>& job) {
  // The count drops first, so that pump() below finds the freed slot.
  --active_;
  if (job->onEnd) job->onEnd();
  pump();
}

void AIReviewModel::measure(const std::shared_ptr<Job>& job) {
  using Measured = std::pair<std::optional<PreparedFolderReview>, std::string>;
  // Set when the job gets its slot, so time spent waiting in the queue does not use up the limit.
  const auto deadline = std::chrono::system_clock::now() + env_.reviewTimeLimit;
  job->work->start<Measured>(
      [root = job->root, deadline, measureTree = env_.measure, paths = env_.paths, now = env_.now,
       stop = lifetime_.get_token()](const BMJob::Context&) -> Measured {
        // A failure caught here travels as text in the pair's second half. One that leaves no pair
        // at all arrives as the job's own error, and both reach measured() as its failure.
        try {
          return {prepareFolderReview(root, measureTree(root, deadline, stop), *paths, now()), {}};
        } catch (const std::exception& error) {
          return {std::nullopt, describeIntelligenceError(error)};
        }
      },
      [this, job](BMJob::Result<Measured> result) {
        if (!result.value) return measured(job, std::nullopt, result.error);
        measured(job, std::move(result.value->first), result.value->second);
      });
}

void AIReviewModel::measured(const std::shared_ptr<Job>& job, std::optional<PreparedFolderReview> prepared,
                             const std::string& failure) {
  // A review replaced during measuring ends here, before it costs an assistant call.
  if (!isNewest(*job)) return finish(job);
  if (!prepared) {
    publish(*job, State::failed(failure));
    return finish(job);
  }
  // Filled before prepared is moved into the shared pointer below, which leaves its members
  // unusable.
  FolderResult result;
  result.root = job->root;
  result.rootBytes = prepared->rootBytes;
  result.reviewedAt = prepared->reviewedAt;
  result.provider = center().provider().value_or(IntelligenceProvider::claudeCode);
  result.sparseFiles = prepared->sparse.count;
  result.sparseApparentBytes = prepared->sparse.apparentBytes;
  result.sparseDiskBytes = prepared->sparse.diskBytes;
  result.sentFacts = prepared->sentFacts;
  // With no entries there is nothing to ask about, so the folder is done without an assistant
  // call.
  if (prepared->entries.empty()) {
    publish(*job, State::done(std::move(result)));
    return finish(job);
  }
  // Shared because the call is asynchronous: the reply is later checked against the same prepared
  // data the facts came from.
  auto shared = std::make_shared<const PreparedFolderReview>(std::move(*prepared));
  center().reviewFolder(shared->facts, job->callStop,
                        [self = QPointer<AIReviewModel>(this), job, shared,
                         result = std::move(result)](IntelligenceResult<FolderReviewAnswer> answer) mutable {
                          // With the model gone there is no slot count or queue left to update, so
                          // finish() is not needed.
                          if (!self) return;
                          if (!answer.ok()) {
                            self->publish(*job, State::failed(answer.error->description()));
                            return self->finish(job);
                          }
                          self->check(job, shared, std::move(result), std::move(*answer.value));
                        });
}

void AIReviewModel::check(const std::shared_ptr<Job>& job, std::shared_ptr<const PreparedFolderReview> prepared,
                          FolderResult result, FolderReviewAnswer answer) {
  // A newer run may have started during the call; its older answer is then not even checked.
  if (!isNewest(*job)) return finish(job);
  // The job's worker is free to be used again, since measuring had to end before the assistant
  // could be asked.
  job->work->start<FolderResult>(
      [index = job->index, prepared = std::move(prepared), result = std::move(result), answer = std::move(answer),
       plan = env_.plan, paths = env_.paths, now = env_.now](const BMJob::Context&) mutable {
        VerifiedAnswer checked = checkFolderReviewAnswer(*prepared, answer, *index, plan, *paths, now());
        result.suggestions = std::move(checked.suggestions);
        result.kept = std::move(checked.kept);
        result.leftOutSuggestions = checked.leftOut;
        return std::move(result);
      },
      [this, job](BMJob::Result<FolderResult> checked) {
        publish(*job, checked.value ? State::done(std::move(*checked.value)) : State::failed(checked.error));
        finish(job);
      });
}

// --- The automatic run ---------------------------------------------------

void AIReviewModel::reviewBigFoldersAfterScan(const SpaceNode& root, DistributionMode distribution) {
  // A scan that ends while an automatic run is going is passed over, not queued for later.
  if (!center().provider() || mode() != Mode::automatic || isAutomaticRunning_) return;
  auto run = std::make_shared<AutomaticRun>();
  run->index = sharedCatalogIndex(distribution);
  for (const SpaceNode& folder : automaticReviewFolders(root, *env_.paths, *run->index, env_.bigFolderBytes))
    run->folders.push_back(folder.path);
  assignNotifying(this, automaticTotal_, static_cast<int64_t>(run->folders.size()),
                  &AIReviewModel::automaticTotalChanged);
  assignNotifying(this, automaticDone_, int64_t{0}, &AIReviewModel::automaticDoneChanged);
  // Only the run held here may move the counters. Children of an earlier, cancelled run can still
  // end after this, and they no longer match.
  progressOwner_ = run;
  if (run->folders.empty()) {
    assignNotifying(this, automaticFinishedAt_, std::optional<Date>(env_.now()),
                    &AIReviewModel::automaticFinishedAtChanged);
    return;
  }
  assignNotifying(this, isAutomaticRunning_, true, &AIReviewModel::isAutomaticRunningChanged);
  automatic_ = run;
  addAutomaticChildren(run);
}

// Tops the run up to the limit, first at its start and again after each child's end. If the limit
// were 2, five folders would start as 0 and 1; when one ends, underWay falls to 1 and folder 2
// follows.
void AIReviewModel::addAutomaticChildren(const std::shared_ptr<AutomaticRun>& run) {
  const bool showsProgress = progressOwner_.lock() == run;
  while (run->underWay < maxConcurrentReviews && !run->stop.stop_requested() && run->next < run->folders.size()) {
    const std::string& folder = run->folders[run->next++];
    // Such a folder is counted as done at once, without a child, so that the done count can still
    // reach the total.
    if (isUnderWay(folder)) {
      // Its own review is under way and will write its result.
      if (showsProgress)
        assignNotifying(this, automaticDone_, automaticDone_ + 1, &AIReviewModel::automaticDoneChanged);
      continue;
    }
    // Raised before startReview, because a child that ends inside it lowers the count again
    // straight away.
    ++run->underWay;
    // The child keeps its run: a stopped run still counts what ends.
    startReview(folder, run->index, run->stop.get_token(), [this, run] { automaticChildEnded(run); });
  }
  // While children remain, the end of each one calls this method again.
  if (run->underWay > 0) return;
  // Nothing left to wait for.
  if (showsProgress) {
    // A cancelled run also comes through here after its last child, and sets the finish time
    // unless a newer run has taken over the progress.
    assignNotifying(this, isAutomaticRunning_, false, &AIReviewModel::isAutomaticRunningChanged);
    assignNotifying(this, automaticFinishedAt_, std::optional<Date>(env_.now()),
                    &AIReviewModel::automaticFinishedAtChanged);
  }
}

void AIReviewModel::automaticChildEnded(const std::shared_ptr<AutomaticRun>& run) {
  // Each end counts as done, whether the review succeeded, failed or was stopped.
  --run->underWay;
  if (progressOwner_.lock() == run)
    assignNotifying(this, automaticDone_, automaticDone_ + 1, &AIReviewModel::automaticDoneChanged);
  // A child may end inside startReview (stopped while waiting): the loop
  // that started it carries on by itself.
  later([self = QPointer<AIReviewModel>(this), run] {
    if (self) self->addAutomaticChildren(run);
  });
}

void AIReviewModel::clearAutomaticProgress() {
  assignNotifying(this, automaticTotal_, int64_t{0}, &AIReviewModel::automaticTotalChanged);
  assignNotifying(this, automaticDone_, int64_t{0}, &AIReviewModel::automaticDoneChanged);
  assignNotifying(this, automaticFinishedAt_, std::optional<Date>(env_.now()),
                  &AIReviewModel::automaticFinishedAtChanged);
}

void AIReviewModel::cancelAutomaticReview() {
  if (automatic_) {
    // Waiting children are dropped by pump() and calls in flight are told to stop. The children's
    // callbacks keep the run alive after the reset below, so its counting can still finish.
    automatic_->stop.request_stop();
    automatic_.reset();
  }
  assignNotifying(this, isAutomaticRunning_, false, &AIReviewModel::isAutomaticRunningChanged);
}

// --- After a move --------------------------------------------------------

void AIReviewModel::dropMovedPaths(const std::set<std::string>& movedPaths) {
  // The moved paths a suggestion's path is, or lies in.
  auto takenBy = [&](const VerifiedSuggestion& suggestion) {
    std::set<std::string> taken;
    for (const std::string& path : suggestion.paths)
      anyAncestorOrSelf(path, [&](std::string_view prefix) {
        if (auto moved = movedPaths.find(std::string(prefix)); moved != movedPaths.end()) taken.insert(*moved);
        return false;
      });
    return taken;
  };
  // The roots are collected first, so that writeState does not run while states_ is being walked.
  std::vector<std::string> done;
  for (const auto& [root, state] : states_)
    if (state.kind == State::Kind::done && state.result) done.push_back(root);
  for (const std::string& root : done) {
    State state = states_.at(root);
    FolderResult& result = *state.result;
    std::map<std::string, std::set<std::string>> taken;
    for (const VerifiedSuggestion& suggestion : result.suggestions)
      if (std::set<std::string> by = takenBy(suggestion); !by.empty()) taken[suggestion.entryID] = std::move(by);
    if (!taken.empty()) {
      auto aside = setAside_.find(root);
      // The list is kept as it stood before the first loss, and later moves add only to takenBy.
      // From A, B, C, moving B leaves A, C shown; moving A next leaves C, while the kept list is
      // still A, B, C.
      if (aside == setAside_.end()) aside = setAside_.emplace(root, SetAside{result.suggestions, {}}).first;
      for (auto& [entry, by] : taken) aside->second.takenBy[entry].merge(by);
    }
    std::erase_if(result.suggestions,
                  [&](const VerifiedSuggestion& suggestion) { return taken.contains(suggestion.entryID); });
    writeState(root, std::move(state));
  }
}

void AIReviewModel::offerAgainWhatCameBack(const std::vector<JournalEntry>& entries) {
  if (setAside_.empty()) return;
  // What the newest record of each moved path says: back, or not (still in
  // the Trash, or emptied with it).
  std::map<std::string, bool> back;
  // try_emplace keeps the first record met for a path, so the entries must come newest first. A
  // path moved, restored and moved again then counts as not back.
  for (const JournalEntry& entry : entries)
    for (const TrashedItem& item : entry.items) back.try_emplace(item.originalPath, item.restored && !item.emptied);
  auto isBack = [&](const std::string& path) {
    auto found = back.find(path);
    // A path without any record counts as not back.
    return found != back.end() && found->second;
  };
  for (auto aside = setAside_.begin(); aside != setAside_.end();) {
    // A copy, because erasing the entry below destroys its key while the root is still needed for
    // writeState.
    const std::string root = aside->first;
    SetAside& kept = aside->second;
    const std::optional<State> state = this->state(root);
    // A folder that no longer shows a finished result has no list to return suggestions to, so
    // what was set aside for it is dropped.
    if (!state || state->kind != State::Kind::done || !state->result) {
      aside = setAside_.erase(aside);
      continue;
    }
    std::set<std::string> returning;
    // A suggestion taken by both /a and /b returns only when both are back.
    for (const auto& [entry, by] : kept.takenBy)
      if (std::all_of(by.begin(), by.end(), isBack)) returning.insert(entry);
    if (returning.empty()) {
      ++aside;
      continue;
    }
    for (const std::string& entry : returning) kept.takenBy.erase(entry);
    State shown = *state;
    // In the old order, with whatever the result has lost since for other
    // reasons still left out.
    std::set<std::string> listed = returning;
    // With A, B, C kept, B and C taken and A shown, the return of B makes this set A, B, and the
    // loop below then offers A, B.
    for (const VerifiedSuggestion& suggestion : shown.result->suggestions) listed.insert(suggestion.entryID);
    std::vector<VerifiedSuggestion> offered;
    for (const VerifiedSuggestion& suggestion : kept.offered)
      if (listed.contains(suggestion.entryID)) offered.push_back(suggestion);
    shown.result->suggestions = std::move(offered);
    // The iterator moves on before the state is written, and kept must not be used past this
    // point, since its entry may be erased.
    aside = kept.takenBy.empty() ? setAside_.erase(aside) : std::next(aside);
    writeState(root, std::move(shown));
  }
}

}  // namespace bm
