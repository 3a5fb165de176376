/*
 * Draws and measures the Apps screen's own buttons and chips, and picks which of several widgets
 * fits a given width. Buttons and chips have a fixed size policy and take their size from
 * measuring their text, so a change of title has to reach the layout as well as the painter. The
 * painting code looks colours up from the widget's environment at paint time and stores none. The
 * fitting container compares size hints when it is resized; a variant whose content changes
 * without a resize needs a call to refit.
 */
#include "screens/apps/AppsControls.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

// --- AppsButton -------------------------------------------------------------

AppsButton::AppsButton(const QString& title, Look look, QWidget* parent) : QAbstractButton(parent), look_(look) {
  setText(title);
  setAccessibleName(title);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Outline and shadow are handed over as functions, so they read the size, look and enabled state
  // when called, not those of construction. A disabled lilac button's glow drops from 0.22 to
  // 0.11, in step with the half opacity in paintEvent.
  shadow_ = new BMShadowUnderlay(
      this, [this] { return continuousRoundedRect(rect(), 10); },
      [this]() -> std::vector<BMShadow> {
        const BMEnvironment environment = renderContext::of(this);
        const double fade = isEnabled() ? 1 : 0.5;
        if (look_ == Look::lilac) return {{withOpacity(BMPalette::accent().in(environment), 0.22 * fade), 8, {0, 3}}};
        return {{withOpacity(BMPalette::panelShadow().in(environment), fade), 1, {0, 1}}};
      });
  connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
  connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

// The early return makes repeated calls with the same title cheap. With a fixed size policy the
// layout would keep the old width unless updateGeometry told it that the hint changed.
void AppsButton::setTitle(const QString& title) {
  if (title == text()) return;
  setText(title);
  setAccessibleName(title);
  updateGeometry();
  update();
}

QFont AppsButton::labelFont() const {
  return look_ == Look::lilac ? BMType::system(14, QFont::DemiBold) : BMType::system(14, QFont::Medium);
}

double AppsButton::padding() const {
  return look_ == Look::lilac ? 20 : 18;
}

// Rounds up so the label keeps its padding: a lilac label 100.3 wide gives 140.3 and so 141, while
// a glass one gives 136.3 and so 137.
QSize AppsButton::sizeHint() const {
  const double width = textLineWidth(text(), labelFont(), look_ == Look::lilac) + 2 * padding();
  return {static_cast<int>(std::ceil(width)), 40};
}

// The shadow is drawn by a separate object, so it needs its own update when the enabled state
// changes its fade.
void AppsButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    update();
    shadow_->update();
  }
  QAbstractButton::changeEvent(event);
}

void AppsButton::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(isEnabled() ? 1 : 0.5);
  const QRectF box = rect();
  const bool down = isDown();
  QColor ink;
  if (look_ == Look::lilac) {
    const QColor lilac = BMPalette::accent().in(environment);
    const double shade = down ? -0.05 : 0;
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, shiftedBrightness(blendedTowardWhite(lilac, 0.08), shade));
    gradient.setColorAt(1, shiftedBrightness(lilac, shade));
    painter.fillPath(continuousRoundedRect(box, 10), gradient);
    strokeInside(painter, box, 10, rgbColor(0xFFFFFF, 0.14));
    ink = BMPalette::onAccent().in(environment);
  } else {
    painter.fillPath(continuousRoundedRect(box, 10), BMPalette::panelFill().in(environment));
    strokeInside(painter, box, 10, BMPalette::lineNineTenths(down ? 0.20 : 0.13).in(environment));
    ink = BMPalette::ink().in(environment);
  }
  const QFont font = labelFont();
  // The digit setting must match the one in sizeHint, or the label would be measured differently
  // here and sit off centre.
  const bool digits = look_ == Look::lilac;
  const double width = textLineWidth(text(), font, digits);
  const double height = textLineHeight(font);
  drawTextLine(painter, QPointF((box.width() - width) / 2, (box.height() - height) / 2), text(), font, ink, digits);
  // The ring returns to full opacity and lies 1 inside the edge, so its 2 wide stroke covers 0 to
  // 2 and is not cut off by the widget's bounds.
  if (hasFocus()) {
    painter.setOpacity(1);
    painter.setPen(QPen(withOpacity(BMPalette::accent().in(environment), 0.6), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(box.adjusted(1, 1, -1, -1), 10));
  }
}

// --- AppsFilterChip ---------------------------------------------------------

