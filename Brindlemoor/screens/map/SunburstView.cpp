/*
 * Shows a graph as rings and lets the pointer explore it. Setters store node indices and a pair of
 * windows to ease between; paintEvent takes the window shown at that moment and paints rings,
 * glow, centre label and hover overlay on top of one another. At rest the rings come from a cached
 * image, during a zoom they are painted directly. Pointer handlers look nodes up through the same
 * shown window, so a hit matches what is on screen.
 */
#include "screens/map/SunburstView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <cmath>

#include "base/ByteFormat.h"
#include "kit/BMFrameClock.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/Easing.h"
#include "scan/SpaceMapGraph.h"
#include "screens/map/SpaceMapShared.h"

namespace bm {
namespace {

using sunburst::SpaceWindow;

constexpr double zoomSeconds = 0.55;
constexpr double pulseSeconds = 1.2;  // one way; the glow swings back and forth
constexpr double lensDiameter = 96;
constexpr double lensMargin = 40;  // room for the lens's shadow

// A stroke of `width` along `shape`, as a fillable outline.
QPainterPath strokeOf(const QPainterPath& shape, double width) {
  // The stroke is centred on the path, so half its width lies outside the shape.
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(Qt::FlatCap);
  stroker.setJoinStyle(Qt::MiterJoin);
  return stroker.createStroke(shape);
}

}  // namespace

SunburstView::SunburstView(QWidget* parent) : QWidget(parent) {
  // Without tracking, move events would arrive only while a button is held.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  setFixedSize(sizeHint());
}

QSize SunburstView::sizeHint() const {
  const int side = static_cast<int>(std::ceil(diameter_));
  return {side, side};
}

void SunburstView::setDiameter(double diameter) {
  if (diameter == diameter_) return;
  // The cached rings need no reset here, since the diameter is part of their key.
  diameter_ = diameter;
  setFixedSize(sizeHint());
  update();
}

void SunburstView::setGraph(GraphRef graph, SpaceWindow window, bool animated) {
  // Read before anything is replaced, so the new graph can ease over from exactly what was on
  // screen.
  const SpaceWindow shown = shownWindow();
  // The first rings show where they are; only a later graph eases over.
  const bool first = !graph_;
  graph_ = std::move(graph);
  // Indices of the old snapshot mean nothing in this one.
  selected_.reset();
  label_.reset();
  preview_.reset();
  hovered_.reset();
  location_.reset();
  // The key identifies the graph by its address, and a new graph may be allocated where the old
  // one was; without the reset the old image could pass as current.
  ringsKey_.reset();
  // With both ends set to the shown window, setWindow starts from it whether or not a zoom was
  // running.
  from_ = shown;
  to_ = shown;
  setWindow(window, animated && !first);
  // setWindow returns early when the window is unchanged, but the new graph has to be painted all
  // the same.
  update();
}

void SunburstView::setWindow(SpaceWindow window, bool animated) {
  // While a zoom runs, even a call with the same target goes on, so that `animated` false can cut
  // the zoom short.
  if (window == to_ && !isAnimating()) return;
  const BMEnvironment environment = renderContext::of(this);
  // shownWindow reads from_ and to_, so it has to run before to_ changes. A zoom interrupted
  // halfway goes on from where it is seen, without a jump.
  from_ = shownWindow();
  to_ = window;
  const bool moves = animated && !environment.reduceMotion && !environment.snapshotMode && from_ != to_;
  // A start of -1 means no zoom; isAnimating tests for it.
  animationStart_ = moves ? BMFrameClock::shared().now() : -1;
  if (!moves) from_ = to_;
  update();
}

bool SunburstView::isAnimating() const {
  // Nothing ends a zoom explicitly: once zoomSeconds have passed this turns false and shownWindow
  // settles on to_.
  return animationStart_ >= 0 && BMFrameClock::shared().now() - animationStart_ < zoomSeconds;
}

SpaceWindow SunburstView::shownWindow() const {
  if (!isAnimating()) return to_;
  // Halfway in time, 0.275 of 0.55 seconds, t is 0.5; the curve then eases it.
  const double t = (BMFrameClock::shared().now() - animationStart_) / zoomSeconds;
  return sunburst::interpolate(from_, to_, easeInOutCurve(t));
}

void SunburstView::setSelected(std::optional<int64_t> index) {
  if (selected_ == index) return;
  selected_ = index;
  // A new selection starts its glow from the beginning of the swing, not wherever the previous one
  // had got to.
  pulseStart_ = BMFrameClock::shared().now();
  update();
}

void SunburstView::setLabelNode(std::optional<int64_t> index) {
  if (label_ == index) return;
  label_ = index;
  update();
}

void SunburstView::setSuggested(SunburstCanvas::SuggestedPaths suggested) {
  if (suggested_ == suggested) return;
  suggested_ = std::move(suggested);
  // The number stands for the whole set in the rings' key, so a cache check need not compare
  // paths. An equal set returns above and keeps the image.
  ++suggestedRevision_;
  update();
}

void SunburstView::setInteractive(bool interactive) {
  interactive_ = interactive;
  setMouseTracking(interactive);
  // Comes after the flag is cleared and drops the hovered node and pointer position, so no lens is
  // left at the pointer.
  if (!interactive) hoverAt(std::nullopt);
}

void SunburstView::setPreviewHover(std::optional<int64_t> index) {
  if (preview_ == index) return;
  preview_ = index;
  update();
}

const SpaceMapGraph::Node* SunburstView::nodeAt(std::optional<int64_t> index) const {
  // Gives null for no graph, no index or one out of range, so callers can pass stored indices
  // unchecked. The negative test has to come before the cast to an unsigned size.
  if (!graph_ || !index || *index < 0 || static_cast<size_t>(*index) >= graph_->nodes.size()) return nullptr;
  return &graph_->nodes[static_cast<size_t>(*index)];
}

// --- Pointer -------------------------------------------------------------------

bool SunburstView::insideDisc(QPointF point) const {
  // The widget is square, but only its inscribed circle counts. At diameter 600 the point (300, 0)
  // lies just on the edge and is inside; (10, 10) is not.
  const double r = diameter_ / 2;
  const double dx = point.x() - r, dy = point.y() - r;
  return dx * dx + dy * dy <= r * r;
}

void SunburstView::hoverAt(std::optional<QPointF> point) {
  // Taken before the state changes: the area of the old overlay must be repainted too, or it would
  // stay on screen when the pointer leaves.
  const QRectF before = overlayRect();
  if (!point || !interactive_ || !graph_) {
    if (!location_ && !hovered_) return;
    location_.reset();
    hovered_.reset();
  } else {
    // The position is kept even over the hole or an empty spot; only hovered_ depends on a node
    // being there.
    location_ = *point;
    const sunburst::SunburstHit hit = sunburst::hitTest(*graph_, *point, shownWindow(), diameter_);
    if (hit.kind == sunburst::SunburstHit::Kind::node) {
      hovered_ = hit.index;
    } else {
      hovered_.reset();
    }
  }
  // Only what follows the pointer is painted again.
  update(before.united(overlayRect()).toAlignedRect());
}

void SunburstView::mouseMoveEvent(QMouseEvent* event) {
  if (!interactive_) return event->ignore();
  const QPointF point = event->position();
  // A point in the square's corners counts as having left the rings.
  hoverAt(insideDisc(point) ? std::optional(point) : std::nullopt);
}

void SunburstView::leaveEvent(QEvent* event) {
  hoverAt(std::nullopt);
  QWidget::leaveEvent(event);
}

void SunburstView::mousePressEvent(QMouseEvent* event) {
  // A click needs a left press and a left release, both inside the disc. The press only sets this
  // flag; the node is looked up on release.
  pressedInside_ = interactive_ && event->button() == Qt::LeftButton && insideDisc(event->position());
  if (!pressedInside_) event->ignore();
}

void SunburstView::mouseReleaseEvent(QMouseEvent* event) {
  const bool wasInside = pressedInside_;
  // Cleared before the checks, so any release ends the click, even one that is ignored.
  pressedInside_ = false;
  if (!wasInside || !graph_ || event->button() != Qt::LeftButton || !insideDisc(event->position())) {
    event->ignore();
    return;
  }
  const sunburst::SunburstHit hit = sunburst::hitTest(*graph_, event->position(), shownWindow(), diameter_);
  if (hit.kind == sunburst::SunburstHit::Kind::node && onActivate_) {
    // Nothing of the view is used after the callback, which may therefore change its graph or
    // window.
    onActivate_(hit.index);
  } else if (hit.kind == sunburst::SunburstHit::Kind::center && onCenter_) {
    onCenter_();
  }
}

void SunburstView::changeEvent(QEvent* event) {
  // The key records the colour scheme but not the colours themselves, so a palette or style change
  // has to drop the image.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) ringsKey_.reset();
  QWidget::changeEvent(event);
}

void SunburstView::showEvent(QShowEvent* event) {
  pulseStart_ = BMFrameClock::shared().now();
  QWidget::showEvent(event);
}

// --- Painting ------------------------------------------------------------------

void SunburstView::paintRings(QPainter& painter, const SpaceWindow& window, const BMEnvironment& environment) {
  if (!graph_) return;
  // Counts direct passes here and cache misses in rings, so it tells how often the rings were
  // really drawn.
  ++ringPasses_;
  SunburstCanvas::paint(painter, *graph_, window, diameter_, suggested_, environment);
}

const QImage& SunburstView::rings(const SpaceWindow& window, const BMEnvironment& environment) {
  const double ratio = devicePixelRatioF();
  // An input that changes the rings has to be in this key or reset it, else an old image is shown.
  // The graph is dereferenced on a miss, so callers check for one first.
  const RingsKey key{graph_.get(), window, diameter_, environment.scheme, ratio, suggestedRevision_};
  if (ringsKey_ == key) return ringsImage_;
  ++ringPasses_;
  ringsImage_ = SunburstCanvas::render(*graph_, window, diameter_, ratio, suggested_, environment);
  ringsKey_ = key;
  return ringsImage_;
}

double SunburstView::glowOpacity(const BMEnvironment& environment) const {
  // A still glow uses one fixed strength within the range of the pulse.
  if (environment.reduceMotion || environment.snapshotMode) return 0.8;
  const double elapsed = std::max(0.0, BMFrameClock::shared().now() - pulseStart_);
  // The phase runs from 0 to 2 and its second half is mirrored. After 1.8 seconds it is 1.5, so
  // the curve gets 0.5 on the way back; a full swing takes 2.4 seconds.
  const double phase = std::fmod(elapsed, 2 * pulseSeconds) / pulseSeconds;  // 0...2
  const double t = easeInOutCurve(phase <= 1 ? phase : 2 - phase);
  return 0.55 + 0.45 * t;
}

void SunburstView::paintGlow(QPainter& painter, const SpaceWindow& window, const BMEnvironment& environment) {
  const SpaceMapGraph::Node* picked = nodeAt(selected_);
  if (!picked) return;
  const QPainterPath shape = sunburst::segmentPath(picked->x0, picked->x1, picked->depth, window, diameter_);
  // The selected node may be outside the window, or too thin in it, and then has no outline to
  // light up.
  if (shape.isEmpty()) return;
  const double s = diameter_ / sunburst::designDiameter;
  const QColor accent = BMPalette::accent().in(environment);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shape, withOpacity(accent, 0.95));
  // Only the shadow pulses: the opacity is set after the fill and put back to 1 before the
  // highlight line, which stay steady.
  painter.setOpacity(glowOpacity(environment));
  paintShadows(painter, strokeOf(shape, 6 * s), {BMShadow{accent, 6 * s, {}}});
  painter.setOpacity(1);
  painter.strokePath(shape,
                     QPen(BMPalette::highlight().in(environment), 2 * s, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter.restore();
}

const QPixmap& SunburstView::lens(const BMEnvironment& environment) {
  // The lens is costly to paint and looks the same at every position, so it is kept until the
  // environment changes.
  if (lensEnvironment_ == environment && !lensPixmap_.isNull()) return lensPixmap_;
  const double ratio = devicePixelRatioF();
  const double side = lensDiameter + 2 * lensMargin;
  // The pixmap is sized in device pixels: 96 plus two margins of 40 is 176, or 352 at a ratio of
  // 2. With the ratio set on it, the drawing below keeps to logical units.
  lensPixmap_ = QPixmap(static_cast<int>(std::ceil(side * ratio)), static_cast<int>(std::ceil(side * ratio)));
  lensPixmap_.setDevicePixelRatio(ratio);
  lensPixmap_.fill(Qt::transparent);
  // Added to a point, this offset puts the middle of the pixmap on that point.
  lensOrigin_ = QPointF(-side / 2, -side / 2);
  QPainter painter(&lensPixmap_);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(lensMargin, lensMargin, lensDiameter, lensDiameter);
  QPainterPath circle;
  circle.addEllipse(box);
  paintShadows(painter, circle, {BMShadow{withOpacity(BMPalette::storageHome().in(environment), 0.3), 15, {0, 12}}});
  // Body: a flat fill where glass would be wrong or cannot be shown.
  if (environment.reduceTransparency) {
    painter.fillPath(circle, rgbColor(0xFFFFFF, 0.06));
  } else if (environment.snapshotMode) {
    painter.fillPath(circle, rgbColor(0xFFFFFF, 0.14));
  } else {
    BMGlassSurface::paint(painter, circle, box, std::nullopt, false, environment);
  }
  // The clip cuts the outer half off the wide strokes that follow: of the 10 wide pen, 5 remain
  // inside the circle.
  painter.setClipPath(circle);
  {
    // Rim, a highlight at the top and a sky glow at the bottom.
    QLinearGradient top(box.topLeft(), QPointF(box.left(), box.center().y()));
    top.setColorAt(0, rgbColor(0xFFFFFF, 0.35));
    top.setColorAt(1, rgbColor(0xFFFFFF, 0));
    painter.setOpacity(0.8);
    painter.strokePath(QPainterPath(circle), QPen(QBrush(top), 10));
    QLinearGradient bottom(QPointF(box.left(), box.center().y()), box.bottomLeft());
    bottom.setColorAt(0, QColor(0, 0, 0, 0));
    bottom.setColorAt(1, withOpacity(BMPalette::info().in(environment), 0.25));
    painter.strokePath(QPainterPath(circle), QPen(QBrush(bottom), 18));
    painter.setOpacity(1);
  }
  painter.setClipping(false);
  QPainterPath rim;
  // The inset is half the 1.5 wide pen, so the rim's outer side meets the circle's edge.
  rim.addEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
  painter.strokePath(rim, QPen(rgbColor(0xFFFFFF, 0.55), 1.5));
  lensEnvironment_ = environment;
  return lensPixmap_;
}

QRectF SunburstView::overlayRect() const {
  // The lens with its shadow and the card beside it.
  if (!location_ && !preview_) return {};
  // The card's width depends on its text and it can sit on either side, so the whole widget stands
  // for the overlay.
  return rect();
}

void SunburstView::paintHover(QPainter& painter, const SpaceWindow& window, const BMEnvironment& environment) {
  // A node under the pointer wins over the preview set from outside.
  const std::optional<int64_t> shown = hovered_ ? hovered_ : preview_;
  const SpaceMapGraph::Node* picked = nodeAt(shown);
  if (!picked) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath outline = sunburst::segmentPath(picked->x0, picked->x1, picked->depth, window, diameter_);
  painter.strokePath(outline, QPen(rgbColor(0xFFFFFF, 0.55), 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));

  // The lens follows the pointer when there is one; a preview alone puts it in the middle of its
  // segment. A preview that is not visible has no such point and gets no lens.
  std::optional<QPointF> point = location_;
  if (!point) point = sunburst::previewAnchor(*graph_, *shown, window, diameter_);
  if (!point) {
    painter.restore();
    return;
  }
  const QPixmap& lensImage = lens(environment);
  painter.drawPixmap(*point + lensOrigin_, lensImage);

  // Without a tooltip callback the card shows the node's name and an empty detail line.
  const Tooltip text = tooltip_ ? tooltip_(*shown) : Tooltip{spaceMap::qs(picked->name), {}};
  const QFont titleFont = BMType::system(13, QFont::DemiBold);
  const QFont detailFont = BMType::system(12);
  const double width = std::max(textLineWidth(text.title, titleFont), textLineWidth(text.detail, detailFont, true));
  const double height = textLineHeight(titleFont) + 2 + textLineHeight(detailFont);
  // The extra 24 and 18 are padding of 12 at each side and 9 above and below, matching the text
  // offsets further down.
  QSizeF card(width + 24, height + 18);
  // Beside the point on the side away from the centre, so the card does not
  // cover the centre's name and figure, unless that side has no room.
  const double before = point->x() - 54 - card.width();
  // 54 clears the lens's radius of 48 by 6. At diameter 600 with a card 200 wide, a point at x =
  // 280 puts the card at 26; at x = 200 the left side would start at -54, so it goes right, to
  // 254. At x = 500 the right side would end at 754, so it goes left, to 246.
  const double after = point->x() + 54;
  const bool leftOfCentre = point->x() < diameter_ / 2;
  const double left = leftOfCentre ? (before >= 0 ? before : after)
                                   : (after + card.width() <= diameter_ ? after : std::max(0.0, before));
  const QRectF box(QPointF(left, point->y() - 12), card);
  const QPainterPath surface = continuousRoundedRect(box, 12);
  paintShadows(painter, surface, {BMShadow{withOpacity(BMPalette::storageHome().in(environment), 0.18), 15, {0, 10}}});
  painter.fillPath(surface, withOpacity(BMPalette::elevated().in(environment), 0.94));
  strokeInside(painter, box, 12, BMPalette::hairlineStrong().in(environment), 1);
  const double titleHeight =
      drawTextLine(painter, box.topLeft() + QPointF(12, 9), text.title, titleFont, BMPalette::ink().in(environment));
  drawTextLine(painter, box.topLeft() + QPointF(12, 9 + titleHeight + 2), text.detail, detailFont,
               withOpacity(BMPalette::ink().in(environment), 0.7), true);
  painter.restore();
}

namespace {

QFont centerSizeFont(double scale) {
  return BMType::system(22 * scale, QFont::DemiBold);
}

QFont centerWordFont(double scale) {
  return BMType::system(12 * scale);
}

}  // namespace

SunburstView::CenterSizeFit SunburstView::fitCenterSize(const QString& size, const QString& word, double width) {
  const auto sizeWidth = [&](double scale) { return textLineWidth(size, centerSizeFont(scale), true); };
  const auto wordWidth = [&](double scale) {
    return word.isEmpty() ? 0.0 : textLineWidth(word, centerWordFont(scale));
  };
  // In steps of 2.5 %: one line, shrunk to no less than 0.7 of its size.
  const auto scaleAt = [](int step) { return 1 - step / 40.0; };
  // Figure and word shrink together, and the first scale that fits wins; step 12 is 1 - 12 / 40 =
  // 0.7.
  for (int step = 0; step <= 12; ++step)
    if (sizeWidth(scaleAt(step)) + wordWidth(scaleAt(step)) <= width) return {scaleAt(step), false};
  // Else the word goes under the figure, and the figure shrinks further
  // when it alone is still too wide: it is never cut.
  const bool ownLine = !word.isEmpty();
  const QString alone = word.trimmed();
  // The steps start again at full size, because the figure now has the line to itself and may fit
  // larger than before. They end at step 32, a scale of 0.2.
  int step = 0;
  while (step < 32 &&
         (sizeWidth(scaleAt(step)) > width || (ownLine && textLineWidth(alone, centerWordFont(scaleAt(step))) > width)))
    ++step;
  return {scaleAt(step), ownLine};
}

void SunburstView::paintCenterLabel(QPainter& painter, const SpaceMapGraph& graph, int64_t index, double diameter,
                                    const BMEnvironment& environment) {
  if (index < 0 || static_cast<size_t>(index) >= graph.nodes.size()) return;
  const SpaceMapGraph::Node& node = graph.nodes[static_cast<size_t>(index)];
  // 156 is the diameter of the hole at the design size, twice holeRadius; the text gets 86 % of
  // it, about 134 at diameter 600.
  const double width = diameter / sunburst::designDiameter * 156 * 0.86;
  const QColor ink = BMPalette::ink().in(environment);
  const QFont nameFont = BMType::system(13);
  const QString name = QFontMetricsF(nameFont).elidedText(spaceMap::qs(node.name), Qt::ElideMiddle, width);
  const QString size = QString::fromStdString(formatByteCount(node.bytes));
  // The leading space is the gap between figure and word on a shared line; it is trimmed when the
  // word stands alone, so that it centres properly.
  const QString word = node.kind == SpaceMapGraph::Kind::volume ? tr(" used") : QString();
  const CenterSizeFit fit = fitCenterSize(size, word, width);
  const QFont sizeFont = centerSizeFont(fit.scale);
  const QFont wordFont = centerWordFont(fit.scale);
  const QString wordShown = fit.wordOnItsOwnLine ? word.trimmed() : word;
  const double sizeWidth = textLineWidth(size, sizeFont, true);
  const double wordWidth = wordShown.isEmpty() ? 0 : textLineWidth(wordShown, wordFont);
  const double nameHeight = textLineHeight(nameFont);
  const double sizeHeight = textLineHeight(sizeFont);
  const double wordLine = fit.wordOnItsOwnLine ? 1 + textLineHeight(wordFont) : 0;
  // The height of all the lines with their 1 pixel gaps is summed first, so the block as a whole
  // is centred in the hole.
  const double top = diameter / 2 - (nameHeight + 1 + sizeHeight + wordLine) / 2;
  painter.save();
  painter.setClipRect(QRectF(diameter / 2 - width / 2, 0, width, diameter));
  drawTextLine(painter, QPointF(diameter / 2 - textLineWidth(name, nameFont) / 2, top), name, nameFont,
               withOpacity(ink, 0.66));
  // On a shared line figure and word are centred as a pair, otherwise each on its own.
  const double sizeLeft = diameter / 2 - (fit.wordOnItsOwnLine ? sizeWidth : sizeWidth + wordWidth) / 2;
  const double sizeTop = top + nameHeight + 1;
  drawTextLine(painter, QPointF(sizeLeft, sizeTop), size, sizeFont, ink, true);
  if (fit.wordOnItsOwnLine) {
    drawTextLine(painter, QPointF(diameter / 2 - wordWidth / 2, sizeTop + sizeHeight + 1), wordShown, wordFont,
                 withOpacity(ink, 0.66));
  } else if (!wordShown.isEmpty()) {
    // The word sits on the size's baseline.
    const double baseline = sizeTop + QFontMetricsF(sizeFont).ascent();
    drawTextLine(painter, QPointF(sizeLeft + sizeWidth, baseline - QFontMetricsF(wordFont).ascent()), wordShown,
                 wordFont, withOpacity(ink, 0.66));
  }
  painter.restore();
}

void SunburstView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const BMEnvironment environment = renderContext::of(this);
  // Read once and passed to the rings, glow and hover, so the layers of one pass agree even if the
  // clock moves on.
  const SpaceWindow window = shownWindow();
  const bool animating = isAnimating();
  painter.setClipRegion(event->region());
  if (animating) {
    // During a zoom the window differs from frame to frame, so a cached image would hardly be used
    // twice.
    paintRings(painter, window, environment);
  } else if (graph_) {
    painter.drawImage(QPointF(0, 0), rings(window, environment));
  }
  if (graph_) {
    if (const SpaceMapGraph::Node* picked = nodeAt(selected_)) {
      paintGlow(painter, window, environment);
      (void)picked;
    }
    if (label_) paintCenterLabel(painter, *graph_, *label_, diameter_, environment);
    // Painted last, so that the lens and card lie above the glow and the centre label.
    paintHover(painter, window, environment);
  }
  const bool pulses = nodeAt(selected_) && !environment.reduceMotion && !environment.snapshotMode;
  // The last pass of a zoom also requests a frame, and that one paints the rings at rest. With no
  // zoom and no pulse no frame is requested, and the view stays idle until the next update.
  if (animating || pulses) BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
