/*
 * Keeps the state of a page that measures cache targets, lets the user tick some and cleans the
 * ticked ones. A scan lands sizes in allTargets_, from which the lists, totals and ticks are
 * worked out. confirmClean turns the ticks into `enabled` flags; startClean cleans by those flags,
 * then scans the same targets again to verify. Workers get copies of the targets and a shared
 * service, while the landing lambdas write the members. The three runs share operation_, and
 * startScan and startClean first cancel what it holds. Failures go to handleOperationError, which
 * tells the runs apart by step_ and cleanResult_.
 */
#include "cleanup/qt/CleanerViewModel.h"

#include <algorithm>

#include "base/SaturatingAdd.h"
#include "cleanup/Catalog.h"
#include "cleanup/CleaningService.h"
#include "cleanup/qt/ProgressWords.h"

namespace bm {
namespace {

// Decimal bytes, compared with >=: a target of exactly 10,000,000 is listed, one of 9,999,999
// counts as small.
constexpr uint64_t kWorthClearingBytes = 10'000'000;

QStringList toStringList(const std::vector<std::string>& lines) {
  QStringList out;
  for (const std::string& line : lines) out << QString::fromStdString(line);
  return out;
}

}  // namespace

CleanerViewModel::CleanerViewModel(CleanupPreferences preferences, ServiceFactory makeService, WorkerPool& workers,
                                   QObject* parent)
    : QObject(parent),
      preferences_(std::move(preferences)),
      makeService_(std::move(makeService)),
      workers_(workers),
      operation_(this, workers) {
  // Gives cleaningService() something to return before the first run; startScan and startClean
  // each replace it with a service of their own.
  cleaningService_ = makeService_();
  if (preferences_.available()) loadTargets();
}

CleanerViewModel::~CleanerViewModel() {
  // The run's lambdas hold `this`, so the run is given up before the members they write to are
  // destroyed.
  operation_.abandon();
  if (cleaningService_) cleaningService_->cancel();
}

void CleanerViewModel::setRiskFilter(RiskFilter filter) {
  assignNotifying(this, riskFilter_, filter, &CleanerViewModel::riskFilterChanged);
}

void CleanerViewModel::setShowConfirmSheet(bool show) {
  assignNotifying(this, showConfirmSheet_, show, &CleanerViewModel::showConfirmSheetChanged);
}

std::vector<Target> CleanerViewModel::withScanPreferences(std::vector<Target> targets) const {
  const CleanupPreferences::Map prefs = preferences_.scanPrefs();
  for (Target& t : targets) {
    auto it = prefs.find(t.id);
    // A target the map does not mention stays enabled; only a stored false turns one off.
    t.enabled = it == prefs.end() || it->second;
  }
  return targets;
}

void CleanerViewModel::loadTargets() {
  if (!preferences_.available()) return;
  // Replaces the whole list, so sizes from an earlier measurement go with it. With the preferences
  // object gone, the old list stays.
  setAllTargets(withScanPreferences(catalogTargets(DistributionMode::direct)));
}

std::vector<Target> CleanerViewModel::targetsWorthClearing() const {
  std::vector<Target> out;
  for (const Target& t : allTargets_)
    if (t.estimatedBytes >= kWorthClearingBytes) out.push_back(t);
  sortTargetsLargestFirst(out);
  return out;
}

int CleanerViewModel::smallTargetsLeftOut() const {
  if (!hasScanned_) return 0;
  return static_cast<int>(std::count_if(allTargets_.begin(), allTargets_.end(), [](const Target& t) {
    // Empty targets are not counted: of sizes 0, 4,000,000 and 10,000,000 only the middle one is.
    return t.estimatedBytes > 0 && t.estimatedBytes < kWorthClearingBytes;
  }));
}

std::vector<Target> CleanerViewModel::selectedTargets() const {
  std::vector<Target> out = targetsWorthClearing();
  // Starts from the worth-clearing list, so a ticked identifier whose target is too small or no
  // longer listed adds nothing to the selection or its bytes.
  std::erase_if(out, [&](const Target& t) { return !catalogSelection_.count(t.id); });
  return out;
}

uint64_t CleanerViewModel::selectedBytes() const {
  uint64_t total = 0;
  // The sum stops at the largest uint64_t value instead of wrapping round to a small total.
  for (const Target& t : selectedTargets()) total = saturatingAdd(total, t.estimatedBytes);
  return total;
}

std::vector<Target> CleanerViewModel::filteredTargets() const {
  std::vector<Target> out;
  // Before a measurement the sizes say nothing yet, so size leaves no target out.
  for (const Target& t : allTargets_)
    if (!hasScanned_ || t.estimatedBytes >= kWorthClearingBytes) out.push_back(t);
  sortTargetsLargestFirst(out);
  if (riskFilter_ == RiskFilter::safeOnly)
    std::erase_if(out, [](const Target& t) { return t.risk != RiskLevel::safe; });
  return out;
}

void CleanerViewModel::toggleCatalogSelection(const std::string& targetId) {
  std::set<std::string> selection = catalogSelection_;
  // erase returns 0 when the identifier was not ticked, and only then is it inserted.
  if (!selection.erase(targetId)) selection.insert(targetId);
  setCatalogSelection(selection);
}

void CleanerViewModel::toggleRebuildingSelection() {
  std::vector<std::string> rebuilding;
  for (const Target& t : targetsWorthClearing())
    if (t.rebuildsItself()) rebuilding.push_back(t.id);
  // all_of is true for an empty list, so without this return "nothing to tick" would count as "all
  // ticked".
  if (rebuilding.empty()) return;
  std::set<std::string> selection = catalogSelection_;
  const bool allTicked =
      std::all_of(rebuilding.begin(), rebuilding.end(), [&](const std::string& id) { return selection.count(id); });
  // With two of three such targets ticked, this call ticks the third and the next call unticks all
  // three. Ticks on other targets stay as they are.
  for (const std::string& id : rebuilding) {
    if (allTicked)
      selection.erase(id);
    else
      selection.insert(id);
  }
  setCatalogSelection(selection);
}

QString CleanerViewModel::confirmationLead() const {
  const std::vector<Target> selected = selectedTargets();
  // Must come before the all_of below, which would hold for no targets and give a sentence about 0
  // of them.
  if (selected.empty()) return {};
  if (std::all_of(selected.begin(), selected.end(), [](const Target& t) { return t.rebuildsItself(); })) {
    // One reads "It rebuilds itself." in the catalogue.
    return tr("All %n rebuild themselves. Goes to your Trash first, as always.", nullptr,
              static_cast<int>(selected.size()));
  }
  // Reached when at least one selected target does not rebuild itself. With five selected and two
  // felt once, the sentence begins "2 of these".
  const auto feltOnce = std::count_if(selected.begin(), selected.end(), [](const Target& t) { return t.isFeltOnce(); });
  return tr("%1 of these you'll feel once \u2014 a re-download or a sign-out. Goes to your Trash first, as always.")
      .arg(feltOnce);
}

void CleanerViewModel::clearCatalogSelection() {
  setCatalogSelection({});
}

void CleanerViewModel::dismissError() {
  setErrorMessage(std::nullopt);
}

void CleanerViewModel::narrowSelectionToWorthClearing() {
  // Built afresh from the current list, so ticks for targets that have shrunk or left the list
  // both go.
  std::set<std::string> worth;
  for (const Target& t : targetsWorthClearing())
    if (catalogSelection_.count(t.id)) worth.insert(t.id);
  setCatalogSelection(worth);
}

void CleanerViewModel::dismissConfirmation() {
  // The ticks are left alone, so the user returns to the same selection.
  setShowConfirmSheet(false);
  setStep(AppStep::scanned);
}

void CleanerViewModel::confirmClean() {
  std::vector<Target> targets = allTargets_;
  // Overwrites the flags that came from the scan preferences with the user's ticks. startClean and
  // the verification after it read these flags, so they must be set before startClean is called;
  // the next startScan puts the preferences back.
  for (Target& t : targets) t.enabled = catalogSelection_.count(t.id) > 0;
  setAllTargets(targets);
  setShowConfirmSheet(false);
  startClean();
}

void CleanerViewModel::reset() {
  // Comes first, so that a run still under way cannot land its result on the fields cleared below.
  cancelOperation();
  setShowConfirmSheet(false);
  setStep(AppStep::idle);
  setProgress(0);
  setCurrentMessage({});
  setErrorMessage(std::nullopt);
  setScanResult(std::nullopt);
  setScanWarnings({});
  setCleanResult(std::nullopt);
  setHasScanned(false);
  loadTargets();
}

void CleanerViewModel::applyCatalogResult(const ScanResult& result, Date measuredAt) {
  // A measurement from elsewhere is dropped while a scan, a confirmation step or a clean is on,
  // and while a finished clean's result is showing.
  if (step_ != AppStep::idle && step_ != AppStep::scanned) return;
  cancelOperation();
  if (preferences_.available()) setAllTargets(withScanPreferences(allTargets_));
  setScanResult(result);
  setCleanResult(std::nullopt);
  setScanWarnings(toStringList(result.warnings));
  setHasScanned(true);
  // The sizes go in before the ticks are narrowed, since narrowing compares the sizes in
  // allTargets_. The step changes last, so whoever listens to stepChanged finds the results in
  // place.
  applyMeasuredSizes(result.perTargetBytes);
  applyPathPreferences();
  narrowSelectionToWorthClearing();
  setMeasuredAt(measuredAt);
  setProgress(1);
  setStep(AppStep::scanned);
}

void CleanerViewModel::cancelOperation() {
  // Raised before the service is told, so a worker that has not begun its
  // operation yet still sees the stop.
  operation_.abandon();
  if (cleaningService_) cleaningService_->cancel();
}

void CleanerViewModel::applyMeasuredSizes(const std::vector<TargetSize>& sizes) {
  std::vector<Target> targets = allTargets_;
  for (const TargetSize& size : sizes) {
    auto it = std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.id == size.targetId; });
    // A target the result does not mention keeps its earlier size, and a size for an unknown
    // identifier is ignored.
    if (it != targets.end()) it->estimatedBytes = size.bytes;
  }
  setAllTargets(targets);
}

