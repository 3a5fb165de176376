/*
 * Builds and paints a bar of fixed height with two one-line texts on the left and two buttons on
 * the right. The constructor lays the parts out once, setTexts() swaps the wording later, and
 * paintEvent() fills the ground behind them. Neither button is connected here: the owner wires the
 * clicks and also decides where the bar sits and when it shows.
 */
#include "screens/sweep/CachesActionBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/BMButton.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {
namespace {

constexpr double kRadius = 16;

}  // namespace

CachesActionBar::CachesActionBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(barHeight);
  // The shadow's outline uses the same rounded rectangle and radius as paintEvent(), so a change
  // of shape has to be made in both.
  new BMShadowUnderlay(
      this, [this] { return continuousRoundedRect(rect(), kRadius); },
      [this] {
        const BMEnvironment environment = renderContext::of(this);
        return std::vector<BMShadow>{{BMPalette::panelShadow().in(environment), 1, {0, 1}},
                                     {BMPalette::shadowSoft().in(environment), 20, {0, 8}}};
      });

  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(20, 0, 14, 0);
  line->setSpacing(16);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  ticked_ = new BMText({}, BMType::system(15, QFont::DemiBold), BMPalette::ink(), this);
  ticked_->setMonospacedDigits(true);
  ticked_->setMaxLines(1);
  lead_ = new BMText({}, BMType::system(12), BMPalette::inkSecondary(), this);
  lead_->setMaxLines(1);
  texts->addWidget(ticked_);
  texts->addWidget(lead_);
  line->addLayout(texts, 1);
  clear_ = new BMButton(tr("Clear"), BMButton::Style::quiet, this);
  clear_->setFontSize(12.5);
  line->addWidget(clear_, 0, Qt::AlignVCenter);
  move_ = new BMButton(tr("Move to Trash\u2026"), BMButton::Style::reclaim, this);
  line->addWidget(move_, 0, Qt::AlignVCenter);
}

void CachesActionBar::setTexts(const QString& tickedLine, const QString& lead) {
  ticked_->setText(tickedLine);
  lead_->setText(lead);
  // The bar is announced by its count line, so the name has to change with the text.
  setAccessibleName(tickedLine);
}

void CachesActionBar::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = continuousRoundedRect(rect(), kRadius);
  // The card goes down first and the panel fill over it; swapped, the card would cover the fill.
  painter.fillPath(shape, BMPalette::card().in(environment));
  painter.fillPath(shape, BMPalette::panelFill().in(environment));
  BMPanel::paintBorder(painter, rect(), kRadius, environment);
}

}  // namespace bm
