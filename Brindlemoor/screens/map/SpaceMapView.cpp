/*
 * Switches one content region between the map, the list and the loading, reclaim, refused and idle
 * states, according to two models. Their signals queue a refresh, which picks the state anew and
 * builds content when it differs from the one shown; changes to the figures behind the graph queue
 * a graph rebuild. The confirmation sheet runs apart from these states and follows the confirming
 * stage. When the user sends it away the plan stops, but a close made by the code must not stop
 * it, and a flag held during such closes tells the two apart.
 */
#include "screens/map/SpaceMapView.h"

#include <QVBoxLayout>

#include "kit/BMCenteredState.h"
#include "kit/BMSheetHost.h"
#include "kit/ConfirmTrashSheet.h"
#include "kit/Explanations.h"
#include "model/ScanModel.h"
#include "screens/home/ReclaimViews.h"
#include "screens/map/MapWords.h"
#include "screens/map/SpaceMapInspector.h"
#include "screens/map/SpaceMapLayout.h"
#include "screens/map/SpaceMapShared.h"
#include "screens/map/SpaceMapStage.h"
#include "screens/map/SpaceMapStates.h"
#include "screens/map/SpaceMapToolbar.h"
#include "vault/JournalLabels.h"

namespace bm {

namespace {

using spaceMap::qs;

}  // namespace

SpaceMapView::SpaceMapView(SpaceMapModel& map, ScanModel& scan, Hooks hooks, QWidget* parent)
    : QWidget(parent), map_(&map), scan_(&scan), hooks_(std::move(hooks)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 18, 18, 0);
  column->setSpacing(8);
  toolbar_ = new SpaceMapToolbar(map, scan, this);
  column->addWidget(toolbar_);
  region_ = new QWidget(this);
  auto* regionLayout = new QVBoxLayout(region_);
  regionLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(region_, 1);

  // These signals cover the scan values that chooseState() reads. A new condition there needs its
  // signal here, or the region keeps showing the old state.
  for (auto signal : {&ScanModel::isScanningChanged, &ScanModel::stageChanged, &ScanModel::hasScannedChanged,
                      &ScanModel::rootUnreadableChanged, &ScanModel::spaceTreeChanged})
    connect(&scan, signal, this, &SpaceMapView::scheduleRefresh);
  for (auto signal : {&SpaceMapModel::presentationChanged, &SpaceMapModel::graphChanged,
                      &SpaceMapModel::selectedKeyChanged, &SpaceMapModel::rootKeyChanged})
    connect(&map, signal, this, &SpaceMapView::scheduleRefresh);
  // The build key: a new tree, moved items, other volume figures, another grouping.
  for (auto signal : {&ScanModel::storageChanged, &ScanModel::outsideHomeChanged, &ScanModel::spaceTreeChanged,
                      &ScanModel::spaceTreeGenerationChanged})
    connect(&scan, signal, this, [this] { rebuildLater_.request(); });
  refresh();
}

SpaceMapView::~SpaceMapView() {
  // The page going away is no dismissal by the user: the plan stays.
  closingSheet_ = true;
  if (sheet_ && hooks_.dismissSheet) hooks_.dismissSheet();
}

void SpaceMapView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Rebuild requests that arrive while the page is hidden are dropped, so showing it has to catch
  // up.
  rebuildGraph();
}

void SpaceMapView::rebuildGraph() {
  if (map_ && scan_) map_->rebuildIfNeeded(*scan_, DistributionMode::direct);
}