void CleanerViewModel::applyPathPreferences() {
  if (!preferences_.available()) return;
  const CleanupPreferences::Map prefs = preferences_.cleanPrefs();
  std::vector<Target> targets = allTargets_;
  for (Target& t : targets) {
    for (PathSpec& p : t.paths) {
      // A path without an identifier has no key to look up, so its flag stays as the catalogue set
      // it.
      if (!p.id) continue;
      // Path "b" of target "a" is looked up as "a/b".
      auto it = prefs.find(t.id + "/" + *p.id);
      p.enabled = it == prefs.end() || it->second;
    }
  }
  setAllTargets(targets);
}

template <typename Result>
void CleanerViewModel::runOperation(std::function<Result(const BMJob::Context&)> work, std::function<void(Result)> land,
                                    std::function<void(QString)> fail) {
  // Exactly one of `land` and `fail` is called for a result that arrives: `land` when it holds a
  // value, otherwise `fail` with the error text.
  operation_.start<Result>(std::move(work),
                           [land = std::move(land), fail = std::move(fail)](BMJob::Result<Result> result) {
                             if (result.value)
                               land(*result.value);
                             else
                               fail(QString::fromStdString(result.error));
                           });
}

// Called on the service's worker thread.
std::function<void(const ProgressEvent&)> CleanerViewModel::progressHandler(const BMJob::Context& run,
                                                                            ProgressUpdate apply) {
  // The event is copied into the inner lambda, as the worker may have moved on by the time the
  // main thread applies it. `apply` is a plain function pointer and carries no state; it reaches
  // the model through its argument.
  return [this, run, apply](const ProgressEvent& event) {
    run.onMainThread([this, event, apply] { apply(*this, event); });
  };
}

