/*
 * Keeps the state behind the Apps screen and the values derived from it. Each stored property is
 * written through a setter that marks the derived values it feeds as stale, emits the property's
 * signal and asks for one queued `changed`. The lists and the detail are then rebuilt by the first
 * getter that reads them. Choosing a row clears what belonged to the former one, then loads the
 * new app's leftovers and asks a worker whether it runs. The filter, the end of a result and the
 * first landing of data all rely on `ensureSelection` to pick a row.
 */
#include "apps/qt/UninstallViewModel.h"

#include <algorithm>

#include "base/SaturatingAdd.h"
#include "platform/Unicode.h"

namespace bm {

UninstallViewModel::UninstallViewModel(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
  // One job per lane, so starting a run on one lane leaves the others going. `measureGeneration`
  // reads the first lane, so there must be at least one.
  for (size_t lane = 0; lane < measuringWidth; ++lane)
    measureLanes_.push_back(std::make_unique<BMJob>(this, env_.runInBackground));
  loadKept();
  // Only the interval is set here; the timer starts once the detail is visible.
  runningTimer_.setInterval(2000);
  connect(&runningTimer_, &QTimer::timeout, this, &UninstallViewModel::refreshRunning);
}

// Looking jobs stop with their model at their next check; a move runs to its
// end and still closes its row.
UninstallViewModel::~UninstallViewModel() = default;

// --- Stored properties ----------------------------------------------------

namespace {

// Stores `value` when it differs; true when it did.
template <class T>
bool storeChanged(T& member, T& value) {
  if (member == value) return false;
  // After a true answer `value` has been moved from, so a caller must read the member instead.
  member = std::move(value);
  return true;
}

}  // namespace

void UninstallViewModel::announce(void (UninstallViewModel::*signal)(), Derived affects) {
  // Marked stale before the signal goes out: a slot may read a derived value at once and would
  // otherwise get the old one.
  if (affects == Derived::lists) invalidateLists();
  if (affects == Derived::detail) invalidateDetail();
  emit(this->*signal)();
  noteChange();
}

void UninstallViewModel::setApps(std::vector<InstalledApp> apps) {
  if (storeChanged(apps_, apps)) announce(&UninstallViewModel::appsChanged, Derived::lists);
}

// Edits the list in place, so there is no former copy to compare with: it announces even when
// `change` altered nothing.
void UninstallViewModel::changeApps(const std::function<void(std::vector<InstalledApp>&)>& change) {
  change(apps_);
  announce(&UninstallViewModel::appsChanged, Derived::lists);
}

void UninstallViewModel::setLeftBehind(std::vector<LeftBehindApp> apps) {
  if (storeChanged(leftBehind_, apps)) announce(&UninstallViewModel::leftBehindChanged, Derived::lists);
}

void UninstallViewModel::setKeptLeftBehind(std::set<std::string> kept) {
  if (!storeChanged(keptLeftBehind_, kept)) return;
  invalidateDetail();  // a kept app's items are not ticked for it
  announce(&UninstallViewModel::keptLeftBehindChanged, Derived::lists);
}

void UninstallViewModel::setFilterValue(AppsFilter filter) {
  if (storeChanged(filter_, filter)) announce(&UninstallViewModel::filterChanged, Derived::lists);
}

void UninstallViewModel::setShowSmallLeftBehind(bool show) {
  if (storeChanged(showSmallLeftBehind_, show))
    announce(&UninstallViewModel::showSmallLeftBehindChanged, Derived::lists);
}

void UninstallViewModel::setSelection(std::optional<AppsSelection> selection) {
  if (storeChanged(selection_, selection)) announce(&UninstallViewModel::selectionChanged, Derived::detail);
}

void UninstallViewModel::setIsScanning(bool scanning) {
  if (storeChanged(isScanning_, scanning)) announce(&UninstallViewModel::isScanningChanged);
}

void UninstallViewModel::setHasScanned(bool scanned) {
  if (storeChanged(hasScanned_, scanned)) announce(&UninstallViewModel::hasScannedChanged, Derived::lists);
}

void UninstallViewModel::setMeasuring(std::optional<MeasuringProgress> progress) {
  // Reported on every write: the progress has no identity of its own.
  const bool countsChange = measuring_.has_value() != progress.has_value();
  measuring_ = progress;
  // A step from 3 to 4 of 40 keeps the cached lists; they go stale when the progress appears or
  // vanishes. That is why the comparison above has to come before the assignment.
  announce(&UninstallViewModel::measuringChanged, countsChange ? Derived::lists : Derived::none);
}

void UninstallViewModel::setIsPlanningLeftBehind(bool planning) {
  if (storeChanged(isPlanningLeftBehind_, planning)) announce(&UninstallViewModel::isPlanningLeftBehindChanged);
}

void UninstallViewModel::setLeftBehindPlanned(bool planned) {
  if (storeChanged(leftBehindPlanned_, planned)) announce(&UninstallViewModel::leftBehindPlannedChanged);
}

void UninstallViewModel::setLeftBehindNote(std::optional<std::string> note) {
  if (storeChanged(leftBehindNote_, note)) announce(&UninstallViewModel::leftBehindNoteChanged);
}

void UninstallViewModel::setLeftBehindNonce(std::optional<std::string> nonce) {
  if (storeChanged(leftBehindNonce_, nonce)) announce(&UninstallViewModel::leftBehindNonceChanged);
}

void UninstallViewModel::setDetailLeftovers(std::optional<LeftoverScanResult> leftovers) {
  if (storeChanged(detailLeftovers_, leftovers)) announce(&UninstallViewModel::detailLeftoversChanged, Derived::detail);
}

void UninstallViewModel::setIsLoadingLeftovers(bool loading) {
  if (storeChanged(isLoadingLeftovers_, loading)) announce(&UninstallViewModel::isLoadingLeftoversChanged);
}

void UninstallViewModel::setDetailUnread(bool unread) {
  if (storeChanged(detailUnread_, unread)) announce(&UninstallViewModel::detailUnreadChanged);
}

void UninstallViewModel::setToggled(std::set<std::string> toggled) {
  // The cached detail stays valid, because ticks are worked out from `toggled_` at each read and
  // are not stored in the items.
  if (storeChanged(toggled_, toggled)) announce(&UninstallViewModel::toggledChanged);
}

void UninstallViewModel::setIsMoving(bool moving) {
  if (storeChanged(isMoving_, moving)) announce(&UninstallViewModel::isMovingChanged);
}

void UninstallViewModel::setResult(std::optional<AppsMoveResult> result) {
  // Reported on every write: a result is never compared.
  result_ = std::move(result);
  announce(&UninstallViewModel::resultChanged);
}

void UninstallViewModel::setErrorMessage(std::optional<std::string> message) {
  if (storeChanged(errorMessage_, message)) announce(&UninstallViewModel::errorMessageChanged);
}

void UninstallViewModel::setDetailIdentities(std::map<std::string, std::string> identities) {
  if (storeChanged(detailIdentities_, identities)) announce(&UninstallViewModel::detailIdentitiesChanged);
}

void UninstallViewModel::setRunning(bool running) {
  if (storeChanged(running_, running)) announce(&UninstallViewModel::isRunningChanged);
}

void UninstallViewModel::setPersistsKept(bool persists) {
  if (storeChanged(persistsKept_, persists)) announce(&UninstallViewModel::persistsKeptChanged);
}

void UninstallViewModel::setPreview(bool preview) {
  if (!storeChanged(isPreview_, preview)) return;
  announce(&UninstallViewModel::isPreviewChanged);
  // Entering the preview drops a check under way and clears its answer; leaving it asks again for
  // the selected app.
  refreshRunning();
}

void UninstallViewModel::noteChange() {
  // Several property changes in one action, such as those of `select`, end in a single `changed`.
  changeLater_.request();
}

void UninstallViewModel::invalidateLists() {
  listsValid_ = false;
  // The detail goes stale with the lists, since its items are built from the same apps,
  // left-behind apps and kept ids.
  detailValid_ = false;
}

void UninstallViewModel::invalidateDetail() {
  detailValid_ = false;
}

// --- Derived values --------------------------------------------------------

void UninstallViewModel::rebuildLists() const {
  if (listsValid_) return;
  // Sorts a copy, so `apps_` keeps the order it was given in.
  sortedApps_ = apps_;
  appsLists::sortInstalledApps(sortedApps_);
  lists_ = appsLists::splitLeftBehind(leftBehind_, keptLeftBehind_);
  // Read once, so the rows and the unused count judge by the same moment. Time passing does not
  // make the lists stale; they keep this moment until a stored property changes.
  const Date now = Date::now();
  rows_ = appsLists::rows(filter_, sortedApps_, lists_, showSmallLeftBehind_, now);
  totalAppBytes_ = 0;
  totalBundleBytes_ = 0;
  unusedCount_ = 0;
  bigDataAppCount_ = 0;
  for (const InstalledApp& app : sortedApps_) {
    totalAppBytes_ = saturatingAdd(totalAppBytes_, appsLists::appTotalBytes(app));
    totalBundleBytes_ = saturatingAdd(totalBundleBytes_, app.appSize);
    if (appsLists::isUnused(app, now)) ++unusedCount_;
    if (appsLists::hasBigData(app)) ++bigDataAppCount_;
  }
  listsValid_ = true;
}

// The reference points into the cache: the next rebuild overwrites what it shows, so it should not
// be kept across a change. The same holds for the other getters here that return references.
const std::vector<InstalledApp>& UninstallViewModel::sortedApps() const {
  rebuildLists();
  return sortedApps_;
}

uint64_t UninstallViewModel::totalAppBytes() const {
  rebuildLists();
  return totalAppBytes_;
}

uint64_t UninstallViewModel::totalBundleBytes() const {
  rebuildLists();
  return totalBundleBytes_;
}

int64_t UninstallViewModel::unusedCount() const {
  rebuildLists();
  return unusedCount_;
}

std::optional<int64_t> UninstallViewModel::bigDataCount() const {
  // Absent rather than 0, which would read as a finding while the apps' data is not measured yet.
  if (measuring_ || !hasScanned_) return std::nullopt;
  rebuildLists();
  return bigDataAppCount_;
}

const std::vector<LeftBehindApp>& UninstallViewModel::leftBehindForList() const {
  rebuildLists();
  return lists_.forList;
}

const std::vector<LeftBehindApp>& UninstallViewModel::smallLeftBehind() const {
  rebuildLists();
  return lists_.small;
}

uint64_t UninstallViewModel::smallLeftBehindBytes() const {
  rebuildLists();
  return lists_.smallBytes;
}

const std::vector<LeftBehindApp>& UninstallViewModel::keptLeftBehindApps() const {
  rebuildLists();
  return lists_.kept;
}

// Unlike `leftBehindForList`, this still includes the small traces, and it is built anew at each
// call.
std::vector<LeftBehindApp> UninstallViewModel::leftBehindNotKept() const {
  std::vector<LeftBehindApp> notKept;
  for (const LeftBehindApp& app : leftBehind_)
    if (!keptLeftBehind_.count(app.id)) notKept.push_back(app);
  return notKept;
}

const std::vector<AppsRow>& UninstallViewModel::rows() const {
  rebuildLists();
  return rows_;
}

std::optional<InstalledApp> UninstallViewModel::selectedInstalledApp() const {
  // The kind is checked first because an installed and a left-behind app may share an id. The id
  // is then looked up in the current list, so a selection whose app has gone from it gives
  // nothing.
  if (!selection_ || selection_->kind != AppsSelection::Kind::installed) return std::nullopt;
  for (const InstalledApp& app : apps_)
    if (app.id == selection_->id) return app;
  return std::nullopt;
}

std::optional<LeftBehindApp> UninstallViewModel::selectedLeftBehindApp() const {
  if (!selection_ || selection_->kind != AppsSelection::Kind::leftBehind) return std::nullopt;
  for (const LeftBehindApp& app : leftBehind_)
    if (app.id == selection_->id) return app;
  return std::nullopt;
}

bool UninstallViewModel::isRunning() const {
  // `running_` is the last answer of a check, so it counts only while the selection still names a
  // listed installed app.
  return !isPreview_ && running_ && selectedInstalledApp().has_value();
}

std::vector<AppsDetailItem> UninstallViewModel::installedDetailItems(const InstalledApp& app) const {
  // The leftovers are those of the loaded detail; an app listed in `unmovableBundles_` is passed
  // on as one whose bundle can't be moved.
  return appsLists::installedDetailItems(app, detailLeftovers_, !unmovableBundles_.count(app.id), shownPaths());
}

const std::vector<AppsDetailItem>& UninstallViewModel::detailItems() const {
  if (detailValid_) return detailItems_;
  if (std::optional<InstalledApp> app = selectedInstalledApp())
    detailItems_ = installedDetailItems(*app);
  else if (std::optional<LeftBehindApp> gone = selectedLeftBehindApp()) {
    // A left-behind app's items come from the plan already at hand, so this branch needs no load.
    detailItems_ = appsLists::leftBehindDetailItems(*gone, shownPaths());
    // Kept for a reinstall: nothing of it is ticked until the user ticks it.
    if (keptLeftBehind_.count(gone->id))
      for (AppsDetailItem& item : detailItems_) item.defaultOn = false;
  } else
    detailItems_.clear();
  // An empty detail is cached as well, so reading it with no selection does the lookups once.
  detailValid_ = true;
  return detailItems_;
}

bool UninstallViewModel::isTicked(const AppsDetailItem& item) const {
  return appsLists::isTicked(item, toggled_);
}

std::vector<AppsDetailItem> UninstallViewModel::checkedItems() const {
  std::vector<AppsDetailItem> checked;
  for (const AppsDetailItem& item : detailItems())
    if (isTicked(item)) checked.push_back(item);
  return checked;
}

uint64_t UninstallViewModel::checkedBytes() const {
  uint64_t total = 0;
  for (const AppsDetailItem& item : detailItems())
    if (isTicked(item)) total = saturatingAdd(total, item.bytes);
  return total;
}

bool UninstallViewModel::canMove() const {
  if (isMoving_) return false;
  if (checkedItems().empty()) return false;
  // Until the load ends, the items may not yet include all the app keeps, and the user has not
  // seen what would be left out.
  if (isLoadingLeftovers_) return false;
  return !isRunning();
}

// --- Selection, filter, ticks ---------------------------------------------

void UninstallViewModel::select(const std::optional<AppsSelection>& selection) {
  if (isMoving_) return;
  // Choosing the same row again does nothing, unless a result is shown in place of the detail:
  // then it goes on, closes the result and loads the row afresh.
  if (selection == selection_ && !result_) return;
  // Called off before the clearing below; an old row's answer landing after it would show under
  // the new row.
  cancelDetailLoad();
  // Guarded because `setResult` announces every write, even one that replaces nothing with
  // nothing.
  if (result_) setResult(std::nullopt);
  setErrorMessage(std::nullopt);
  setToggled({});
  setDetailLeftovers(std::nullopt);
  setDetailIdentities({});
  setDetailUnread(false);
  // Set after the old leftovers, ticks and identities are gone, so a slot of `selectionChanged`
  // finds the new row with a clean detail.
  setSelection(selection);
  // The last answer was about the former app; the new one counts as not running until its own
  // check lands.
  setRunning(false);
  if (std::optional<InstalledApp> app = selectedInstalledApp()) {
    loadDetailLeftovers(*app);
    refreshRunning();
  }
}

void UninstallViewModel::setFilter(AppsFilter filter) {
  setFilterValue(filter);
  if (!selection_) {
    ensureSelection();
    return;
  }
  // Read after the filter was stored, so these are the rows of the new filter.
  const std::vector<AppsRow>& listed = rows();
  if (listed.empty()) {
    select(std::nullopt);
    ensureSelection();
    return;
  }
  const bool kept =
      std::any_of(listed.begin(), listed.end(), [this](const AppsRow& row) { return row.id() == *selection_; });
  // A row that is still listed keeps its detail, ticks and load. Going from `all` to `unused` with
  // a recently used app selected clears the selection, and the first unused row is chosen next.
  // During a move `select` refuses, so the selection stays.
  if (!kept) select(std::nullopt);
  ensureSelection();
}

void UninstallViewModel::toggleItem(const AppsDetailItem& item) {
  if (!item.selectable || isMoving_) return;
  std::set<std::string> toggled = toggled_;
  // The set holds the ids switched away from their default: a first click inserts the id, a second
  // erases it and the item is back at its default.
  if (!toggled.erase(item.id)) toggled.insert(item.id);
  setToggled(std::move(toggled));
}

void UninstallViewModel::ensureSelection() {
  // Choosing a row would close a shown result, and before the left-behind plan is in, the rows may
  // still be incomplete.
  if (selection_ || result_ || !leftBehindPlanned_) return;
  const std::vector<AppsRow>& listed = rows();
  if (!listed.empty()) select(listed.front().id());
}

void UninstallViewModel::dismissResult() {
  // The result and the selection must both be cleared first, since `ensureSelection` returns while
  // either is set.
  setResult(std::nullopt);
  setSelection(std::nullopt);
  ensureSelection();
}

void UninstallViewModel::setDetailVisible(bool visible) {
  if (detailVisible_ == visible) return;
  detailVisible_ = visible;
  if (visible) {
    runningTimer_.start();
    // Asked at once, as the timer's first tick comes only after its full interval.
    refreshRunning();
  } else {
    // Stops the repeats only: the last answer stays, and a check already started may still land.
    runningTimer_.stop();
  }
}

std::vector<std::string> UninstallViewModel::copiesOf(const InstalledApp& app) const {
  const std::string identifier = foldedForComparison(app.appId);
  std::vector<std::string> paths;
  // Two installs with the same folded app id, in different folders, both give their paths; the
  // entry with the app's own id matches in any case.
  for (const InstalledApp& other : apps_)
    if (other.id == app.id || foldedForComparison(other.appId) == identifier) paths.push_back(other.appPath);
  // The app passed in may have left the list or be listed under another path by now, and its own
  // path must still be checked.
  if (std::find(paths.begin(), paths.end(), app.appPath) == paths.end()) paths.push_back(app.appPath);
  return paths;
}

void UninstallViewModel::refreshRunning() {
  const std::optional<InstalledApp> app = selectedInstalledApp();
  if (isPreview_ || !app || !env_.isRunning) {
    // Dropped before the flag is cleared, so a late answer can't set it again.
    runningJob_.abandon();
    setRunning(false);
    return;
  }
  // The worker gets copies of the paths and the check, because `apps_` belongs to the main thread
  // and may change meanwhile. The search ends at the first copy that runs.
  runningJob_.start<bool>([paths = copiesOf(*app), check = env_.isRunning](
                              const BMJob::Context&) { return std::any_of(paths.begin(), paths.end(), check); },
                          [this](BMJob::Result<bool> result) {
                            // A run that ends without a value leaves the last answer standing
                            // rather than reporting the app as not running.
                            if (result.value) setRunning(*result.value);
                          });
}

}  // namespace bm
