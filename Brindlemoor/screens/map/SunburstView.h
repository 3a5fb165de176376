#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "kit/BMEnvironment.h"
#include "scan/SpaceMapGraph.h"
#include "screens/map/SunburstCanvas.h"
#include "screens/map/SunburstGeometry.h"

namespace bm {

class SpaceMapGraph;

// The ring square of the space map, d × d: the rings, the glow of the
// selected segment, the centre label, and the pointer layer (hover outline,
// lens and tooltip card; clicks). The rings are drawn once into an image per
// graph, window, size, pixel ratio, scheme and suggestions, so hovering and
// the glow's pulse repaint only what lies above them. Every index it holds belongs to the graph
// snapshot it was given with; a new snapshot forgets them.
class SunburstView : public QWidget {
  Q_OBJECT

 public:
  using GraphRef = std::shared_ptr<const SpaceMapGraph>;
  struct Tooltip {
    QString title;
    QString detail;
  };

  explicit SunburstView(QWidget* parent = nullptr);

  void setDiameter(double diameter);
  double diameter() const { return diameter_; }
  // A new snapshot, with the window to show and the label's node; hover and
  // selection are forgotten. `animated`: the window eases from where it is.
  void setGraph(GraphRef graph, sunburst::SpaceWindow window, bool animated);
  const GraphRef& graph() const { return graph_; }
  void setWindow(sunburst::SpaceWindow window, bool animated);
  sunburst::SpaceWindow targetWindow() const { return to_; }
  // The window drawn now (between two while a zoom animates).
  sunburst::SpaceWindow shownWindow() const;
  bool isAnimating() const;
  // Indices into the current snapshot; out-of-range ones show nothing.
  void setSelected(std::optional<int64_t> index);
  void setLabelNode(std::optional<int64_t> index);
  void setSuggested(SunburstCanvas::SuggestedPaths suggested);
  // A still map: no hover, no clicks.
  void setInteractive(bool interactive);
  // A node shown as hovered while the pointer hovers none.
  void setPreviewHover(std::optional<int64_t> index);

  void setTooltip(std::function<Tooltip(int64_t)> tooltip) { tooltip_ = std::move(tooltip); }
  void setOnActivate(std::function<void(int64_t)> onActivate) { onActivate_ = std::move(onActivate); }
  void setOnCenter(std::function<void()> onCenter) { onCenter_ = std::move(onCenter); }

  std::optional<int64_t> hovered() const { return hovered_; }
  std::optional<QPointF> location() const { return location_; }
  // How many times the rings were drawn (not blitted).
  int ringPasses() const { return ringPasses_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // The name and size in the hole, for node `node` of `graph`, centred in a
  // square of side `diameter`.
  static void paintCenterLabel(QPainter& painter, const SpaceMapGraph& graph, int64_t node, double diameter,
                               const BMEnvironment& environment);
  // How the size line fits `width`: the scale of its type (1 at 22 and 12
  // points) and whether the word after the figure (the volume's "used")
  // takes a line of its own.
  struct CenterSizeFit {
    double scale = 1;
    bool wordOnItsOwnLine = false;
  };
  static CenterSizeFit fitCenterSize(const QString& size, const QString& word, double width);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool insideDisc(QPointF point) const;
  void hoverAt(std::optional<QPointF> point);
  QRectF overlayRect() const;
  const QImage& rings(const sunburst::SpaceWindow& window, const BMEnvironment& environment);
  void paintRings(QPainter& painter, const sunburst::SpaceWindow& window, const BMEnvironment& environment);
  void paintGlow(QPainter& painter, const sunburst::SpaceWindow& window, const BMEnvironment& environment);
  void paintHover(QPainter& painter, const sunburst::SpaceWindow& window, const BMEnvironment& environment);
  const QPixmap& lens(const BMEnvironment& environment);
  double glowOpacity(const BMEnvironment& environment) const;
  const SpaceMapGraph::Node* nodeAt(std::optional<int64_t> index) const;

  GraphRef graph_;
  double diameter_ = 600;
  sunburst::SpaceWindow from_, to_;
  double animationStart_ = -1;
  std::optional<int64_t> selected_;
  std::optional<int64_t> label_;
  std::optional<int64_t> preview_;
  SunburstCanvas::SuggestedPaths suggested_;
  bool interactive_ = true;
  std::function<Tooltip(int64_t)> tooltip_;
  std::function<void(int64_t)> onActivate_;
  std::function<void()> onCenter_;

  std::optional<QPointF> location_;
  std::optional<int64_t> hovered_;
  bool pressedInside_ = false;
  double pulseStart_ = -1;

  // The cached rings and what they were drawn for.
  QImage ringsImage_;
  struct RingsKey {
    const SpaceMapGraph* graph = nullptr;
    sunburst::SpaceWindow window;
    double diameter = 0;
    BMScheme scheme = BMScheme::light;
    double ratio = 1;
    int64_t suggestedRevision = 0;
    bool operator==(const RingsKey&) const = default;
  };
  std::optional<RingsKey> ringsKey_;
  int64_t suggestedRevision_ = 0;
  int ringPasses_ = 0;
  QPixmap lensPixmap_;
  std::optional<BMEnvironment> lensEnvironment_;
  QPointF lensOrigin_;
};

}  // namespace bm