void CleanerViewModel::startScan() {
  // Done before the preferences check, so a running operation stops even when no new scan can
  // begin.
  cancelOperation();
  if (!preferences_.available()) return;
  auto service = makeService_();
  cleaningService_ = service;
  // Takes the flags from the preferences again, because confirmClean may have left the last
  // clean's ticks in them.
  setAllTargets(withScanPreferences(allTargets_));
  std::vector<Target> targets;
  for (const Target& t : allTargets_)
    if (t.enabled) targets.push_back(t);

  setScanResult(std::nullopt);
  // handleOperationError takes a present clean result to mean that a clean has finished. Left in
  // place, it would send a failed scan to `done` rather than `idle`.
  setCleanResult(std::nullopt);
  setHasScanned(false);
  setScanWarnings({});
  setStep(AppStep::scanning);
  setProgress(0);
  setErrorMessage(std::nullopt);
  setCurrentMessage(tr("Starting scan..."));

  ProgressUpdate onProgress = [](CleanerViewModel& m, const ProgressEvent& e) {
    // Ignores an event that reaches the main thread after the page has left the scanning step.
    if (m.step_ != AppStep::scanning) return;
    m.setProgress(e.fraction);
    m.setCurrentMessage(progressWords(e, [&m](const std::string& id) { return m.targetTitle(id); }));
  };
  // The lambda holds its own reference to the service and a copy of the targets, so the worker
  // depends on neither cleaningService_ nor allTargets_ staying unchanged.
  runOperation<ScanResult>(
      [this, service, targets, onProgress](const BMJob::Context& run) {
        return service->scan(targets, progressHandler(run, onProgress), run.stop());
      },
      [this](ScanResult result) {
        setScanResult(result);
        setScanWarnings(toStringList(result.warnings));
        setHasScanned(true);
        // Same order as in applyCatalogResult: sizes first, then the ticks that depend on them.
        applyMeasuredSizes(result.perTargetBytes);
        applyPathPreferences();
        narrowSelectionToWorthClearing();
        setMeasuredAt(Date::now());
        setStep(AppStep::scanned);
        setProgress(1);
      },
      [this](QString error) { handleOperationError(error); });
}

