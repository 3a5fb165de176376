/*
 * Draws a push button whose style decides its measures, colours, shadow and press effect.
 * metrics() feeds the size hint, the outline and the painting, so a change there moves all three
 * together. A press or release sets the target of the scale value, and each paint asks for another
 * frame while that value still moves. The shadow belongs to a separate underlay that calls back
 * for the current outline and shades, so changes to the scale or the enabled state must update it
 * as well as the button.
 */
#include "kit/BMButton.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

BMButton::BMButton(const QString& title, Style style, QWidget* parent) : QAbstractButton(parent), style_(style) {
  setText(title);
  setAccessibleName(title);
  // Tab reaches the button but a click does not focus it, so clicking leaves no focus ring behind.
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // These are the styles for which shadows() returns layers; for the others shadow_ stays null,
  // hence the checks before each use.
  if (style == Style::filled || style == Style::bordered || style == Style::pill || style == Style::reclaim) {
    shadow_ = new BMShadowUnderlay(
        this, [this] { return surfacePath(); }, [this] { return shadows(); });
  }
  connect(this, &QAbstractButton::pressed, this, &BMButton::pressedChanged);
  connect(this, &QAbstractButton::released, this, &BMButton::pressedChanged);
}

void BMButton::setFontSize(double size) {
  fontSize_ = size;
  updateGeometry();
  update();
}

void BMButton::setFixedButtonHeight(std::optional<double> height) {
  fixedHeight_ = height;
  updateGeometry();
  update();
}

void BMButton::setGlyph(std::optional<BMButtonGlyph> glyph) {
  glyph_ = std::move(glyph);
  updateGeometry();
  update();
}

// Colour does not affect the size hint, so a repaint is enough, unlike the setters above that also
// call updateGeometry().
void BMButton::setTitleColor(std::optional<BMAdaptiveColor> color) {
  titleColor_ = color;
  update();
}

void BMButton::setFadesWhenDisabled(bool fades) {
  fadesWhenDisabled_ = fades;
  update();
}

// The values follow the order of the struct: font, top, bottom, leading and trailing padding,
// radius, monospaced digits. Capsule styles give radius 0 because their outline comes from the
// height instead.
BMButton::Metrics BMButton::metrics() const {
  switch (style_) {
    case Style::filled:
      return {BMType::system(fontSize_, QFont::DemiBold), 8, 8, 17, 17, 8, false};
    case Style::bordered:
      // With a fixed height the vertical padding no longer counts, so it is zero; the sides widen
      // from 12 to 16 and the radius grows from 8 to 10.
      if (fixedHeight_) return {BMType::system(fontSize_, QFont::Medium), 0, 0, 16, 16, 10, false};
      return {BMType::system(fontSize_, QFont::Medium), 6, 6, 12, 12, 8, false};
    case Style::pill:
      // The uneven sides put the label 3 points left of the middle.
      return {BMType::system(13.5, QFont::Medium), 0, 0, 12, 18, 0, false};
    case Style::neutral:
      return {BMType::system(fontSize_, QFont::DemiBold), 7, 7, 16, 16, 8, false};
    case Style::quiet:
      return {BMType::system(fontSize_, QFont::DemiBold), 0, 0, 0, 0, 0, false};
    case Style::reclaim:
      return {BMType::system(15, QFont::Bold), 0, 0, 22, 22, 10, true};
    case Style::plain:
      return {BMType::system(fontSize_, QFont::Medium), 0, 0, 0, 0, 0, false};
    case Style::destructive:
      return {BMType::system(fontSize_, QFont::DemiBold), 8, 8, 17, 17, 8, false};
    case Style::outlined:
      return {BMType::system(fontSize_), 0, 0, 10, 10, 0, false};
  }
  return {};
}

// Adds the padding to the label and rounds up, so a fractional width never cuts the title: a
// filled title 60.2 wide gives 60.2 + 34 = 94.2, so 95. The size policy is fixed, which makes this
// the size layouts use.
QSize BMButton::sizeHint() const {
  const Metrics m = metrics();
  double labelWidth = textLineWidth(text(), m.font, m.monospacedDigits);
  double labelHeight = textLineHeight(m.font);
  if (glyph_) {
    // The spacing counts only between a glyph and a title. paintEvent() computes the same width,
    // and the two must agree or the label no longer fits its box.
    labelWidth += glyph_->size.width() + (text().isEmpty() ? 0 : glyph_->spacing);
    labelHeight = std::max(labelHeight, glyph_->size.height());
  }
  double height = labelHeight + m.padTop + m.padBottom;
  // Set apart from the fixed height below, which this style ignores.
  if (style_ == Style::reclaim) height = 40;
  if ((style_ == Style::bordered || style_ == Style::pill || style_ == Style::outlined) && fixedHeight_)
    height = *fixedHeight_;
  return {static_cast<int>(std::ceil(labelWidth + m.padLeading + m.padTrailing)), static_cast<int>(std::ceil(height))};
}