// The first match wins, so the order is the rule: the list comes before everything, and a running
// scan hides an earlier result or tree. ScanStage::confirming has no line of its own, which lets
// the map stay in place beneath the sheet.
SpaceMapView::State SpaceMapView::chooseState(const SpaceMapModel& map, const ScanModel& scan) {
  if (map.presentation() == SpaceMapPresentation::list) return State::list;
  if (scan.isScanning()) return State::loading;
  if (scan.stage() == ScanStage::planning || scan.stage() == ScanStage::working) return State::reclaimProgress;
  if (scan.stage() == ScanStage::result) return State::reclaimResult;
  const std::shared_ptr<const SpaceTree>& tree = scan.spaceTree();
  // An unreadable root with some bytes counted falls through to the map; refused needs a missing
  // or empty tree.
  if (scan.hasScanned() && scan.rootUnreadable() && (!tree || tree->root.bytes == 0)) return State::refused;
  if (scan.hasScanned() && tree && map.graph()) return State::map;
  return State::idle;
}

int64_t SpaceMapView::inspectedIndex(const SpaceMapModel& map) {
  if (map.selectedKey())
    if (const std::optional<int64_t> selected = map.nodeIndex(*map.selectedKey())) return *selected;
  return map.rootIndex();
}

void SpaceMapView::scheduleRefresh() {
  refreshLater_.request();
}

void SpaceMapView::refresh() {
  if (!map_ || !scan_) return;
  const State next = chooseState(*map_, *scan_);
  // The idle state shows the graph it was built with.
  const bool idleGraphChanged =
      next == State::idle && hasState_ && state_ == State::idle && idleGraph_ != map_->graph();
  // While the map state lasts its widgets are kept, so a new graph reaches the inspector through
  // refreshMap() and not through new content.
  if (!hasState_ || next != state_ || idleGraphChanged) showState(next);
  if (state_ == State::map) refreshMap();
  refreshSheet();
}

