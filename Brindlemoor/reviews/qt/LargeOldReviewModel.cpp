/*
 * Holds the state of the large-and-old review: its phase, report, refusals and ticks. A search
 * reads a home walk made earlier, asks on the same worker what the vault would refuse, and lands
 * both on the main thread, refusals before report. New refusals take ticks away while browsing,
 * and a new report drops ticks of paths it does not list. prepareMove() sends the ticked paths
 * with their expected identities to the host, which does the moving.
 */
#include "reviews/qt/LargeOldReviewModel.h"

#include <unordered_set>

#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "fs/PathPolicy.h"
#include "reviews/LargeOldFinder.h"

namespace bm {

LargeOldReviewModel::LargeOldReviewModel(std::shared_ptr<const PathPolicy> paths, ReviewProtectionCheck protection,
                                         WorkerPool& workers, QObject* parent)
    : QObject(parent), paths_(std::move(paths)), protectionCheck_(std::move(protection)), jobs_(this, workers) {}

const std::string& LargeOldReviewModel::home() const {
  return paths_->home();
}

void LargeOldReviewModel::setPhase(ReviewPhase phase) {
  if (phase == phase_) return;
  phase_ = std::move(phase);
  emit phaseChanged();
}

void LargeOldReviewModel::setReport(std::optional<LargeOldReport> report) {
  if (report == report_) return;
  report_ = std::move(report);
  std::unordered_set<std::string> listed;
  if (report_)
    for (const LargeOldItem& item : report_->items) listed.insert(item.path);
  // Without a report `listed` is empty, so no tick outlives the report it was made in.
  session_.retainOnly(listed);
  emit reportChanged();
}

void LargeOldReviewModel::setProtection(std::map<std::string, Refusal> protection) {
  if (protection == protection_) return;
  protection_ = std::move(protection);
  // After browsing, the ticks belong to a plan or move under way, so only the refusals are stored.
  if (session_.stage() == VaultReviewSession::Stage::browsing)
    session_.setSelection(withoutShielded(session_.selection(), protection_));
  emit protectionChanged();
}

void LargeOldReviewModel::review(ReviewHomeWalk walk, DistributionMode distribution, LargeOldOptions options) {
  setProtection({});
  setPhase(ReviewPhase::running());
  using Outcome = std::pair<std::optional<LargeOldReport>, std::map<std::string, Refusal>>;
  // The worker gets its own copies and a share of the path rules rather than `this`, so it reads
  // no member that the main thread may change meanwhile.
  jobs_.start<Outcome>(
      [paths = paths_, walk = std::move(walk), distribution, options,
       check = protectionCheck_](const BMJob::Context& context) {
        const std::stop_token& stop = context.stop();
        Outcome outcome;
        try {
          // The empty handler means this search reports no progress. A CleanerError, a cancelled
          // search among them, ends it without a report.
          outcome.first = LargeOldFinder::findInWalk(*paths, walk, distribution, options, stop, {});
        } catch (const CleanerError&) {
          return outcome;
        }
        // Every item is shielded as the vault would judge it before a row
        // offers a tick.
        std::vector<std::string> paths;
        for (const LargeOldItem& item : outcome.first->items) paths.push_back(item.path);
        if (check) outcome.second = check(paths, walk.home);
        return outcome;
      },
      [this](BMJob::Result<Outcome> result) {
        Outcome outcome = result.value.value_or(Outcome{});
        const bool found = outcome.first.has_value();
        if (found) {
          // Refusals go in first, so rows made on reportChanged already know which items are
          // shielded.
          setProtection(std::move(outcome.second));
          setReport(std::move(outcome.first));
        }
        // A failed search changes only the phase; an earlier report stays.
        setPhase(found ? ReviewPhase::done() : ReviewPhase::notRun());
      });
}

// The abandoned search will not land, so the phase is taken out of running here, to done if an
// earlier report remains.
void LargeOldReviewModel::stop() {
  jobs_.abandon();
  if (phase_.kind == ReviewPhase::Kind::running) setPhase(report_ ? ReviewPhase::done() : ReviewPhase::notRun());
}

std::vector<std::string> LargeOldReviewModel::selectablePaths(const std::vector<LargeOldItem>& items) const {
  std::vector<std::string> paths;
  for (const LargeOldItem& item : items)
    if (!protection_.count(item.path)) paths.push_back(item.path);
  return paths;
}

TickState LargeOldReviewModel::tickState(const std::vector<std::string>& paths) const {
  return tickStateOf(paths, session_.selection());
}

void LargeOldReviewModel::setTicked(bool ticked, const std::vector<std::string>& paths) {
  if (session_.stage() != VaultReviewSession::Stage::browsing) return;
  std::set<std::string> next = session_.selection();
  for (const std::string& path : paths) {
    // Only ticking skips shielded paths; unticking takes out whatever is named. With A shielded,
    // ticking A and B adds B alone.
    if (ticked && protection_.count(path)) continue;
    if (ticked)
      next.insert(path);
    else
      next.erase(path);
  }
  session_.setSelection(std::move(next));
}

uint64_t LargeOldReviewModel::selectedBytes() const {
  if (!report_) return 0;
  uint64_t total = 0;
  // Adds up physical bytes, not file sizes, and stops at the largest value instead of wrapping.
  for (const LargeOldItem& item : report_->items)
    if (session_.selection().count(item.path)) total = saturatingAdd(total, item.physicalBytes);
  return total;
}

// The size is recorded beside device, inode and change time, so an item that grew or shrank since
// the search no longer matches when its plan lands.
std::map<std::string, VaultReviewSession::Expected> LargeOldReviewModel::expectedIdentities() const {
  std::map<std::string, VaultReviewSession::Expected> expected;
  if (report_)
    for (const LargeOldItem& item : report_->items)
      expected[item.path] = {item.device, item.inode, item.changed, item.size};
  return expected;
}

// Emits only; the stage is still browsing afterwards. Ticks without an expected identity are left
// out, and if that leaves none no request goes out.
void LargeOldReviewModel::prepareMove() {
  if (session_.stage() != VaultReviewSession::Stage::browsing || session_.selection().empty()) return;
  std::map<std::string, VaultReviewSession::Expected> ticked = session_.tickedWithExpected(expectedIdentities());
  if (ticked.empty()) return;
  emit moveRequested(std::move(ticked));
}

}  // namespace bm
