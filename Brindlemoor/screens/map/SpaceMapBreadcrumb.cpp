/*
 * Shows a node's ancestry as one line of clickable crumbs and shortens it when space is tight.
 * setPlace stores a graph snapshot and works out the path in it; trails lists the alternatives in
 * order of preference, trailFor takes the first whose naturalWidth fits, and rebuild turns that
 * trail into widgets. A resize repeats the choice with the same path. The indices in path_ have
 * meaning only within graph_, so the two are replaced together.
 */
#include "screens/map/SpaceMapBreadcrumb.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/map/SpaceMapShared.h"

namespace bm {

namespace {

using spaceMap::qs;

constexpr double spacing = 4;
constexpr double rowPadding = 6;

QFont crumbFont() {
  return BMType::system(13);
}

// Adds the side padding: 10 a side for the last crumb and 9 for the others, the same offsets at
// which Crumb::paintEvent starts its text. naturalWidth measures with this function too, so the
// padding has to change in both places.
double crumbWidth(const QString& name, bool last) {
  return textLineWidth(name, crumbFont()) + (last ? 20 : 18);
}

// One crumb: the name in a capsule (an accent wash for the last crumb).
class Crumb : public QAbstractButton {
 public:
  Crumb(const QString& name, bool last, bool strong, QWidget* parent)
      : QAbstractButton(parent), last_(last), strong_(strong) {
    setText(name);
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    return {static_cast<int>(std::ceil(crumbWidth(text(), last_))),
            static_cast<int>(std::ceil(textLineHeight(crumbFont()) + 10))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    if (last_) painter.fillPath(capsule(QRectF(rect())), BMPalette::accent().opacity(0.18).in(environment));
    // The zoom root stays in full ink even when a selection below it has become the last crumb.
    const QColor ink = BMPalette::ink().opacity(last_ || strong_ ? 1 : 0.7).in(environment);
    drawTextLine(painter, QPointF(last_ ? 10 : 9, 5), text(), crumbFont(), ink);
  }

 private:
  bool last_;
  bool strong_;
};

// "›" or "…" in a quiet ink.
class Mark : public QWidget {
 public:
  Mark(QString text, double alpha, QWidget* parent) : QWidget(parent), text_(std::move(text)), alpha_(alpha) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    return {static_cast<int>(std::ceil(textLineWidth(text_, crumbFont()))),
            static_cast<int>(std::ceil(textLineHeight(crumbFont())))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawTextLine(painter, QPointF(0, 0), text_, crumbFont(), BMPalette::ink().opacity(alpha_).in(this));
  }