// The fade for the disabled state. paintEvent() applies it to the whole drawing and shadows()
// multiplies it into each shade, so the surface and its shadow dim together.
double BMButton::opacity() const {
  if (isEnabled()) return 1;
  switch (style_) {
    case Style::filled:
    case Style::pill:
    case Style::reclaim:
      return 0.45;
    // A quiet button (a link, "Back to the list") dims like the bordered
    // ones beside it, so it never looks as if it would work when it cannot.
    // Neutral buttons have no disabled look of their own unless asked.
    case Style::bordered:
    case Style::destructive:
    case Style::outlined:
    case Style::quiet:
      return 0.4;
    // Neutral and plain buttons end up here.
    default:
      return fadesWhenDisabled_ ? 0.4 : 1;
  }
}

double BMButton::pressScale() const {
  return scale_.value();
}

void BMButton::pressedChanged() {
  // A hidden button or a snapshot takes the new scale without animation, so a snapshot does not
  // depend on when it was taken.
  const bool animated = isVisible() && !renderContext::of(this).snapshotMode;
  if (style_ == Style::pill) scale_.setTarget(isDown() ? 0.97 : 1.0, BMMotion::spring(), animated);
  if (style_ == Style::reclaim) scale_.setTarget(isDown() ? 0.97 : 1.0, BMMotion::spring(), animated);
  // Needed for all styles: those without a spring still change their colours, fill or opacity
  // while pressed.
  update();
  if (shadow_) shadow_->update();
}

QPainterPath BMButton::surfacePath() const {
  const QRectF box = rect();
  QPainterPath path = isCapsule() ? capsule(box) : continuousRoundedRect(box, metrics().radius);
  const double scale = pressScale();
  if (scale != 1) {
    QTransform transform;
    // Transforms apply in reverse of the order written: a point moves to the origin, is scaled,
    // then moves back. The shape thus shrinks about its centre: at 0.97 a box 100 wide runs from
    // 1.5 to 98.5.
    transform.translate(box.center().x(), box.center().y());
    transform.scale(scale, scale);
    transform.translate(-box.center().x(), -box.center().y());
    path = transform.map(path);
  }
  return path;
}

std::vector<BMShadow> BMButton::shadows() const {
  const BMEnvironment environment = renderContext::of(this);
  const double fade = opacity();
  // Multiplies the style's own alpha by the disabled fade: a disabled filled button's shadow goes
  // from 0.2 to 0.2 × 0.45 = 0.09.
  auto shade = [&](const BMAdaptiveColor& color, double alpha) {
    return withOpacity(color.in(environment), alpha * fade);
  };
  switch (style_) {
    case Style::filled:
      return {{shade(BMPalette::accent(), 0.2), 3, {0, 1}}};
    case Style::bordered:
      return {{shade(BMPalette::panelShadow(), 1), 1, {0, 1}}};
    case Style::pill:
      return {{shade(BMPalette::panelShadow(), 1), 1, {0, 1}}, {shade(BMPalette::panelShadow(), 1), 10, {0, 4}}};
    case Style::reclaim:
      return {{shade(BMPalette::accent(), 0.22), 8, {0, 3}}};
    default:
      return {};
  }
}

// The whole rectangle takes the click, corners outside the rounded shape included, and it does not
// shrink with the press scale, so a press near the edge is not lost as the surface contracts.
bool BMButton::hitButton(const QPoint& position) const {
  return rect().contains(position);
}

void BMButton::changeEvent(QEvent* event) {
  // The fade depends on the enabled state, so the shadow has to be redrawn too.
  if (event->type() == QEvent::EnabledChange) {
    update();
    if (shadow_) shadow_->update();
  }
  QAbstractButton::changeEvent(event);
}

