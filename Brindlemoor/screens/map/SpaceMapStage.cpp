/*
 * Connects the map model to the sunburst view and keeps the two in step. Model signals lead to
 * refreshGraph(), which hands over a new snapshot, or to refreshPlace(), which moves the window,
 * label and glow within the snapshot the view already has. Clicks go the other way: the view's
 * callbacks call activate() or zoomOut() on the model, and the rings follow when the model's
 * signals come back. The static functions turn their arguments into text and touch no widget.
 */
#include "screens/map/SpaceMapStage.h"

#include <QVBoxLayout>

#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "model/ScanModel.h"
#include "screens/map/MapWords.h"
#include "screens/map/SpaceMapShared.h"
#include "screens/map/SunburstView.h"
#include "screens/reviews/ReviewKit.h"

namespace bm {

namespace {

using spaceMap::qs;

}  // namespace

SpaceMapStage::SpaceMapStage(SpaceMapModel& map, ScanModel& scan, QWidget* parent)
    : QWidget(parent), map_(&map), scan_(&scan) {
  auto* column = new QVBoxLayout(this);
  // Together with the notice's fixed 20, this top margin makes up the d + 40 height that
  // SpaceMapLayout gives its stage.
  column->setContentsMargins(0, 20, 0, 0);
  column->setSpacing(0);
  view_ = new SunburstView(this);
  column->addWidget(view_, 0, Qt::AlignHCenter);
  notice_ = new BMText(QString(), BMType::system(11), BMPalette::inkTertiary(), this);
  notice_->setMaxLines(1);
  notice_->setAlignment(Qt::AlignHCenter);
  notice_->setFixedHeight(20);
  column->addWidget(notice_);
  column->addStretch();

  view_->setTooltip([this](int64_t index) {
    SunburstView::Tooltip tip;
    const SpaceMapGraph::Node* node = map_ ? map_->node(index) : nullptr;
    if (!node) return tip;
    tip.title = qs(node->name);
    tip.detail = tooltipDetail(*node, map_->growth(index));
    return tip;
  });
  view_->setOnActivate([this](int64_t index) {
    if (map_) map_->activate(index);
  });
  view_->setOnCenter([this] {
    if (map_) map_->zoomOut();
  });

  connect(&map, &SpaceMapModel::graphChanged, this, &SpaceMapStage::refreshGraph);
  connect(&map, &SpaceMapModel::rootKeyChanged, this, [this] { refreshPlace(true); });
  connect(&map, &SpaceMapModel::selectedKeyChanged, this, [this] { refreshPlace(true); });
  connect(&map, &SpaceMapModel::assistantChanged, this, [this] {
    if (map_) view_->setSuggested(map_->assistant().suggestedPaths());
  });
  connect(&scan, &ScanModel::spaceTreeIsStaleChanged, this, &SpaceMapStage::refreshNotice);
  // Signals report only later changes, so the present suggestions and graph are fetched here once.
  view_->setSuggested(map.assistant().suggestedPaths());
  refreshGraph();
}

void SpaceMapStage::setDiameter(double diameter) {
  diameter_ = diameter;
  view_->setDiameter(diameter);
  notice_->setFixedWidth(static_cast<int>(diameter));
}

void SpaceMapStage::refreshGraph() {
  if (!map_) return;
  const SpaceMapModel::GraphRef graph = map_->graph();
  // A null graph is passed on as well, with a default window; refreshPlace() then returns early,
  // while the notice is still updated.
  view_->setGraph(graph, graph ? sunburst::windowOf(*graph, map_->centerIndex()) : sunburst::SpaceWindow{}, true);
  refreshPlace(true);
  refreshNotice();
}

// Node indices mean something only within one snapshot. If a root or selection signal arrives
// before the view has the model's new graph, this returns without using them; refreshGraph() calls
// it again once both hold the same one.
void SpaceMapStage::refreshPlace(bool animated) {
  if (!map_) return;
  const SpaceMapModel::GraphRef& graph = map_->graph();
  // The model's graph is the view's snapshot: both were set together.
  if (!graph || graph != view_->graph()) return;
  const int64_t centre = map_->centerIndex();
  const int64_t root = map_->rootIndex();
  view_->setWindow(sunburst::windowOf(*graph, centre), animated);
  view_->setLabelNode(root);
  std::optional<int64_t> selected = map_->selectedKey() ? map_->nodeIndex(*map_->selectedKey()) : std::nullopt;
  // The centre itself and nodes outside it get no glow. The selection is looked up again below
  // because the spoken summary still names it then.
  if (selected && (*selected == centre || !graph->isDescendant(centre, *selected))) selected.reset();
  view_->setSelected(selected);
  const std::optional<int64_t> named = map_->selectedKey() ? map_->nodeIndex(*map_->selectedKey()) : std::nullopt;
  view_->setAccessibleName(accessibilitySummary(*graph, root, named));
  view_->setAccessibleDescription(tr("The List view shows the same scan as rows."));
}

void SpaceMapStage::refreshNotice() {
  const SpaceMapModel::GraphRef graph = map_ ? map_->graph() : nullptr;
  notice_->setText(notice(scan_ && scan_->spaceTreeIsStale(), graph && graph->isTruncated));
}

QString SpaceMapStage::tooltipDetail(const SpaceMapGraph::Node& node, std::optional<int64_t> growth) {
  QString detail = byteText(node.bytes);
  if (node.kind == SpaceMapGraph::Kind::smaller && node.otherCount != 0) {
    detail += QStringLiteral(" · ") + MapWords::tr("%1 item(s)", nullptr, spaceMap::formCount(node.otherCount))
                                          .arg(groupedCount(static_cast<int64_t>(node.otherCount)));
  }
  if (growth && *growth != 0) {
    // Negating the lowest int64_t would overflow, so the sign is removed in unsigned arithmetic:
    // -5 becomes 2^64 - 5, and 0 minus that wraps to 5.
    const uint64_t magnitude =
        *growth < 0 ? uint64_t(0) - static_cast<uint64_t>(*growth) : static_cast<uint64_t>(*growth);
    detail +=
        QStringLiteral(" · ") +
        tr("%1 this week").arg((*growth > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + byteText(magnitude));
  }
  return detail;
}

QString SpaceMapStage::notice(bool treeIsStale, bool graphIsTruncated) {
  // The line has room for one message, so a stale tree outranks a truncated graph.
  if (treeIsStale) return tr("Some items went back from the Trash \u2014 scan again for exact numbers.");
  if (graphIsTruncated) return tr("Stopped at the 30-second limit \u2014 the map shows what was measured.");
  return {};
}

QString SpaceMapStage::accessibilitySummary(const SpaceMapGraph& graph, int64_t root, std::optional<int64_t> selected) {
  auto at = [&](int64_t index) -> const SpaceMapGraph::Node* {
    return index >= 0 && static_cast<size_t>(index) < graph.nodes.size() ? &graph.nodes[static_cast<size_t>(index)]
                                                                         : nullptr;
  };
  const SpaceMapGraph::Node* rootNode = at(root);
  if (!rootNode) return {};
  QString text = tr("Sunburst map of %1, %2").arg(qs(rootNode->name), byteText(rootNode->bytes));
  QStringList biggest;
  // Names up to three children in stored order, so "Biggest" relies on the graph listing the
  // largest first. An index out of range is skipped.
  for (size_t k = 0; k < rootNode->children.size() && k < 3; ++k)
    if (const SpaceMapGraph::Node* child = at(rootNode->children[k]))
      biggest << qs(child->name) + QStringLiteral(" ") + byteText(child->bytes);
  if (!biggest.isEmpty()) text += tr(". Biggest: %1").arg(biggest.join(QStringLiteral(", ")));
  if (selected)
    if (const SpaceMapGraph::Node* picked = at(*selected)) text += tr(". %1 selected").arg(qs(picked->name));
  return text;
}

}  // namespace bm
