#include "vault/qt/PutBack.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <stdexcept>

#include "base/ByteFormat.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/BMJob.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/FileStatus.h"
#include "platform/Logging.h"
#include "platform/Trash.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/PutBackQueue.h"

namespace bm {
namespace {

// The job's title once it ended, so the card that stays behind reads in the
// past tense.
QString putBackFinishedTitle(size_t restored, size_t alreadyBack, size_t asked) {
  if (restored == 0)
    return alreadyBack > 0 ? QCoreApplication::translate("PutBack", "Already back")
                           : QCoreApplication::translate("PutBack", "Nothing was put back");
  if (restored == asked) return QCoreApplication::translate("PutBack", "Put back %n item(s)", nullptr, int(restored));
  return QCoreApplication::translate("PutBack", "Put back %1 of %n item(s)", nullptr, int(asked)).arg(restored);
}

// Why nothing went back, said of every item of the run: one clause per
// kind of reason, each once, in the order the items gave them.
QString whyNothingWentBack(const std::vector<PutBackReason>& reasons) {
  using Kind = PutBackReason::Kind;
  const auto clause = [](const PutBackReason& reason) -> QString {
    switch (reason.kind) {
      case Kind::goneFromTrash:
      case Kind::emptied:
        return QCoreApplication::translate("PutBack", "the Trash may have been emptied");
      case Kind::trashPlaceLinked:
        return QCoreApplication::translate("PutBack", "a folder of the Trash is a symbolic link");
      case Kind::otherInTrashPlace:
        return QCoreApplication::translate("PutBack", "other items lie in their places in the Trash");
      case Kind::noIdentity:
        return QCoreApplication::translate("PutBack", "no identity was recorded to tell them by");
      case Kind::wayBackLinked:
        return QCoreApplication::translate("PutBack", "a folder on the way back is a symbolic link");
      case Kind::wayBackMoved:
        if (reason.error != 0)
          return QCoreApplication::translate("PutBack",
                                             "a folder on the way back was moved meanwhile, and what went into it "
                                             "could not return to the Trash \u2014 see Activity for where it lies");
        return QCoreApplication::translate("PutBack", "a folder on the way back was moved meanwhile");
      case Kind::leftElsewhere:
        return QCoreApplication::translate("PutBack",
                                           "an earlier Put Back could not return them to the Trash \u2014 see "
                                           "Activity for where they lie");
      case Kind::nameTaken:
        return QCoreApplication::translate("PutBack", "items of the same names are already there");
      case Kind::notPlainPath:
      case Kind::outsideHome:
      case Kind::inTrash:
      case Kind::staysWhole:
      case Kind::personal:
        return QCoreApplication::translate("PutBack", "Brindlemoor puts nothing back where they were recorded");
      case Kind::notUtf8:
        return QCoreApplication::translate("PutBack",
                                           "their former paths are not kept exactly; the file manager can "
                                           "put them back");
      case Kind::unsafeFileSystem:
        return QCoreApplication::translate("PutBack", "their file system cannot move them back without risk");
      case Kind::systemError:
        return QCoreApplication::translate("PutBack", "Linux reported: %1")
            .arg(QString::fromStdString(systemErrorText(reason.error)));
      case Kind::failed:
        return QString::fromStdString(reason.detail);
      case Kind::stopped:
        return QCoreApplication::translate("PutBack", "Put Back stopped: %1")
            .arg(QString::fromStdString(reason.detail));
    }
    return QString::fromStdString(reason.detail);
  };
  QStringList said;
  for (const PutBackReason& reason : reasons)
    if (const QString text = clause(reason); !text.isEmpty() && !said.contains(text)) said << text;
  // A run that was asked for nothing still in the Trash.
  if (said.isEmpty()) said << clause(PutBackReason{Kind::goneFromTrash});
  return said.join(QStringLiteral("; "));
}

}  // namespace

QString nothingWentBackLine(const std::vector<PutBackReason>& reasons) {
  return QCoreApplication::translate("PutBack", "Nothing could go back — %1.").arg(whyNothingWentBack(reasons));
}

QString leftOutsideSentence(const std::vector<PutBackReason>& reasons) {
  const auto left = std::count_if(reasons.begin(), reasons.end(), leftOutsideTheTrash);
  if (left == 0) return {};
  if (left == 1)
    return QCoreApplication::translate("PutBack",
                                       "1 item left the Trash but could not go back \u2014 see Activity for where it "
                                       "lies.");
  return QCoreApplication::translate("PutBack",
                                     "%1 items left the Trash but could not go back \u2014 see Activity for where "
                                     "they lie.")
      .arg(left);
}

PutBackSummary putBackSummary(const std::vector<TrashedItem>& asked, const TrashRestoreResult& result) {
  // Counted in items, each one entry in the Trash, as the move counted them.
  PutBackSummary summary;
  for (const TrashedItem& item : asked) {
    if (result.restoredIDs.count(item.trashPath)) {
      ++summary.restoredCount;
      summary.restoredPaths.insert(item.originalPath);
    } else if (result.alreadyBackIDs.count(item.trashPath)) {
      ++summary.alreadyBackCount;
      summary.alreadyBackPaths.insert(item.originalPath);
    }
  }
  summary.restoredBytes = result.restoredBytes;
  summary.alreadyBackBytes = result.alreadyBackBytes;
  summary.skippedPaths = result.skipped;
  summary.skippedReasons = result.reasons;
  return summary;
}

WorkCenter::Job::Outcome putBackOutcome(const PutBackSummary& summary) {
  const auto restored = static_cast<size_t>(summary.restoredCount);
  const auto alreadyBack = static_cast<size_t>(summary.alreadyBackCount);
  const QString bytes = QString::fromStdString(formatByteCount(summary.restoredBytes));
  if (restored == 0 && alreadyBack == 0)
    return WorkCenter::Job::Outcome::failed(nothingWentBackLine(summary.skippedReasons));
  if (restored == 0) {
    // Nothing of it was this run's doing: never "put back".
    if (summary.skippedPaths.empty())
      return WorkCenter::Job::Outcome::done(QCoreApplication::translate(
          "PutBack", "%n item(s) were already back where they were.", nullptr, int(alreadyBack)));
    return WorkCenter::Job::Outcome::stopped(
        QCoreApplication::translate("PutBack",
                                    "%n item(s) were already back where they were; %1 couldn’t — see Activity.",
                                    nullptr, int(alreadyBack))
            .arg(summary.skippedPaths.size()));
  }
  // Items another program (or a run that ended first) had put back are said
  // in the same sentence: one text for each form of their count.
  const auto said = [&](const char* text) {
    return QCoreApplication::translate("PutBack", text, nullptr, int(restored)).arg(bytes);
  };
  const size_t skipped = summary.skippedPaths.size();
  if (skipped == 0) {
    if (alreadyBack == 0)
      return WorkCenter::Job::Outcome::done(
          said(QT_TRANSLATE_N_NOOP("PutBack", "Put back %n item(s) · %1 where it was.")));
    if (alreadyBack == 1)
      return WorkCenter::Job::Outcome::done(
          said(QT_TRANSLATE_N_NOOP("PutBack", "Put back %n item(s) · %1 where it was; 1 was already back.")));
    return WorkCenter::Job::Outcome::done(
        said(QT_TRANSLATE_N_NOOP("PutBack", "Put back %n item(s) · %1 where it was; %2 were already back."))
            .arg(alreadyBack));
  }
  if (alreadyBack == 0)
    return WorkCenter::Job::Outcome::stopped(
        said(QT_TRANSLATE_N_NOOP("PutBack", "Put back %n item(s) · %1; %2 couldn’t — see Activity.")).arg(skipped));
  if (alreadyBack == 1)
    return WorkCenter::Job::Outcome::stopped(
        said(
            QT_TRANSLATE_N_NOOP("PutBack", "Put back %n item(s) · %1; 1 was already back; %2 couldn’t — see Activity."))
            .arg(skipped));
  return WorkCenter::Job::Outcome::stopped(
      said(
          QT_TRANSLATE_N_NOOP("PutBack", "Put back %n item(s) · %1; %2 were already back; %3 couldn’t — see Activity."))
          .arg(alreadyBack)
          .arg(skipped));
}

WorkCenter::Job::Outcome putBackOutcome(const PutBackSummary& summary, const std::optional<std::string>& unsaved,
                                        bool retried) {
  WorkCenter::Job::Outcome outcome = putBackOutcome(summary);
  if (!unsaved) return outcome;
  // The items are where they are; only the journal does not know it yet.
  outcome.line += QStringLiteral(" ") +
                  (retried ? QCoreApplication::translate(
                                 "PutBack", "The record of it couldn’t be saved (%1); Brindlemoor keeps trying.")
                           : QCoreApplication::translate(
                                 "PutBack",
                                 "The record of it couldn’t be saved (%1), and this Brindlemoor won’t write "
                                 "it; the items are back all the same."))
                      .arg(QString::fromStdString(*unsaved));
  if (outcome.kind == WorkCenter::Job::Outcome::Kind::done) outcome.kind = WorkCenter::Job::Outcome::Kind::stopped;
  return outcome;
}

namespace {

// What a run claims when its work could not finish (out of memory or the
// like): nothing back, so the job still ends and no item is marked that might
// not be in place.
TrashRestoreResult claimNothing(const std::vector<TrashedItem>& pending, const std::string& error) {
  TrashRestoreResult result;
  for (const TrashedItem& item : pending) {
    result.skipped.push_back(item.originalPath);
    result.reasons.push_back({PutBackReason::Kind::stopped, 0, error});
  }
  return result;
}

// One Put Back run as a job of the work center, which cannot be stopped: the
// work brings the items home on the pool; the landing marks what is back in
// the journal and, once that save landed, ends the row with what the run
// did. A child of the work center: when the center goes (the app quits),
// the run goes with it and its landing is dropped; what came back stays back
// and the next run counts it as already back.
class PutBackJob : public QObject {
 public:
  PutBackJob(WorkCenter& center, WorkerPool& workers) : QObject(&center), center_(center), job_(this, workers) {}