 private:
  QString text_;
  double alpha_;
};

}  // namespace

SpaceMapBreadcrumb::SpaceMapBreadcrumb(std::function<void(int64_t)> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(static_cast<int>(rowPadding), 0, static_cast<int>(rowPadding), 0);
  row_->setSpacing(static_cast<int>(spacing));
  setFixedHeight(34);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAccessibleName(tr("Path"));
}

// A root outside the graph gives an empty path. A selection that is out of range or not below the
// root is ignored, and the path then ends at the root.
std::vector<int64_t> SpaceMapBreadcrumb::path(const SpaceMapGraph& graph, int64_t root,
                                              std::optional<int64_t> selected) {
  const auto valid = [&](int64_t index) { return index >= 0 && static_cast<size_t>(index) < graph.nodes.size(); };
  if (!valid(root)) return {};
  int64_t target = root;
  if (selected && valid(*selected) && graph.isDescendant(root, *selected)) target = *selected;
  return graph.ancestry(target);
}

std::vector<SpaceMapBreadcrumb::Trail> SpaceMapBreadcrumb::trails(const std::vector<int64_t>& path) {
  std::vector<Trail> made;
  if (path.empty()) return made;
  made.push_back(path);
  for (size_t k : {4u, 3u, 2u}) {
    // Keeps only trails that hide at least one crumb. With six crumbs, k = 4 hides one; with five
    // it would hide none and is skipped, so k = 3 is the first shortened form.
    if (path.size() <= k + 1) continue;
    Trail trail{path.front(), ellipsis};
    trail.insert(trail.end(), path.end() - static_cast<std::ptrdiff_t>(k), path.end());
    made.push_back(std::move(trail));
  }
  // Added for any non-empty path, so trailFor has a last resort when nothing fits.
  made.push_back({ellipsis, path.back()});
  return made;
}

double SpaceMapBreadcrumb::naturalWidth(const Trail& trail) const {
  double width = 2 * rowPadding;
  const double separator = textLineWidth(QStringLiteral("\u203A"), crumbFont());
  for (size_t p = 0; p < trail.size(); ++p) {
    // The layout puts its spacing between each pair of neighbours, so a separator brings one gap
    // before it and one after.
    if (p > 0) width += spacing + separator + spacing;
    if (trail[p] == ellipsis) {
      width += textLineWidth(QStringLiteral("\u2026"), crumbFont());
    } else if (graph_) {
      width += crumbWidth(qs(graph_->nodes[static_cast<size_t>(trail[p])].name), trail[p] == path_.back());
    }
  }
  return width;
}

// The result may be wider than asked for when even the shortest trail does not fit; it is empty
// only for an empty path.
SpaceMapBreadcrumb::Trail SpaceMapBreadcrumb::trailFor(double width) const {
  const std::vector<Trail> options = trails(path_);
  if (options.empty()) return {};
  for (const Trail& trail : options)
    if (naturalWidth(trail) <= width) return trail;
  return options.back();
}

QString SpaceMapBreadcrumb::crumbToolTip(int64_t node) const {
  if (!graph_ || node < 0 || static_cast<size_t>(node) >= graph_->nodes.size()) return {};
  const QString name = qs(graph_->nodes[static_cast<size_t>(node)].name);
  return node == root_ ? tr("%1 \u2014 the map's centre").arg(name) : tr("Zoom to %1").arg(name);
}

void SpaceMapBreadcrumb::setPlace(GraphRef graph, int64_t root, std::optional<int64_t> selected) {
  graph_ = std::move(graph);
  root_ = root;
  selected_ = selected;
  path_ = graph_ ? path(*graph_, root, selected) : std::vector<int64_t>{};
  // With a non-empty path the cleared trail cannot match the new one, so the crumbs are made
  // again. Equal indices may still name other nodes in a new graph, or have another root to
  // highlight.
  shown_.clear();
  updateGeometry();
  rebuild();
}

QSize SpaceMapBreadcrumb::sizeHint() const {
  const std::vector<Trail> options = trails(path_);
  return {options.empty() ? 0 : static_cast<int>(std::ceil(naturalWidth(options.front()))), 34};
}

// Capped at 160 so that one long name does not set the parent's minimum: a shortest trail of 230
// still reports 160.
QSize SpaceMapBreadcrumb::minimumSizeHint() const {
  const std::vector<Trail> options = trails(path_);
  return {options.empty() ? 0 : static_cast<int>(std::ceil(std::min(naturalWidth(options.back()), 160.0))), 34};
}

void SpaceMapBreadcrumb::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  rebuild();
}

void SpaceMapBreadcrumb::rebuild() {
  const Trail trail = trailFor(width());
  // A resize that picks the same trail keeps its widgets. The count test lets a row through that
  // has not been filled yet.
  if (trail == shown_ && row_->count() > 0) return;
  shown_ = trail;
  while (QLayoutItem* item = row_->takeAt(0)) {
    // A crumb may be the sender of the click that led here.
    if (QWidget* widget = item->widget()) {
      // Deletion waits for the event loop, and hiding keeps the old crumb from showing among the
      // new ones until then.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt passes the item to the caller, and deleting it does not delete the widget it held.
    delete item;
  }
  if (!graph_) return;
  // -2 can equal neither a node index nor the ellipsis, which is -1.
  const int64_t last = path_.empty() ? -2 : path_.back();
  for (size_t p = 0; p < trail.size(); ++p) {
    if (p > 0) {
      auto* separator = new Mark(QStringLiteral("\u203A"), 0.35, this);
      separator->setAccessibleName(QString());
      row_->addWidget(separator, 0, Qt::AlignVCenter);
    }
    if (trail[p] == ellipsis) {
      auto* mark = new Mark(QStringLiteral("\u2026"), 0.5, this);
      mark->setAccessibleName(QStringLiteral("\u2026"));
      row_->addWidget(mark, 0, Qt::AlignVCenter);
      continue;
    }
    const int64_t node = trail[p];
    auto* crumb = new Crumb(qs(graph_->nodes[static_cast<size_t>(node)].name), node == last, node == root_, this);
    crumb->setToolTip(plainTextToolTip(crumbToolTip(node)));
    connect(crumb, &QAbstractButton::clicked, this, [this, node] {
      if (onTap_) onTap_(node);
    });
    row_->addWidget(crumb, 0, Qt::AlignVCenter);
  }
  // Takes up the spare width so the crumbs stay together at the left.
  row_->addStretch();
}

}  // namespace bm
