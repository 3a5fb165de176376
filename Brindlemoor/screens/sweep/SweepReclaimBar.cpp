/*
 * Lays out and paints the floating bar, and holds no Sweep state of its own. The page pushes
 * amounts and texts in through set(), and a press of the button goes out as the reclaim() signal.
 * The widget is larger than the visible bar by shadowMargin on every side: the constructor adds
 * that margin to the layout and height, and barRect() takes it off again for painting, so these
 * must change together.
 */
#include "screens/sweep/SweepReclaimBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "base/ByteFormat.h"
#include "kit/BMButton.h"
#include "kit/BMMotion.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMRollingNumber.h"
#include "kit/BMShadow.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

namespace {
constexpr double kRadius = 16;
}  // namespace

SweepReclaimBar::SweepReclaimBar(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  // Measured from the widget's edge, so the shadow margin is added to the inner padding: 28 + 20 =
  // 48 on the left, 28 + 14 = 42 on the right.
  row->setContentsMargins(shadowMargin + 20, shadowMargin, shadowMargin + 14, shadowMargin);
  row->setSpacing(16);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addStretch(1);
  auto* first = new QHBoxLayout;
  first->setSpacing(0);
  const QFont semibold = BMType::system(15, QFont::DemiBold);
  sum_ = new BMRollingNumber({}, semibold, BMPalette::ink(), this);
  sum_->setAnimation(BMMotion::springGentle());
  summary_ = new BMText({}, semibold, BMPalette::ink(), this);
  summary_->setMaxLines(1);
  first->addWidget(sum_);
  first->addWidget(summary_, 1);
  texts->addLayout(first);
  footnote_ = new BMText({}, BMType::system(12), BMPalette::inkSecondary(), this);
  footnote_->setMaxLines(1);
  texts->addWidget(footnote_);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  button_ = new BMButton({}, BMButton::Style::reclaim, this);
  connect(button_, &QAbstractButton::clicked, this, &SweepReclaimBar::reclaim);
  row->addWidget(button_, 0, Qt::AlignVCenter);
  // 68 + 2 * 28 = 124 pixels, of which the painted bar takes the middle 68.
  setFixedHeight(barHeight + 2 * shadowMargin);
}

// Formats the sum once and uses it in both places, so the button can never name another amount
// than the line beside it.
void SweepReclaimBar::set(uint64_t sum, const QString& summary, const QString& footnote, bool enabled) {
  const QString bytes = QString::fromStdString(formatByteCount(sum));
  sum_->setText(bytes);
  // The leading space is what separates the two texts: they sit in a row with spacing 0, and
  // firstLine() joins them without adding one.
  summary_->setText(tr(" selected %1").arg(summary));
  footnote_->setText(footnote);
  button_->setText(tr("Reclaim %1").arg(bytes));
  button_->setAccessibleName(button_->text());
  button_->setEnabled(enabled);
  button_->updateGeometry();
}

QString SweepReclaimBar::firstLine() const {
  return sum_->text() + summary_->text();
}

QString SweepReclaimBar::footnote() const {
  return footnote_->text();
}

QRectF SweepReclaimBar::barRect() const {
  return QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

// The order is the stacking: shadows lie under the shape, the card colour is laid before the panel
// fill so it shows through wherever that is translucent, and the border goes on top.
void SweepReclaimBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  const QRectF bar = barRect();
  const QPainterPath shape = continuousRoundedRect(bar, kRadius);
  paintShadows(painter, shape,
               {{BMPalette::panelShadow().in(environment), 1, QPointF(0, 1)},
                {BMPalette::shadowSoft().in(environment), 20, QPointF(0, 8)}});
  painter.fillPath(shape, BMPalette::card().in(environment));
  painter.fillPath(shape, BMPalette::panelFill().in(environment));
  BMPanel::paintBorder(painter, bar, kRadius, environment);
}

}  // namespace bm