AppsFilterChip::AppsFilterChip(const QString& title, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
  setText(title);
  setAccessibleName(title);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

// Does nothing when nothing changed. Selection and attention affect just the colours, so the
// layout is asked again only for a new title.
void AppsFilterChip::setState(const QString& title, bool selected, bool attention) {
  if (title == text() && selected == selected_ && attention == attention_) return;
  const bool resized = title != text();
  setText(title);
  setAccessibleName(title);
  setAccessibleDescription(selected ? tr("selected") : QString());
  selected_ = selected;
  attention_ = attention;
  if (resized) updateGeometry();
  update();
}

// The 22 is twice the left inset of 11 at which paintEvent starts the text; change both together.
// Text 40.2 wide gives 62.2 and so 63.
QSize AppsFilterChip::sizeHint() const {
  return {static_cast<int>(std::ceil(textLineWidth(text(), BMType::system(12), true) + 22)), 28};
}

void AppsFilterChip::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  BMAdaptiveColor ink = BMPalette::inkAt(0.8), fill = BMAdaptiveColor::fixed(0, 0),
                  border = BMPalette::lineEightTenths(0.12);
  // Only the chosen chip is filled; one that asks for attention keeps the
  // outline of the others and says it in its ink, so two never both look chosen.
  if (selected_) {
    ink = BMPalette::onAccent();
    fill = BMPalette::accent();
    border = BMAdaptiveColor::fixed(0, 0);
  } else if (attention_) {
    ink = BMPalette::appsAccentStrong();
    border = BMPalette::accentTint(0.35);
  }
  painter.fillPath(capsule(box), fill.in(environment));
  strokeInside(painter, box, box.height() / 2, border.in(environment));
  const QFont font = BMType::system(12);
  const double height = textLineHeight(font);
  drawTextLine(painter, QPointF(11, (box.height() - height) / 2), text(), font, ink.in(environment), true);
  if (hasFocus()) {
    // An accent ring would vanish against the accent fill of a selected chip, so that one gets the
    // contrasting colour and a deeper inset: 2.5 with a stroke of 2 covers 1.5 to 3.5, leaving
    // fill visible outside it.
    const BMAdaptiveColor ring = selected_ ? BMPalette::onAccent() : BMPalette::accent();
    painter.setPen(QPen(withOpacity(ring.in(environment), selected_ ? 0.9 : 0.6), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(
        capsule(box.adjusted(selected_ ? 2.5 : 1, selected_ ? 2.5 : 1, selected_ ? -2.5 : -1, selected_ ? -2.5 : -1)));
  }
}

// --- AppsViewThatFits -------------------------------------------------------

AppsViewThatFits::AppsViewThatFits(std::vector<QWidget*> variants, QWidget* parent)
    : QWidget(parent), variants_(std::move(variants)) {
  // Reparenting makes the variants children of this widget, which then deletes them. Showing the
  // first gives shown an answer before any resize has come.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  for (QWidget* variant : variants_) {
    variant->setParent(this);
    variant->hide();
  }
  if (!variants_.empty()) variants_.front()->show();
}

// isHidden tells whether the variant itself was hidden, so the answer holds even while this
// container is not on screen.
QWidget* AppsViewThatFits::shown() const {
  for (QWidget* variant : variants_)
    if (!variant->isHidden()) return variant;
  return nullptr;
}

// Takes the tallest variant's height, so switching variants does not move the layout around it,
// and the first variant's width, so the fullest form is what it asks for.
QSize AppsViewThatFits::sizeHint() const {
  int height = 0;
  for (QWidget* variant : variants_) height = std::max(height, variant->sizeHint().height());
  const int width = variants_.empty() ? 0 : variants_.front()->sizeHint().width();
  return {width, height};
}

// A minimum width of zero lets the layout go below the first variant's width; otherwise the later
// ones would not get their turn.
QSize AppsViewThatFits::minimumSizeHint() const {
  return {0, sizeHint().height()};
}

void AppsViewThatFits::resizeEvent(QResizeEvent*) {
  choose(width());
}

// The order of variants is the order of preference. With widths 400, 300 and 200, a width of 320
// shows the second; at 150 none fits, so the last is shown at its own 200 and the container cuts
// off the rest.
void AppsViewThatFits::choose(int width) {
  if (variants_.empty()) return;
  QWidget* chosen = variants_.back();
  for (QWidget* variant : variants_)
    if (variant->sizeHint().width() <= width) {
      chosen = variant;
      break;
    }
  for (QWidget* variant : variants_) {
    variant->setVisible(variant == chosen);
    if (variant == chosen) variant->setGeometry(0, 0, std::max(width, variant->sizeHint().width()), height());
  }
}

}  // namespace bm
