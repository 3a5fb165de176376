/*
 * Draws the tick box and builds two buttons on that drawing. The static BMCheckbox::paint is the
 * common path, so the standalone box, the tick button and the select-all glyph look alike. None of
 * them changes its own ticked state on a click: the owner reacts and sets the new state through a
 * setter.
 */
#include "kit/BMCheckbox.h"

#include <QPainter>

#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSymbols.h"

namespace bm {

BMCheckbox::BMCheckbox(bool isOn, bool isEnabled, bool isMixed, QWidget* parent)
    : QWidget(parent), isOn_(isOn), isEnabled_(isEnabled), isMixed_(isMixed) {
  setFixedSize(16, 16);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BMCheckbox::setState(bool isOn, bool isEnabled, bool isMixed) {
  isOn_ = isOn;
  isEnabled_ = isEnabled;
  isMixed_ = isMixed;
  update();
}

void BMCheckbox::paint(QPainter& painter, const QRectF& box, bool isOn, bool isEnabled, bool isMixed,
                       const BMEnvironment& environment) {
  // The box keeps its 16 × 16 size around the centre of whatever rectangle it is given: in a 30 ×
  // 20 box it starts at (7, 2).
  const QRectF square(box.center().x() - 8, box.center().y() - 8, 16, 16);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Multiplied into the current opacity, so a fade set by the caller still applies.
  painter.setOpacity(painter.opacity() * (isEnabled ? 1.0 : 0.35));
  if (isOn || isMixed) {
    painter.fillPath(continuousRoundedRect(square, 4), BMPalette::accent().in(environment));
    const QString symbol = isOn ? "checkmark" : "minus";
    BMSymbols::paint(painter, square, symbol, 9, QFont::Bold, BMPalette::onAccent().in(environment));
  } else {
    strokeInside(painter, square, 4, BMPalette::contrastLine(0.3, 0.25).in(environment));
  }
  painter.restore();
}

void BMCheckbox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, rect(), isOn_, isEnabled_, isMixed_, renderContext::of(this));
}

BMSelectAllButton::BMSelectAllButton(BMTicked state, QString title, double size, bool bordered,
                                     std::function<void(bool)> action, QWidget* parent)
    : BMButton(QString(), bordered ? Style::bordered : Style::plain, parent),
      state_(state),
      title_(std::move(title)),
      action_(std::move(action)) {
  setFontSize(size);
  if (bordered) setFixedButtonHeight(36);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Reads the state at the time of the click, so later setTickState calls count. Both none and
    // some ask for true, and only all asks for false.
    if (action_) action_(state_ != BMTicked::all);
  });
  refresh();
}

void BMSelectAllButton::setTickState(BMTicked state) {
  state_ = state;
  refresh();
}

void BMSelectAllButton::refresh() {
  const BMTicked state = state_;
  setText(state == BMTicked::all ? tr("Deselect all") : title_);
  setAccessibleName(text());
  setCheckable(false);
  // The glyph holds a copy of the state, so a change shows only after refresh() has installed a
  // new glyph.
  setGlyph(BMButtonGlyph{QSizeF(16, 16),
                         [state](QPainter& painter, const QRectF& box, const BMEnvironment& environment, bool) {
                           BMCheckbox::paint(painter, box, state == BMTicked::all, true, state == BMTicked::some,
                                             environment);
                           return false;
                         },
                         7});
}

BMTickButton::BMTickButton(QSize frame, QWidget* parent) : QAbstractButton(parent) {
  setFixedSize(frame);
  // A checkable button would toggle itself on a click and keep a second state beside on_.
  setCheckable(false);
}

void BMTickButton::setTicked(bool on) {
  on_ = on;
  update();
}

void BMTickButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The box stays at the leading edge and is centred in height: in a frame 24 high its top is at
  // 4.
  BMCheckbox::paint(painter, QRectF(0, (height() - 16) / 2.0, 16, 16), on_, isEnabled(), false,
                    renderContext::of(this));
}

}  // namespace bm
