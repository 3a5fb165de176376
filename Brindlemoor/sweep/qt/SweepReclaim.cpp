/*
 * Moves the ticked tiles to the Trash as one job, one tile after another. SweepModel::reclaim
 * freezes the selection into a ReclaimRun shared by every callback, and reclaimTile works on one
 * index and steps to the next from the callback of its sub-job. Bytes, counts and error lines
 * gather in result_, while the stored last record loses what has moved. When the job ends,
 * finishReclaim turns those totals into the row's outcome and sets the done stage.
 */
#include <QPointer>
#include <algorithm>
#include <climits>
#include <system_error>

#include "base/ByteFormat.h"
#include "base/SaturatingAdd.h"
#include "cleanup/CleaningJournal.h"
#include "cleanup/CleaningService.h"
#include "cleanup/qt/CleanWords.h"
#include "jobs/JobFailure.h"
#include "jobs/qt/WorkCenter.h"
#include "platform/NumberText.h"
#include "sweep/SweepCatalog.h"
#include "sweep/SweepTotals.h"
#include "sweep/qt/SweepModel.h"
#include "sweep/qt/SweepRuns.h"
#include "sweep/qt/SweepTileWords.h"
#include "vault/JournalLabels.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/MoveWords.h"

namespace bm {
namespace {

QString bytesText(uint64_t bytes) {
  return QString::fromStdString(formatByteCount(bytes));
}

QString jobTitle(size_t tiles) {
  return SweepModel::tr("Moving %n group(s) to the Trash", nullptr, static_cast<int>(tiles));
}

// The line of a tile that moved nothing because its work failed.
std::string failureLine(const JobFailure& failure) {
  // A system error is worded by the generic category, with the path in front when there is one, as
  // in "/a/b: No such file or directory". Any other failure shows the text it threw, or "Unknown
  // error" when that is empty.
  switch (failure.kind) {
    case JobFailure::Kind::cancelled:
      return SweepModel::tr("Operation cancelled").toStdString();
    case JobFailure::Kind::systemError: {
      const QString reason = QString::fromStdString(std::generic_category().message(failure.systemError));
      if (failure.path.empty()) return reason.toStdString();
      // Both arguments go in one arg call, so a path that itself contains "%2" is not filled in a
      // second time.
      return SweepModel::tr("%1: %2").arg(QString::fromStdString(failure.path), reason).toStdString();
    }
    case JobFailure::Kind::other:
      break;
  }
  if (failure.thrownText.empty()) return SweepModel::tr("Unknown error").toStdString();
  return failure.thrownText;
}

}  // namespace

// Skipped targets are applied before the selection is read, so that step happens even when the
// call then returns early. Nothing else starts unless the stage is results and at least one tile
// is selected.
void SweepModel::reclaim(ReclaimJournal& journal) {
  applySkippedTargets();
  const std::vector<SweepTile> selected = selectedTiles();
  if (stage() != Stage::results || selected.empty()) return;

  cancelMeasuringServices();
  progress_->keepFinishedFractions();
  service_ = env_.makeCleaningService();
  KindSet kinds;
  for (const SweepTile& tile : selected) kinds.insert(tile.kind);
  // A count planned while these tiles move would count a half-moved tile.
  for (Kind kind : kinds)
    if (auto job = tileCounts_.find(kind); job != tileCounts_.end()) job->second->abandon();
  result_->setReclaimingKinds(kinds);
  // The journal entry is opened before the record is stored because the record carries the entry's
  // ID.
  const Uuid entry = journal.beginEntry(journalLabel(JournalLabel::sweep), JournalEntry::Kind::sweep);
  SweepRecord record = makeRecord();
  record.reclaimEntry = entry.uuidString();
  // This copy is taken before any move, as countMoved deducts from the stored record while the
  // tiles go.
  record.tilesBeforeReclaim = record.tiles;
  storeLastRecord(record);
  result_->begin(entry, SweepTotals::selectedBytes(tiles(), selection()));
  // The stage changes only after result_ is reset, so whoever reacts to the stage signal finds the
  // counters of this run and not those of the last.
  run_->setStage(Stage::reclaiming);

  auto run = std::make_shared<ReclaimRun>();
  run->tiles = selected;
  // The sum saturates instead of wrapping, as a wrapped total would spoil the progress fraction.
  for (const SweepTile& tile : selected) run->total = saturatingAdd(run->total, tile.bytes);
  run->entry = entry;
  run->catalog = allTargets();
  run->service = service_;
  run->installers = env_.installers;
  run->journal = &journal;
  // An older run is marked as ended before the new one takes its place; its own callbacks may
  // still hold it.
  if (reclaimRun_) reclaimRun_->ended = true;
  reclaimRun_ = run;
  BMJobRow row;
  row.title = jobTitle(selected.size());
  row.context = tr("Sweep");
  row.detail = tr("Each item is checked again right before it moves.");
  row.origin = BMSection::cleanup;
  row.canStop = false;
  row.endsOnLanding = true;  // with what moved (finishReclaim)
  runs_.showIn(env_.workCenter, std::move(row));
  beginRun([this, run](const BMJob::Context& context) { reclaimTile(run, context, 0); },
           [this, run](const BMJob::Result<bool>&) { finishReclaim(run); });
}

// Handles the tile at `index`. Each way out must lead to index + 1 exactly once, either directly
// or from a sub-job's callback: a missed step ends the run early, a doubled one moves later tiles
// twice.
void SweepModel::reclaimTile(const std::shared_ptr<ReclaimRun>& run, const BMJob::Context& context, size_t index) {
  // The last tile landed: the job ends (finishReclaim).
  if (index == run->tiles.size()) return;
  // The reference points into run->tiles, so callbacks that land later capture the run and the
  // index and look the tile up again.
  const SweepTile& tile = run->tiles[index];
  const size_t count = run->tiles.size();
  if (const std::optional<Uuid>& row = runs_.rowID()) {
    const QString detail = SweepModel::tr("%1 \u00B7 %2 of %3 \u00B7 %4 moved")
                               .arg(SweepTileWords::reclaimGroupText(tile.reclaimGroup()), QString::number(index + 1),
                                    QString::number(count), bytesText(movedBytes()));
    // Progress goes by bytes when the tiles have a size: 3 GB moved of 12 GB gives 0.25. With a
    // total of 0 it goes by position, which avoids dividing by zero: index 2 of 4 tiles gives 0.5.
    const double fraction = run->total > 0 ? static_cast<double>(movedBytes()) / static_cast<double>(run->total)
                                           : static_cast<double>(index) / static_cast<double>(count);
    env_.workCenter->update(*row, std::nullopt, detail, WorkCenter::FractionUpdate(fraction));
  }
  // All tiles share the run's one journal entry; the group tells them apart inside it.
  const JournalContext journalContext{run->entry, tile.journalGroup()};
  QPointer<SweepModel> model(this);

  // After a stop the rest of the run moves nothing; each tile says why.
  if (context.stopRequested()) {
    // One line is added per remaining tile, since the recursion passes through here again for each
    // of them.
    result_->addErrors({failureLine({JobFailure::Kind::cancelled, 0, {}, {}})});
    return reclaimTile(run, context, index + 1);
  }

  if (tile.installers) {
    auto installers = run->installers;
    if (!installers) return reclaimTile(run, context, index + 1);
    ReclaimJournal* journal = run->journal;
    context.subjob<SweepInstallerSource::Moved>(
        [installers, plan = *tile.installers, into = journalContext, journal] {
          return installers->reclaim(plan, into, *journal);
        },
        [model, run, context, index](std::optional<SweepInstallerSource::Moved> moved, JobFailure failure) {
          std::vector<std::string> lines;
          // A failed move carries on with a default Moved, so the counting below is the same for
          // both cases and only the error line differs.
          if (!moved) {
            moved.emplace();
            lines.push_back(failureLine(failure));
          } else {
            for (const QString& line : problemLines(moved->record, model->home())) lines.push_back(line.toStdString());
            // Once true, the flag stays true for the whole run; finishReclaim passes it on when
            // nothing was moved.
            run->leftItsPlace = run->leftItsPlace || leftItsPlace(moved->record);
          }
          // An installer move reports a single byte figure, which serves as both the moved and the
          // freeable bytes.
          model->countMoved(moved->bytes, moved->bytes, moved->count, run->tiles[index].kind);
          model->result_->addErrors(lines);
          model->reclaimTile(run, context, index + 1);
        });
    return;
  }

  // The whole catalogue goes to the clean, the tile's ticked entries enabled:
  // a folder an earlier entry of another tile reaches stays for that one, as
  // the measurement counted it.
  const std::vector<Target> targets = targetsForTile(tile, run->catalog);
  std::set<std::string> ids;
  for (const Target& target : targets)
    if (target.enabled) ids.insert(target.id);
  auto service = run->service;
  // With no enabled target there is nothing to clean, so the run goes straight to the next tile.
  if (ids.empty() || !service) return reclaimTile(run, context, index + 1);

  // Asked by the service on this thread right before each batch moves.
  auto stillWanted = [reader = skippedTargets_, ids] {
    if (!reader) return true;
    const std::set<std::string> skipped = reader();
    // One skipped ID is enough to refuse: with ids {a, b} and skipped {b} the answer is false, for
    // a as well. The reader is called anew each time, so a skip added during the run counts.
    return std::none_of(ids.begin(), ids.end(), [&](const std::string& id) { return skipped.count(id) > 0; });
  };
  auto recorder = journalInto(journalContext, run->journal);
  context.subjob<CleanResult>(
      [service, targets, recorder, stillWanted, stop = context.stop()] {
        return service->clean(
            targets, recorder, stillWanted, [](const ProgressEvent&) {}, stop);
      },
      [model, run, context, index, targets](std::optional<CleanResult> result, JobFailure failure) {
        // A failed clean adds its line and the run goes on; one tile's failure doesn't end the
        // others.
        if (!result) {
          model->result_->addErrors({failureLine(failure)});
          return model->reclaimTile(run, context, index + 1);
        }
        // Every item that landed in the Trash, as the Trash and Put Back
        // count them: a location can hold many.
        model->countMoved(result->bytesRemoved, result->freeableBytes, static_cast<int64_t>(result->filesRemoved),
                          run->tiles[index].kind);
        std::vector<std::string> lines;
        for (const QString& line : cleanProblemLines(*result, model->home())) lines.push_back(line.toStdString());
        run->leftItsPlace = run->leftItsPlace || leftItsPlace(result->record);
        model->result_->addErrors(lines);
        // The next tile must wait for the measurement, whose callback takes the step to index + 1.
        // Falling through would start that tile twice.
        if (result->filesRemoved > 0) return model->recordRemainingBytes(run, context, index, targets);
        model->reclaimTile(run, context, index + 1);
      });
}

// Scans the tile's targets again after the move and notes in the journal entry what they still
// hold.
void SweepModel::recordRemainingBytes(const std::shared_ptr<ReclaimRun>& run, const BMJob::Context& context,
                                      size_t index, std::vector<Target> targets) {
  QPointer<SweepModel> model(this);
  auto service = run->service;
  context.subjob<ScanResult>(
      [service, targets = std::move(targets), stop = context.stop()] {
        return service->scan(
            targets, [](const ProgressEvent&) {}, stop);
      },
      [model, run, context, index](std::optional<ScanResult> result, std::string) {
        // A scan that failed or gave warnings may have missed something, so its figures are not
        // written. The run goes on either way.
        if (result && result->warnings.empty())
          run->journal->setRemainingBytes(largestBytesPerTarget(*result), run->entry);
        model->reclaimTile(run, context, index + 1);
      });
}

// Adds to the running result, then deducts the same bytes from a copy of the last record and
// stores that. A move of 0 bytes still adds its count to the result but leaves the record alone.
void SweepModel::countMoved(uint64_t bytes, uint64_t freeable, int64_t count, Kind kind) {
  result_->countMoved(bytes, freeable, count, kind);
  if (bytes == 0 || !lastRecord()) return;
  SweepRecord record = *lastRecord();
  record.deductMoved(bytes, kind);
  storeLastRecord(record);
}

// Runs once the job has ended. The result is closed and the row finished before the stage becomes
// done, so whoever reacts to the stage finds both complete.
void SweepModel::finishReclaim(const std::shared_ptr<ReclaimRun>& run) {
  run->ended = true;
  result_->finish(env_.now());
  WorkCenter::Job::Outcome outcome;
  if (movedCount() > 0) {
    // tr takes its number as an int, so a larger 64-bit count is capped at INT_MAX; the text
    // itself shows the full count.
    outcome = WorkCenter::Job::Outcome::done(
        // The count is grouped by hand; %n only picks the form.
        tr("%1 in %2 item(s) went to the Trash. Put it back from Activity.", nullptr,
           static_cast<int>(std::min<int64_t>(movedCount(), INT_MAX)))
            .arg(bytesText(movedBytes()), QString::fromStdString(numberText::grouped(movedCount()))));
  } else {
    QStringList lines;
    for (const std::string& line : reclaimErrors()) lines << QString::fromStdString(line);
    outcome = WorkCenter::Job::Outcome::failed(nothingMovedNotice(lines, run->leftItsPlace));
  }
  runs_.finishRow(outcome);
  run_->setStage(Stage::done);
}

}  // namespace bm
