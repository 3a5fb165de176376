#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "scan/SpaceMapGraph.h"

class QHBoxLayout;

namespace bm {

// Where the map is: the chain from the top of the graph to the zoom root,
// or on to the selection when it lies below the root, as clickable crumbs
// on one line. When the whole chain does not fit it shows the first crumb,
// "…" and the last four, three or two, else "…" and the last crumb.
class SpaceMapBreadcrumb : public QWidget {
  Q_OBJECT

 public:
  using GraphRef = std::shared_ptr<const SpaceMapGraph>;
  // A crumb (a node index) or the ellipsis (-1).
  using Trail = std::vector<int64_t>;
  static constexpr int64_t ellipsis = -1;

  explicit SpaceMapBreadcrumb(std::function<void(int64_t)> onTap, QWidget* parent = nullptr);

  // Indices of `graph`; the breadcrumb keeps the snapshot with them.
  void setPlace(GraphRef graph, int64_t root, std::optional<int64_t> selected);

  // The node indices from the top to the target (the selection below the
  // root, else the root).
  static std::vector<int64_t> path(const SpaceMapGraph& graph, int64_t root, std::optional<int64_t> selected);
  // The alternatives in the order they are tried.
  static std::vector<Trail> trails(const std::vector<int64_t>& path);
  // A trail's natural width with its padding.
  double naturalWidth(const Trail& trail) const;
  // The trail shown at `width`.
  Trail trailFor(double width) const;
  const Trail& shownTrail() const { return shown_; }
  QString crumbToolTip(int64_t node) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();

  std::function<void(int64_t)> onTap_;
  GraphRef graph_;
  int64_t root_ = 0;
  std::optional<int64_t> selected_;
  std::vector<int64_t> path_;
  Trail shown_;
  QHBoxLayout* row_;
};

}  // namespace bm
