/*
 * Runs one kind of background job and keeps its work center row in step. Each begin() stops the
 * run before, raises the generation and opens a new row; work then reports through a Context, and
 * what reaches the main thread is dropped if its generation is no longer current. The shared State
 * outlives the job, so late callbacks can check the generation without touching a destroyed BMJob.
 */
#include "jobs/qt/BMJob.h"

#include <stdexcept>

#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"

namespace bm {

void BMJob::Context::progress(Progress progress) const {
  {
    std::lock_guard lock(state_->mutex);
    // Reports of 0.1, 0.2 and 0.3 made before the hop lands cause one post, which delivers 0.3.
    state_->pending = std::pair{generation_, std::move(progress)};
    if (state_->hopInFlight) return;
    state_->hopInFlight = true;
  }
  // The hop carries whatever is latest when it lands, of whichever run.
  postToMainThread(owner_, [state = state_, land = land_] {
    std::optional<std::pair<uint64_t, Progress>> latest;
    {
      std::lock_guard lock(state->mutex);
      latest = std::exchange(state->pending, std::nullopt);
      // Cleared under the same lock that takes the value: a report made in between would otherwise
      // see a hop in flight, post none and stay pending.
      state->hopInFlight = false;
    }
    // Called with the mutex released, so the receiver may report progress itself. The generation
    // check also protects the `this` inside `land`.
    if (latest && state->generation.load() == latest->first) land(latest->first, std::move(latest->second));
  });
}

void BMJob::Context::subjobEnded() const {
  // The stale check comes first so that a sub-job of an older run never lowers the count of the
  // newer one.
  if (stale() || --state_->openSubjobs > 0) return;
  // Taken out first: the end may start the job's next run.
  if (std::function<void()> end = std::exchange(state_->endComposite, {})) end();
}

BMJob::BMJob(QObject* owner, Runner runner) : owner_(owner), state_(std::make_shared<State>(std::move(runner))) {
  if (!state_->runner) throw std::invalid_argument("A job needs the runner of its worker pool");
}

BMJob::BMJob(QObject* owner, WorkerPool& pool) : BMJob(owner, pool.runner()) {}

BMJob::BMJob(QObject* owner)
    : owner_(owner), state_(std::make_shared<State>([](const std::function<void()>&) {
        throw std::logic_error("A job that only follows other runs was asked to start work of its own");
      })) {}

BMJob::~BMJob() {
  abandon();
}

void BMJob::showIn(WorkCenter* center, BMJobRow row) {
  center_ = center;
  row_ = std::move(row);
}

uint64_t BMJob::begin() {
  stop_.request_stop();
  dropRow();
  const uint64_t generation = ++state_->generation;
  state_->openSubjobs = 0;
  state_->endComposite = nullptr;
  // A stop request cannot be taken back, so each run needs a fresh source; the older run keeps its
  // stopped token.
  stop_ = std::stop_source();
  running_ = true;
  if (center_ && row_) {
    std::function<void()> stopHandler;
    if (row_->canStop) {
      // Asked from the work center: the run stops and ends as stopped.
      stopHandler = [stop = stop_] { std::stop_source(stop).request_stop(); };
    }
    rowID_ = center_->start(row_->title, row_->context, row_->detail, row_->origin, std::move(stopHandler));
  }
  return generation;
}

BMJob::Context BMJob::makeContext(uint64_t generation) {
  return Context(state_, generation, stop_.get_token(), owner_,
                 [this](uint64_t generation, Progress progress) { landProgress(generation, std::move(progress)); });
}

uint64_t BMJob::startComposite(std::function<void(const Context&)> begin, std::function<void(Result<bool>)> land) {
  const uint64_t generation = this->begin();
  const Context run = makeContext(generation);
  state_->endComposite = [this, generation, stop = stop_.get_token(), land = std::move(land)] {
    running_ = false;
    Result<bool> result{true, {}, stop.stop_requested(), generation};
    if (!row_ || !row_->endsOnLanding) endRow(result.stopped, {}, false);
    land(std::move(result));
  };
  // `begin` counts as a sub-job: one that lands within it cannot end the run.
  ++state_->openSubjobs;
  begin(run);
  // With two sub-jobs added and not yet landed, the count falls from 3 to 2 here; with none it
  // falls from 1 to 0 and the run ends now.
  run.subjobEnded();
  return generation;
}

void BMJob::landProgress(uint64_t generation, Progress progress) {
  // The second test drops progress that arrives after its own run has landed.
  if (!isCurrent(generation) || !running_) return;
  if (center_ && rowID_) {
    WorkCenter::FractionUpdate fraction = progress.fraction;
    center_->update(*rowID_, std::nullopt, progress.detail, fraction);
  }
  if (onProgress_) onProgress_(progress);
}

void BMJob::endRow(bool stopped, const QString& error, bool failed) {
  if (!rowID_) return;
  // The id is cleared before the center is called, so a second ending finds no row. A stop
  // outranks a failure below.
  const Uuid id = *std::exchange(rowID_, std::nullopt);
  if (!center_ || !row_) return;
  if (stopped)
    center_->finish(id, WorkCenter::Job::Outcome::stopped(row_->stoppedLine));
  else if (failed)
    center_->finish(id, WorkCenter::Job::Outcome::failed(row_->failedLine.isEmpty() ? error : row_->failedLine));
  else
    center_->finish(id, WorkCenter::Job::Outcome::done(row_->doneLine));
}

void BMJob::finishRow(const WorkCenter::Job::Outcome& outcome, const std::optional<QString>& title) {
  if (!rowID_) return;
  const Uuid id = *std::exchange(rowID_, std::nullopt);
  if (!center_) return;
  // Before finish(), because the center ignores updates to a job that has an outcome.
  if (title) center_->update(id, *title);
  center_->finish(id, outcome);
}

void BMJob::dropRow() {
  if (!rowID_) return;
  const Uuid id = *std::exchange(rowID_, std::nullopt);
  if (center_) center_->remove(id);
}

void BMJob::stop() {
  stop_.request_stop();
}

void BMJob::abandon() {
  stop_.request_stop();
  // From here on, landings already posted return before they use `this`, which is what lets the
  // destructor rely on this call.
  ++state_->generation;
  state_->endComposite = nullptr;
  running_ = false;
  dropRow();
}

}  // namespace bm