void BMButton::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  const Metrics m = metrics();
  const bool down = isDown();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(opacity());

  const double scale = pressScale();
  if (scale != 1) {
    painter.translate(rect().center());
    painter.scale(scale, scale);
    painter.translate(-QRectF(rect()).center());
  }
  // The spring advances by repainting: each paint requests the next until the value settles, and
  // the shadow must follow every step.
  if (scale_.isMoving()) {
    BMFrameClock::shared().requestFrame(this);
    if (shadow_) shadow_->update();
  }

  const QRectF box = rect();
  // Styles that set no title colour in the switch keep this ink.
  QColor titleColor = BMPalette::ink().in(environment);
  switch (style_) {
    case Style::filled: {
      const QColor fill = shiftedBrightness(BMPalette::accent().in(environment), down ? -0.05 : 0);
      painter.fillPath(continuousRoundedRect(box, 8), fill);
      titleColor = BMPalette::onAccent().in(environment);
      break;
    }
    case Style::bordered: {
      painter.fillPath(continuousRoundedRect(box, m.radius), BMPalette::panelFill().in(environment));
      strokeInside(painter, box, m.radius, BMPalette::lineNineTenths(down ? 0.2 : 0.13).in(environment));
      break;
    }
    case Style::pill: {
      const QPainterPath shape = capsule(box);
      painter.fillPath(shape, BMPalette::card().in(environment));
      painter.fillPath(shape, BMPalette::panelFill().in(environment));
      const double radius = box.height() / 2;
      strokeInside(painter, box, radius, BMPalette::lineNineTenths(down ? 0.22 : 0.12).in(environment));
      break;
    }
    case Style::neutral: {
      const QColor fill = shiftedBrightness(BMPalette::canvas().in(environment), down ? -0.03 : 0);
      painter.fillPath(continuousRoundedRect(box, 8), fill);
      strokeInside(painter, box, 8, BMPalette::contrastLine(0.18, 0.15).in(environment));
      break;
    }
    case Style::quiet:
      titleColor = BMPalette::accent().in(environment);
      // setOpacity() replaces the value set at the top rather than multiplying it.
      if (down) painter.setOpacity(0.6);
      break;
    case Style::reclaim: {
      const QColor accent = BMPalette::accent().in(environment);
      QLinearGradient gradient(box.topLeft(), box.bottomLeft());
      gradient.setColorAt(0, shiftedBrightness(blendedTowardWhite(accent, 0.08), down ? -0.05 : 0));
      gradient.setColorAt(1, shiftedBrightness(accent, down ? -0.05 : 0));
      painter.fillPath(continuousRoundedRect(box, 10), gradient);
      strokeInside(painter, box, 10, rgbColor(0xFFFFFF, 0.14));
      titleColor = BMPalette::onAccent().in(environment);
      break;
    }
    case Style::plain:
      break;
    case Style::outlined:
      // Only a pressed button gets a fill; at rest the outline stands alone.
      if (down) painter.fillPath(capsule(box), BMPalette::ink().opacity(0.06).in(environment));
      strokeInside(painter, box, box.height() / 2, BMPalette::ink().opacity(0.16).in(environment));
      break;
    case Style::destructive: {
      const QColor caution = BMPalette::caution().in(environment);
      painter.fillPath(continuousRoundedRect(box, m.radius), withOpacity(caution, down ? 0.16 : 0.08));
      strokeInside(painter, box, m.radius, withOpacity(caution, 0.45));
      titleColor = caution;
      break;
    }
  }
  // Applied after the switch, so a colour set by the caller wins over that of any style.
  if (titleColor_) titleColor = titleColor_->in(environment);

  // The label: glyph and title, centred in the padded box.
  const double titleWidth = textLineWidth(text(), m.font, m.monospacedDigits);
  const double titleHeight = textLineHeight(m.font);
  const double glyphWidth = glyph_ ? glyph_->size.width() + (text().isEmpty() ? 0 : glyph_->spacing) : 0;
  const QRectF content = box.adjusted(m.padLeading, m.padTop, -m.padTrailing, -m.padBottom);
  // For a pill 100 wide with a title of 40 and no glyph, the content runs from 12 to 82 and the
  // title starts at 12 + (70 - 40) / 2 = 27. A label wider than the content spills over equally on
  // both sides.
  double x = content.left() + (content.width() - glyphWidth - titleWidth) / 2;
  if (glyph_) {
    const QRectF glyphBox(x, content.center().y() - glyph_->size.height() / 2, glyph_->size.width(),
                          glyph_->size.height());
    // The glyph reports whether it is still moving, which keeps frames coming for as long as its
    // animation lasts.
    if (glyph_->paint(painter, glyphBox, environment, isEnabled())) BMFrameClock::shared().requestFrame(this);
    x += glyphWidth;
  }
  if (!text().isEmpty())
    drawTextLine(painter, QPointF(x, content.center().y() - titleHeight / 2), text(), m.font, titleColor,
                 m.monospacedDigits);

  if (hasFocus()) {
    // The ring stays at full strength even when the label was dimmed above.
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    if (style_ == Style::filled || style_ == Style::reclaim) {
      // An accent ring would vanish on the accent fill: a light one inside it.
      painter.setPen(QPen(withOpacity(BMPalette::onAccent().in(environment), 0.9), 2));
      // The radius shrinks by the inset of 3 to stay parallel to the fill's corners: 10 becomes 7,
      // and 8 becomes 5.
      painter.drawPath(continuousRoundedRect(box.adjusted(3, 3, -3, -3), style_ == Style::reclaim ? 7 : 5));
    } else {
      painter.setPen(QPen(withOpacity(BMPalette::accent().in(environment), 0.6), 2));
      // Half of the 2 point pen falls outside its path, so an inset of 1 keeps the ring within the
      // widget, where it is not clipped.
      painter.drawPath(isCapsule() ? capsule(box.adjusted(1, 1, -1, -1))
                                   : continuousRoundedRect(box.adjusted(1, 1, -1, -1), m.radius));
    }
  }
}

}  // namespace bm
