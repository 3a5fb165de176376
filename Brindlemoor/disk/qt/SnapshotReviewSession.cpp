/*
 * Takes ticked snapshots through the stages browsing, confirming, deleting and done, then back to
 * browsing; stage changes asked for out of turn do nothing. startDeletion() opens a row in the
 * work center and starts the job, whose steps reach applyStep() on the main thread. endRun() then
 * settles the ticks, closes the row and reports what remains. stop() is only a request: the stage
 * stays at deleting until the run ends.
 */
#include "disk/qt/SnapshotReviewSession.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "disk/qt/SnapperWords.h"
#include "jobs/qt/WorkCenter.h"
#include "platform/qt/MainThread.h"

namespace bm {
namespace {

// A count as Qt's plurals take it.
int count(size_t n) {
  // Clamped, because a size_t can exceed what an int holds.
  return static_cast<int>(std::min<size_t>(n, std::numeric_limits<int>::max()));
}

}  // namespace

// Assumes the rest goes at the average pace so far: 2 of 5 finished after 60 seconds is 30 seconds
// each, so 90 remain. Before the first one finishes there is no pace to divide by, and after the
// last there is nothing left to estimate.
std::optional<double> SnapshotReviewSession::Progress::estimatedRemaining(Date now) const {
  const auto f = static_cast<int64_t>(finished.size());
  if (f == 0 || f >= total) return std::nullopt;
  return now.secondsSince(startedAt) / static_cast<double>(f) * static_cast<double>(total - f);
}

SnapshotReviewSession::SnapshotReviewSession(WorkCenter& workCenter, const BMJob::Runner& workers, QObject* parent)
    : QObject(parent), workCenter_(workCenter), deletion_(this, workers) {}

SnapshotReviewSession::~SnapshotReviewSession() {
  // A run's row goes with its session, as a BMJob's row goes with its job.
  deletion_.abandon();
  if (job_) workCenter_.remove(*job_);
}

void SnapshotReviewSession::toggle(const std::string& number) {
  if (stage_ != Stage::browsing) return;
  std::set<std::string> next = selection_;
  // erase() returns 0 when the number was not ticked, and only then is it inserted.
  if (!next.erase(number)) next.insert(number);
  setSelection(std::move(next));
}

// Changes only the numbers given; other ticks stay as they are.
void SnapshotReviewSession::setAllTicked(bool ticked, const std::vector<std::string>& numbers) {
  std::set<std::string> next = selection_;
  for (const std::string& number : numbers) {
    if (ticked)
      next.insert(number);
    else
      next.erase(number);
  }
  setSelection(std::move(next));
}

void SnapshotReviewSession::setSelection(std::set<std::string> selection) {
  if (selection == selection_) return;
  selection_ = std::move(selection);
  emit selectionChanged();
}

void SnapshotReviewSession::setAcknowledged(bool acknowledged) {
  if (acknowledged == acknowledged_) return;
  acknowledged_ = acknowledged;
  emit acknowledgedChanged();
}

void SnapshotReviewSession::retainListed(const std::vector<LocalSnapshot>& listed) {
  std::set<std::string> kept;
  for (const LocalSnapshot& snapshot : listed)
    if (selection_.count(snapshot.number)) kept.insert(snapshot.number);
  setSelection(std::move(kept));
}

// The result keeps the order of the list, not of the selection set, so deletion starts from the
// list's top.
std::vector<LocalSnapshot> SnapshotReviewSession::tickedAmong(const std::vector<LocalSnapshot>& listed) const {
  std::vector<LocalSnapshot> ticked;
  for (const LocalSnapshot& snapshot : listed)
    if (selection_.count(snapshot.number)) ticked.push_back(snapshot);
  return ticked;
}

void SnapshotReviewSession::setStage(Stage stage) {
  if (stage == stage_) return;
  stage_ = stage;
  emit stageChanged();
}

void SnapshotReviewSession::setStopping(bool stopping) {
  if (stopping == stopping_) return;
  stopping_ = stopping;
  emit stoppingChanged();
}

void SnapshotReviewSession::setProgress(std::optional<Progress> progress) {
  if (progress == progress_) return;
  progress_ = std::move(progress);
  emit progressChanged();
}

void SnapshotReviewSession::askToConfirm(const std::vector<LocalSnapshot>& listed) {
  if (stage_ != Stage::browsing || tickedAmong(listed).empty()) return;
  // Cleared on the way in, so each confirmation needs a fresh acknowledgement, and before the
  // stage moves, so listeners to stageChanged see it unset.
  setAcknowledged(false);
  setStage(Stage::confirming);
}

void SnapshotReviewSession::cancelConfirm() {
  if (stage_ != Stage::confirming) return;
  setAcknowledged(false);
  setStage(Stage::browsing);
}

void SnapshotReviewSession::stop() {
  if (stage_ != Stage::deleting) return;
  setStopping(true);
  deletion_.stop();
}

void SnapshotReviewSession::finish() {
  if (stage_ != Stage::done) return;
  setStage(Stage::browsing);
  // The outcome stays readable through the done stage and is dropped here.
  if (outcome_) {
    outcome_.reset();
    emit outcomeChanged();
  }
}

void SnapshotReviewSession::startDeletion(const std::vector<LocalSnapshot>& listed,
                                          std::shared_ptr<SnapshotCommandRunner> runner) {
  if (stage_ != Stage::confirming || !acknowledged_) return;
  const std::vector<LocalSnapshot> chosen = tickedAmong(listed);
  if (chosen.empty()) return;  // ticks of snapshots no longer listed start nothing
  // The consent names exactly the chosen numbers. It travels with the job as data, so the worker
  // need not read the selection, which belongs to the main thread.
  SnapshotDeletionConsent consent{{}, acknowledged_};
  for (const LocalSnapshot& snapshot : chosen) consent.numbers.insert(snapshot.number);

  // Set before the job starts, so a second call falls out at the stage check above.
  setStage(Stage::deleting);
  setStopping(false);
  // This has to be in place before the job starts, because applyStep() ignores steps while there
  // is no progress.
  setProgress(Progress{static_cast<int64_t>(chosen.size()), Date::now(), chosen.front().number, {}});

  QPointer<SnapshotReviewSession> weak(this);
  const QString title = tr("Deleting %n snapshot(s)", nullptr, count(chosen.size()));
  const QString detail = tr("snapper can take a while for each one\u2026");
  // The stop action is held by the work center's row, so it keeps only a weak pointer to this
  // session.
  job_ = workCenter().start(title, std::nullopt, detail, std::nullopt, [weak] {
    if (weak) weak->stop();
  });
  emit jobChanged();

  // The worker has its own copies of the chosen list and the consent, and shares the runner. Each
  // step is sent to the main thread before it touches the session.
  deletion_.start<SnapshotDeletionOutcome>(
      [this, chosen, consent, runner](const BMJob::Context& context) {
        return LocalSnapshots::deleteSnapshots(
            chosen, consent, *runner,
            [this, &context](const SnapshotDeletionStep& step) {
              context.onMainThread([this, step] { applyStep(step); });
            },
            context.stop());
      },
      [this](BMJob::Result<SnapshotDeletionOutcome> result) {
        // Without a value the run ends with an empty outcome and an error text, which leaves the
        // ticks and the list as they were.
        if (result.value)
          endRun(std::move(*result.value));
        else
          endRun({}, result.error.empty() ? tr("Unknown error") : QString::fromStdString(result.error));
      });
}

void SnapshotReviewSession::onDeletionStep(const SnapshotDeletionStep& step) {
  QPointer<SnapshotReviewSession> weak(this);
  postToMainThread(weak, [weak, step] { weak->applyStep(step); });
}

void SnapshotReviewSession::applyStep(const SnapshotDeletionStep& step) {
  // Steps that arrive after endRun() has cleared the progress are dropped here.
  if (!progress_) return;
  Progress next = *progress_;
  if (step.kind == SnapshotDeletionStep::Kind::starting)
    next.current = step.number;
  else
    next.finished[step.number] = step.ok;
  setProgress(std::move(next));
  if (job_) {
    const auto done = static_cast<int64_t>(progress_->finished.size());
    // After 2 of 5 the fraction is 0.4; the lower bound of 1 on the total keeps the division
    // defined.
    workCenter().update(*job_, std::nullopt, tr("Deleted %1 of %2").arg(done).arg(progress_->total),
                        static_cast<double>(done) / static_cast<double>(std::max<int64_t>(progress_->total, 1)));
  }
}

QString SnapshotReviewSession::closingLine(const SnapshotDeletionOutcome& outcome) {
  const size_t deleted = outcome.deleted.size();
  const size_t stopped = outcome.stopped.size();
  // The order of the cases matters: a run that deleted 3 and left 2 when stopped must say both,
  // before the plain deleted case can match. Failures are mentioned only when nothing was deleted,
  // and then only the first.
  if (deleted > 0 && stopped > 0)
    return tr("Deleted %n snapshot(s); stopped, %1 left.", nullptr, count(deleted)).arg(stopped);
  if (deleted > 0)
    return tr("Deleted %n snapshot(s). btrfs hands their space back over the next few minutes.", nullptr,
              count(deleted));
  if (!outcome.failed.empty()) {
    // Only snapper's own answer is quoted as what it said.
    const SnapperFailure& failure = outcome.failed.front().second;
    if (failure.kind == SnapperFailure::Kind::said)
      return tr("Nothing was deleted \u2014 snapper said: %1").arg(QString::fromStdString(failure.text));
    return tr("Nothing was deleted \u2014 %1").arg(SnapperWords::failure(failure));
  }
  return tr("Nothing was deleted.");
}

void SnapshotReviewSession::endRun(SnapshotDeletionOutcome outcome, const std::optional<QString>& thrown) {
  outcome_ = outcome;
  emit outcomeChanged();
  std::set<std::string> left = selection_;
  // Only deleted numbers lose their tick here, so failed or stopped ones can be tried again.
  for (const std::string& number : outcome.deleted) left.erase(number);
  setSelection(std::move(left));
  setAcknowledged(false);
  setProgress(std::nullopt);
  setStopping(false);
  if (job_) {
    const size_t deleted = outcome.deleted.size();
    // What the run threw ends its row as a failure that says so.
    const QString line = thrown ? tr("Nothing was deleted \u2014 %1").arg(*thrown) : closingLine(outcome);
    // Stopped needs at least one deletion; a run stopped before its first ends as failed.
    WorkCenter::Job::Outcome ending = deleted > 0 && !outcome.stopped.empty() ? WorkCenter::Job::Outcome::stopped(line)
                                      : deleted > 0                           ? WorkCenter::Job::Outcome::done(line)
                                                                              : WorkCenter::Job::Outcome::failed(line);
    workCenter().finish(*job_, ending);
    job_.reset();
    emit jobChanged();
  }
  // With nothing deleted, an empty remaining list is not taken as news and the shown list stays.
  // After a deletion, an empty list is a real answer and is passed on.
  if ((!outcome.remaining.empty() || !outcome.deleted.empty()) && onChanged) onChanged(outcome.remaining);
  // Comes last, so listeners to stageChanged find the outcome, ticks and list already settled.
  setStage(Stage::done);
}

}  // namespace bm