void CleanerViewModel::startClean() {
  cancelOperation();
  if (!preferences_.available()) return;
  auto service = makeService_();
  cleaningService_ = service;

  std::set<std::string> allowed;
  for (const Target& t : filteredTargets()) allowed.insert(t.id);
  std::vector<Target> targets = allTargets_;
  // A target is cleaned only if it is ticked and also passes the current filter: under safeOnly, a
  // ticked target of another risk level is switched off here. Only the local copy changes;
  // allTargets_ keeps the ticks.
  for (Target& t : targets) t.enabled = t.enabled && allowed.count(t.id);

  setStep(AppStep::cleaning);
  setProgress(0);
  setErrorMessage(std::nullopt);
  setCurrentMessage(tr("Starting clean..."));

  ProgressUpdate onProgress = [](CleanerViewModel& m, const ProgressEvent& e) {
    if (m.step_ != AppStep::cleaning) return;
    m.setProgress(e.fraction);
    m.setCurrentMessage(progressWords(e, [&m](const std::string& id) { return m.targetTitle(id); }));
  };
  runOperation<CleanResult>(
      [this, service, targets, onProgress](const BMJob::Context& run) {
        return service->clean(
            targets, {}, [] { return true; }, progressHandler(run, onProgress), run.stop());
      },
      [this](CleanResult result) {
        // Stored before the verification starts: from here on a failure counts as the
        // verification's, and the page still ends at `done`. The step stays `cleaning` until then.
        setCleanResult(result);
        setCurrentMessage(tr("Verifying..."));
        std::vector<Target> ticked;
        for (const Target& t : allTargets_)
          if (t.enabled) ticked.push_back(t);
        startVerification(ticked);
      },
      [this](QString error) { handleOperationError(error); });
}

void CleanerViewModel::startVerification(const std::vector<Target>& targets) {
  // Uses the clean's service again, so cancelOperation, which cancels cleaningService_, reaches
  // the verification too.
  auto service = cleaningService_;
  ProgressUpdate onProgress = [](CleanerViewModel& m, const ProgressEvent& e) {
    if (m.step_ != AppStep::cleaning) return;
    // Only the message changes; the progress bar stays where the clean left it.
    m.setCurrentMessage(
        tr("Verifying: %1").arg(progressWords(e, [&m](const std::string& id) { return m.targetTitle(id); })));
  };
  runOperation<ScanResult>(
      [this, service, targets, onProgress](const BMJob::Context& run) {
        return service->scan(targets, progressHandler(run, onProgress), run.stop());
      },
      [this](ScanResult result) {
        setScanResult(result);
        QStringList verified;
        for (const std::string& line : result.warnings)
          verified << tr("Verification: %1").arg(QString::fromStdString(line));
        // Added to the warnings already there, so those of the earlier scan stay visible.
        setScanWarnings(scanWarnings_ + verified);
        applyMeasuredSizes(result.perTargetBytes);
        setMeasuredAt(Date::now());
        applyPathPreferences();
        // The ticked targets have been through the clean, so the next selection starts empty.
        setCatalogSelection({});
        setStep(AppStep::done);
        setProgress(1);
      },
      [this](QString error) { handleOperationError(error); });
}

void CleanerViewModel::handleOperationError(const QString& text) {
  // A failed scan drops its result and ends at `idle`. A clean that fails before giving a result
  // also ends at `idle`, with just the error message. A failed verification drops the scan result
  // but keeps the clean's, adds a warning and ends at `done` with full progress.
  if (step_ == AppStep::scanning) {
    setScanWarnings(scanWarnings_ + QStringList{tr("Scan did not complete: %1").arg(text)});
    setScanResult(std::nullopt);
    setHasScanned(false);
  } else if (step_ == AppStep::cleaning && cleanResult_) {
    setScanWarnings(scanWarnings_ + QStringList{tr("Verification did not complete: %1").arg(text)});
    setScanResult(std::nullopt);
  }
  setErrorMessage(text);
  if (cleanResult_) {
    setStep(AppStep::done);
    setProgress(1);
  } else {
    setStep(AppStep::idle);
    setProgress(0);
  }
}

std::string CleanerViewModel::targetTitle(const std::string& id) const {
  for (const Target& target : allTargets_)
    if (target.id == id) return target.title;
  return {};
}

}  // namespace bm
