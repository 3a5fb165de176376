/*
 * Holds the state of the duplicates review and keeps its ticks in line with its report. A run
 * works on a worker, gathers the report and the vault's refusals, and lands both on the main
 * thread, refusals first. Reports pass through settled(), which chooses the keeps again from the
 * refusals, programs and used installers held here, so a change to one of those settles the
 * current report anew. Ticks live in the session; after each change of them or of the report,
 * those on keeps and on copies that may not move are taken out. prepareMove() only emits a
 * request, which the host answers.
 */
#include "reviews/qt/DuplicatesReviewModel.h"

#include <unordered_set>

#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "reviews/DuplicateComparer.h"
#include "reviews/ExactDuplicates.h"

namespace bm {

DuplicatesReviewModel::DuplicatesReviewModel(ReviewProtectionCheck protection, WorkerPool& workers, QObject* parent)
    : QObject(parent), protectionCheck_(std::move(protection)), jobs_(this, workers) {
  // However a tick comes, a keep and a copy the vault holds back stay.
  connect(&session_, &VaultReviewSession::selectionChanged, this, [this] { dropUnmovableTicks(); });
}

void DuplicatesReviewModel::setPhase(ReviewPhase phase) {
  if (phase == phase_) return;
  phase_ = std::move(phase);
  emit phaseChanged();
}

namespace {

// Refusals that say the file is no longer the one compared (gone, changed,
// unreadable), as opposed to a place Brindlemoor never moves from.
bool changedSinceCompared(const Refusal& refusal) {
  // Listed kinds count as a changed file; a kind not named here falls to the default and is
  // treated as a place that stays.
  switch (refusal.kind) {
    case RefusalKind::unreadable:
    case RefusalKind::identityChanged:
    case RefusalKind::sizeChangedSinceScan:
    case RefusalKind::stalePlan:
    case RefusalKind::matchChanged:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Hands settleKeepers the refused paths in two sets, since a copy that must stay put and a copy
// that changed since the comparison bear differently on the choice of a keep. No report stays no
// report.
std::optional<DuplicateReport> DuplicatesReviewModel::settled(std::optional<DuplicateReport> report) const {
  if (!report) return report;
  std::set<std::string> staying, changed;
  for (const auto& [path, reason] : protection_) (changedSinceCompared(reason) ? changed : staying).insert(path);
  return ExactDuplicates::settleKeepers(std::move(*report), staying, changed, programs_, usedInstallers_);
}

// Setting the selection can bring this back through selectionChanged; the second pass finds
// nothing to erase and ends there. Outside browsing the ticks belong to a plan or move under way
// and are left alone.
void DuplicatesReviewModel::dropUnmovableTicks() {
  if (!report_ || session_.stage() != VaultReviewSession::Stage::browsing) return;
  std::set<std::string> next = session_.selection();
  for (const DuplicateGroup& group : report_->groups) {
    next.erase(group.suggestedKeep);
    for (const DuplicateFile& file : group.files)
      if (!file.mayMove) next.erase(file.path);
  }
  if (next != session_.selection()) session_.setSelection(std::move(next));
}

void DuplicatesReviewModel::setReport(std::optional<DuplicateReport> report) {
  // Settled before the comparison, because report_ holds a settled report: the same findings under
  // the same refusals then compare equal and signal nothing.
  report = settled(std::move(report));
  if (report == report_) return;
  report_ = std::move(report);
  std::unordered_set<std::string> listed;
  if (report_)
    for (const DuplicateGroup& group : report_->groups)
      for (const DuplicateFile& file : group.files) listed.insert(file.path);
  // With no report `listed` is empty, so no path is retained.
  session_.retainOnly(listed);
  dropUnmovableTicks();
  emit reportChanged();
}

// Starts from the report already settled, so the files need not be compared again. It signals only
// when the outcome differs.
void DuplicatesReviewModel::resettle() {
  std::optional<DuplicateReport> report = settled(report_);
  if (report == report_) return;
  report_ = std::move(report);
  dropUnmovableTicks();
  emit reportChanged();
}

void DuplicatesReviewModel::setPrograms(std::map<std::string, ProgramUse> programs) {
  if (programs == programs_) return;
  programs_ = std::move(programs);
  resettle();
}

void DuplicatesReviewModel::setUsedInstallers(std::map<std::string, std::string> installers) {
  if (installers == usedInstallers_) return;
  usedInstallers_ = std::move(installers);
  resettle();
}

void DuplicatesReviewModel::setScope(DuplicateScope scope) {
  if (scope == scope_) return;
  scope_ = std::move(scope);
  emit scopeChanged();
}

void DuplicatesReviewModel::setWalkProgress(std::optional<ReviewProgress> progress) {
  if (progress == walkProgress_) return;
  walkProgress_ = std::move(progress);
  emit walkProgressChanged();
}

void DuplicatesReviewModel::setCompareProgress(std::optional<ReviewProgress> progress) {
  if (progress == compareProgress_) return;
  compareProgress_ = std::move(progress);
  emit compareProgressChanged();
}

// The refusals and the report settled with them are both stored before either signal goes out, so
// a listener to protectionChanged does not read new refusals beside old keeps.
void DuplicatesReviewModel::setProtection(std::map<std::string, Refusal> protection) {
  if (protection == protection_) return;
  protection_ = std::move(protection);
  if (session_.stage() == VaultReviewSession::Stage::browsing)
    session_.setSelection(withoutShielded(session_.selection(), protection_));
  std::optional<DuplicateReport> report = settled(report_);
  const bool resettled = report != report_;
  report_ = std::move(report);
  dropUnmovableTicks();
  emit protectionChanged();
  if (resettled) emit reportChanged();
}

void DuplicatesReviewModel::run(
    DuplicateScope scope, std::function<DuplicateReport(const std::stop_token&, const ReviewProgressHandler&)> work) {
  // Must come before the job starts, which copies its home from scope_.
  setScope(std::move(scope));
  // Refusals of the last run go first; an earlier report stays and is settled without them.
  setProtection({});
  setWalkProgress(std::nullopt);
  setCompareProgress(std::nullopt);
  setPhase(ReviewPhase::running());
  // Progress hops to the main thread; a later run's model ignores it.
  jobs_.start<Outcome>(
      [work = std::move(work), check = protectionCheck_, home = scope_.home,
       this](const BMJob::Context& context) -> Outcome {
        auto progress = [this, context](const ReviewProgress& p) {
          context.onMainThread([this, p] {
            if (p.stage == ReviewProgress::Stage::walking)
              setWalkProgress(p);
            else
              setCompareProgress(p);
          });
        };
        Outcome outcome;
        try {
          // A CleanerError, a cancelled walk among them, leaves the outcome without a report, and
          // the landing reads that as not run.
          outcome.report = work(context.stop(), progress);
        } catch (const CleanerError&) {
          return outcome;
        }
        // Every copy is shielded as the vault would judge it before a row
        // offers a tick.
        std::vector<std::string> paths;
        // Keeps are asked about too, not just the extra copies: a refusal can change which copy is
        // kept.
        for (const DuplicateGroup& group : outcome.report->groups)
          for (const DuplicateFile& file : group.files) paths.push_back(file.path);
        if (check) outcome.protection = check(paths, home);
        return outcome;
      },
      [this](BMJob::Result<Outcome> result) {
        // A job that ended without a value lands as an empty outcome, the same as a run without a
        // report.
        Outcome outcome = result.value.value_or(Outcome{});
        const bool found = outcome.report.has_value();
        if (found) {
          // Refusals before the report, so that setReport settles the new report with them. The
          // other way round, it would first be shown with keeps chosen as if nothing were refused.
          setProtection(std::move(outcome.protection));
          setReport(std::move(outcome.report));
        }
        setPhase(found ? ReviewPhase::done() : ReviewPhase::notRun());
      });
}

void DuplicatesReviewModel::reviewFolder(DuplicateScope scope, DuplicateOptions options) {
  run(scope, [scope, options](const std::stop_token& stop, const ReviewProgressHandler& progress) {
    return ExactDuplicates::find(scope, options, stop, progress);
  });
}

// The abandoned run no longer sets the phase, so it is set here: done when an earlier report is
// still there to show, otherwise not run.
void DuplicatesReviewModel::stop() {
  jobs_.abandon();
  if (phase_.kind == ReviewPhase::Kind::running) setPhase(report_ ? ReviewPhase::done() : ReviewPhase::notRun());
}

// A ticked copy can always be unticked if it passes the first checks. An unticked one needs
// another copy left unticked: with A kept, B ticked and C free, C may be ticked because A stays;
// were A and B both ticked, C could not.
bool DuplicatesReviewModel::canSelect(const DuplicateFile& file, const DuplicateGroup& group) const {
  if (file.isShared() || !file.mayMove || protection_.count(file.path) || file.path == group.suggestedKeep)
    return false;
  const std::set<std::string>& selection = session_.selection();
  if (selection.count(file.path)) return true;
  for (const DuplicateFile& other : group.files)
    if (other.path != file.path && !selection.count(other.path)) return true;
  return false;
}

// Looks at refusals only, not at ticks, so the list stays the same while copies are ticked and
// tickState can compare against it.
std::vector<std::string> DuplicatesReviewModel::selectablePaths(const DuplicateGroup& group) const {
  std::vector<std::string> paths;
  for (const DuplicateFile& file : group.extraCopies())
    if (file.mayMove && !protection_.count(file.path)) paths.push_back(file.path);
  return paths;
}

TickState DuplicatesReviewModel::tickState(const std::vector<std::string>& paths) const {
  return tickStateOf(paths, session_.selection());
}

// Builds the whole selection first and sets it once, so many groups make one change. For a group
// keeping A with movable B and C, selecting adds B and C and takes A out; deselecting removes B
// and C.
void DuplicatesReviewModel::setSelection(bool select, const std::vector<DuplicateGroup>& groups) {
  if (session_.stage() != VaultReviewSession::Stage::browsing) return;
  std::set<std::string> next = session_.selection();
  for (const DuplicateGroup& group : groups) {
    const std::vector<std::string> paths = selectablePaths(group);
    if (select) {
      next.erase(group.suggestedKeep);
      next.insert(paths.begin(), paths.end());
    } else {
      for (const std::string& path : paths) next.erase(path);
    }
  }
  session_.setSelection(std::move(next));
}

uint64_t DuplicatesReviewModel::selectedBytes() const {
  if (!report_) return 0;
  uint64_t total = 0;
  // The sum stops at the largest value instead of wrapping round.
  for (const DuplicateGroup& group : report_->groups)
    for (const DuplicateFile& file : group.files)
      if (session_.selection().count(file.path)) total = saturatingAdd(total, file.freeableBytes());
  return total;
}

// No size is given here, so landing a plan compares device, inode and change time only.
std::map<std::string, VaultReviewSession::Expected> DuplicatesReviewModel::expectedIdentities() const {
  std::map<std::string, VaultReviewSession::Expected> expected;
  if (!report_) return expected;
  for (const DuplicateGroup& group : report_->groups)
    for (const DuplicateFile& file : group.files)
      expected[file.path] = {file.device, file.inode, std::make_pair(file.changedSec, file.changedNsec)};
  return expected;
}

// The stage stays browsing here; whoever takes the request moves it on. Ticks the report does not
// list have no expected identity, and if none is left nothing is asked.
void DuplicatesReviewModel::prepareMove() {
  if (session_.stage() != VaultReviewSession::Stage::browsing || session_.selection().empty()) return;
  std::map<std::string, VaultReviewSession::Expected> ticked = session_.tickedWithExpected(expectedIdentities());
  if (ticked.empty()) return;
  emit moveRequested(std::move(ticked));
}

}  // namespace bm