void SpaceMapView::showState(State state) {
  // Hiding takes effect now, while deletion waits for the event loop, so a signal handler of the
  // old content that is still running keeps its object.
  if (content_) {
    region_->layout()->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  // Both point into the old content, and makeState() sets them for the map alone. Without the
  // reset they would dangle in the other states.
  stage_ = nullptr;
  inspector_ = nullptr;
  state_ = state;
  hasState_ = true;
  content_ = makeState(state);
  region_->layout()->addWidget(content_);
  content_->show();
}

QWidget* SpaceMapView::makeState(State state) {
  switch (state) {
    case State::list:
      if (hooks_.makeFindings)
        if (QWidget* findings = hooks_.makeFindings()) return findings;
      return new BMCenteredState(QStringLiteral("list.bullet"), tr("The biggest items"),
                                 tr("The list of this scan's findings shows here."));
    case State::loading:
      return new SpaceMapLoading(*scan_);
    case State::reclaimProgress: {
      if (hooks_.makeReclaimProgress)
        if (QWidget* progress = hooks_.makeReclaimProgress()) return progress;
      const bool moving = scan_->stage() == ScanStage::working;
      return new BMCenteredState(QStringLiteral("hourglass"),
                                 moving ? tr("Moving to the Trash\u2026") : tr("Checking before anything moves\u2026"),
                                 QString::fromStdString(scan_->workLabel()));
    }
    case State::reclaimResult:
      // The home screens' result card, which ignores input while a Put Back
      // runs.
      return new ReclaimResultView(*scan_);
    case State::refused:
      return makeSpaceMapRefused(hooks_.onScan);
    case State::map: {
      stage_ = new SpaceMapStage(*map_, *scan_);
      SpaceMapInspector::Actions actions;
      actions.onOpen = hooks_.onOpen;
      actions.onZoom = [this](int64_t index) {
        if (map_) map_->zoom(index);
      };
      actions.makeReviewBox = hooks_.makeReviewBox;
      actions.now = hooks_.now;
      inspector_ = new SpaceMapInspector(*map_, *scan_, actions);
      SpaceMapStage* stage = stage_;
      return new SpaceMapLayout(
          stage, [stage](double d) { stage->setDiameter(d); }, inspector_);
    }
    case State::idle:
      // refresh() compares this with the map's current graph to learn that the idle content is out
      // of date.
      idleGraph_ = map_->graph();
      return new SpaceMapIdle(*scan_, map_->graph(), hooks_.onScan);
  }
  return new QWidget;
}

void SpaceMapView::refreshMap() {
  if (!inspector_ || !map_ || !map_->graph()) return;
  inspector_->setTarget(map_->graph(), inspectedIndex(*map_));
}

// --- The Trash confirmation ------------------------------------------------------

void SpaceMapView::refreshSheet() {
  // Switching to the list while confirming makes this false too. The sheet then closes but the
  // plan stays, and a return to the map builds a new sheet for it.
  const bool confirming =
      map_ && scan_ && scan_->stage() == ScanStage::confirming && map_->presentation() == SpaceMapPresentation::map;
  if (confirming && !sheet_) {
    QWidget* sheet = makeConfirmSheet();
    sheet_ = sheet;
    // Escape: the user sends the plan away.
    auto onUserDismissed = [this, guard = QPointer<SpaceMapView>(this)] {
      // The guard covers a host that keeps this callback longer than the view lives. The flag
      // covers a host that also calls it for dismissals made by the code.
      if (!guard || closingSheet_) return;
      sheet_ = nullptr;
      if (scan_) scan_->stopWork();
    };
    if (hooks_.presentSheet) {
      hooks_.presentSheet(sheet, onUserDismissed);
    } else {
      if (!ownSheets_) ownSheets_ = new BMSheetHost(this);
      ownSheets_->present(sheet, onUserDismissed);
    }
  } else if (!confirming && sheet_) {
    // The model moved on (working, or the list shown): no stop.
    closeSheet();
  }
}

// The flag goes up before the dismissal and down after it, so an onUserDismissed call made in
// between returns without stopping the plan. The host is chosen by presentSheet, as in
// refreshSheet(), because the one that showed the sheet has to dismiss it.
void SpaceMapView::closeSheet() {
  closingSheet_ = true;
  if (hooks_.presentSheet) {
    if (hooks_.dismissSheet) hooks_.dismissSheet();
  } else if (ownSheets_) {
    ownSheets_->dismiss();
  }
  sheet_ = nullptr;
  closingSheet_ = false;
}

QWidget* SpaceMapView::makeConfirmSheet() {
  std::vector<ConfirmTrashSheet::Item> items;
  std::optional<QString> lead;
  const std::vector<VaultPlanItem>& planned = scan_->confirmItems();
  // The assistant may have no lines for this plan; the planned items are then listed by the last
  // component of their resolved paths, without a lead.
  if (std::optional<std::vector<SpaceMapAssistant::ConfirmLine>> lines = map_->assistant().confirmLines(planned)) {
    for (const SpaceMapAssistant::ConfirmLine& line : *lines)
      items.push_back({QUuid::createUuid(), qs(line.name), line.bytes});
    lead = qs(map_->assistant().confirmationNote());
  } else {
    for (const VaultPlanItem& item : planned)
      items.push_back({QUuid::createUuid(), qs(lastPathComponent(item.resolvedPath)), item.physicalBytes});
  }
  std::optional<QString> deniedNote;
  if (scan_->deniedCount() > 0)
    deniedNote =
        tr("It sits too close to your personal data, so it was left out. Reveal it in Files and decide by hand.");
  // The callbacks hold guarded pointers because the sheet is handed to a host and may still exist
  // when the view or the scan model is gone.
  QPointer<ScanModel> scan = scan_;
  QPointer<SpaceMapView> self(this);
  return new ConfirmTrashSheet(
      std::move(items), lead, deniedNote,
      [scan, self] {
        // Cancel: the user drops the plan.
        if (self) self->closeSheet();
        // closeSheet() has cleared sheet_ by now, so a refresh that follows the stage change finds
        // nothing left to close.
        if (scan) scan->stopWork();
      },
      [scan] {
        // The sheet is not closed here: refreshSheet() does that once the stage is no longer
        // confirming.
        if (scan) scan->confirmReclaim(journalLabel(JournalLabel::spaceMap));
      });
}

}  // namespace bm