  void start(ReclaimJournal& journal, const Uuid& entryID, std::vector<TrashedItem> pending, Trash& trash,
             std::shared_ptr<const PathPolicy> policy, std::function<void(const PutBackSummary&)> done,
             std::function<void()> finished) {
    BMJobRow row;
    row.title = QCoreApplication::translate("PutBack", "Putting back %n item(s)", nullptr, int(pending.size()));
    row.detail = QCoreApplication::translate("PutBack", "Each goes back exactly where it was.");
    row.origin = BMSection::activity;
    row.canStop = false;
    row.endsOnLanding = true;
    job_.showIn(&center_, std::move(row));
    job_.start<TrashRestoreResult>(
        [pending, &trash, policy](const BMJob::Context&) {
          try {
            return TrashRestore::restoreItems(pending, trash, PutBackPlaces(*policy));
          } catch (const std::exception& error) {
            logLine("journal", std::string("Put Back stopped: ") + error.what());
            return claimNothing(pending, error.what());
          }
        },
        [this, &journal, entryID, pending, done = std::move(done),
         finished = std::move(finished)](BMJob::Result<TrashRestoreResult> landed) {
          const TrashRestoreResult result = landed.value ? *landed.value : claimNothing(pending, landed.error);
          land(journal, entryID, pending, result, done, finished);
        });
  }

