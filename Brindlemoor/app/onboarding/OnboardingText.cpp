/*
 * Builds the pieces the onboarding steps share: a padded frame, three preset text styles, a
 * two-column layout and a lilac button. onbColumns fills the left column with the text styles,
 * puts both columns in the frame and hands the two layouts back for the step to add to. The
 * button's signals set the target of an animated scale, which paintEvent reads and keeps moving by
 * asking for frames.
 */
#include "app/onboarding/OnboardingText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include "kit/BMEnvironment.h"
#include "kit/BMMotion.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMType.h"

namespace bm {

OnbStepFrame::OnbStepFrame(QWidget* content, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(56, 30, 56, 0);
  layout->setSpacing(0);
  layout->addWidget(content);
  layout->addStretch(1);
}

OnbEyebrow::OnbEyebrow(const QString& text, const BMAdaptiveColor& tint, QWidget* parent)
    : BMText(text.toUpper(), BMType::system(12), tint, parent) {
  setTracking(1.7);
}

OnbTitle::OnbTitle(const QString& text, double size, QWidget* parent)
    : BMText(text, BMType::system(size, QFont::DemiBold), BMPalette::ink(), parent) {
  setTracking(-1.1);
  setMaxLines(3);
  setPreferredWidth(460);
}

OnbBody::OnbBody(const QString& text, QWidget* parent)
    : BMText(text, BMType::system(15), BMPalette::inkAt(0.75), parent) {
  setLineSpacing(4);
  setMaxLines(6);
  setPreferredWidth(460);
}

OnbColumns onbColumns(QWidget* step, const QString& eyebrow, const QString& title, const QString& body,
                      int rightStretch) {
  auto* content = new QWidget;
  auto* columns = new QHBoxLayout(content);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(40);
  auto* left = new QWidget;
  left->setMaximumWidth(460);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  leftColumn->setSpacing(16);
  leftColumn->addWidget(new OnbEyebrow(eyebrow, BMPalette::accent()));
  leftColumn->addWidget(new OnbTitle(title, 34));
  leftColumn->addWidget(new OnbBody(body));
  columns->addWidget(left, 1, Qt::AlignTop);
  auto* rightColumn = new QVBoxLayout;
  columns->addLayout(rightColumn, rightStretch);
  // This installs a layout on `step`, so the caller must pass a widget without one: Qt does not
  // replace an existing layout.
  auto* layout = new QVBoxLayout(step);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new OnbStepFrame(content));
  return {leftColumn, rightColumn};
}

namespace {

QFont pillFont() {
  return BMType::system(15, QFont::Bold);
}

}  // namespace

BMLilacPillButton::BMLilacPillButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(title);
  setFocusPolicy(Qt::StrongFocus);
  // One handler serves both signals because Qt has already updated isDown() when it emits either
  // of them.
  auto pressChanged = [this] {
    const BMEnvironment environment = renderContext::of(this);
    scale_.setTarget(isDown() ? 0.97 : 1.0, BMMotion::spring(), !environment.snapshotMode);
    update();
  };
  connect(this, &QAbstractButton::pressed, this, pressChanged);
  connect(this, &QAbstractButton::released, this, pressChanged);
}

QSize BMLilacPillButton::sizeHint() const {
  // The text width is rounded up and 48 is added, 24 for each side: a label 70.2 wide gives 71 +
  // 48 = 119.
  return {static_cast<int>(std::ceil(textLineWidth(text(), pillFont()))) + 48, 46};
}

void BMLilacPillButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double scale = scale_.value();
  const QPointF centre = QRectF(rect()).center();
  // Scaling works from the origin, so the origin is moved to the centre and back again. Without
  // this the button would shrink towards its top left corner.
  painter.translate(centre);
  painter.scale(scale, scale);
  painter.translate(-centre);
  const QRectF box(rect());
  QRadialGradient gradient(QPointF(box.left() + box.width() * 0.3, box.top() + box.height() * 0.2), 140);
  gradient.setFocalPoint(gradient.center());
  gradient.setFocalRadius(2);
  gradient.setColorAt(0, QColor(237, 233, 254));
  gradient.setColorAt(0.5, QColor(196, 181, 253));
  gradient.setColorAt(1, QColor(139, 92, 246));
  painter.fillPath(capsule(box), gradient);
  const QFont font = pillFont();
  const double width = textLineWidth(text(), font);
  drawTextLine(painter, QPointF(box.center().x() - width / 2, box.center().y() - textLineHeight(font) / 2), text(),
               font, QColor(30, 11, 75));
  // Each paint asks for the next one while the scale is moving, so painting stops by itself once
  // it settles.
  if (scale_.isMoving()) BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