 private:
  void land(ReclaimJournal& journal, const Uuid& entryID, const std::vector<TrashedItem>& pending,
            const TrashRestoreResult& result, const std::function<void(const PutBackSummary&)>& done,
            const std::function<void()>& finished) {
    const PutBackSummary summary = putBackSummary(pending, result);
    // What is back, by this run or before it, is no longer in the Trash.
    std::set<std::string> back = result.restoredIDs;
    back.insert(result.alreadyBackIDs.begin(), result.alreadyBackIDs.end());
    journal.markRestored(entryID, back);
    // The job ends once the record of it is written, or says that it could
    // not be.
    const size_t asked = pending.size();
    journal.save([self = QPointer<PutBackJob>(this), &journal, summary, asked, done,
                  finished](const std::optional<std::string>& unsaved) {
      if (self) {
        self->job_.finishRow(putBackOutcome(summary, unsaved, journal.retriesSaving()),
                             putBackFinishedTitle(static_cast<size_t>(summary.restoredCount),
                                                  static_cast<size_t>(summary.alreadyBackCount), asked));
        self->deleteLater();
      }
      if (done) done(summary);
      finished();
    });
  }

  WorkCenter& center_;
  BMJob job_;
};

}  // namespace

void putBack(ReclaimJournal& journal, const Uuid& entryID, const std::optional<std::string>& group,
             std::function<void(const PutBackSummary&)> done, WorkCenter& center, Trash& trash,
             std::shared_ptr<const PathPolicy> policy, WorkerPool& workers) {
  // Never judged by the process's own home: the caller names the home.
  if (!policy) throw std::invalid_argument("Put Back needs the path policy of its home");
  // Which items take part is decided when the run starts, after the runs of
  // the same entry before it: what they put back is not asked for again.
  PutBackQueue& queue = PutBackQueue::of(center);
  const bool waits = queue.isPuttingBack(entryID);
  queue.run(entryID, [&journal, entryID, group, done = std::move(done), &center, &trash, waits, policy,
                      &workers](std::function<void()> finished) {
    const std::optional<JournalEntry> entry = journal.entry(entryID);
    std::vector<TrashedItem> pending;
    if (entry) {
      for (const TrashedItem& item : entry->items)
        if (!item.restored && (!group || item.group == *group)) pending.push_back(item);
    }
    // An unknown entry, or the runs before it brought everything back:
    // nothing failed here.
    if (!entry || (waits && pending.empty())) {
      if (done) done(PutBackSummary{});
      finished();
      return;
    }
    (new PutBackJob(center, workers))->start(journal, entryID, std::move(pending), trash, policy, done, finished);
  });
}

}  // namespace bm
