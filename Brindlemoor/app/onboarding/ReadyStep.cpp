/*
 * Lays out the closing onboarding step as one centred column: emblem, title, sentence, a row of
 * summary chips and the Sweep orb. The chips take over the entries of the summary passed in, and
 * each paints itself from its own entry. A click on the orb runs the callback given to the step;
 * the step itself starts nothing.
 */
#include "app/onboarding/ReadyStep.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/onboarding/OnboardingArt.h"
#include "app/onboarding/OnboardingWords.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSweepOrb.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

// The size is fixed once from the text, so `chip_` has to be set before sizeHint() runs here.
OnbChip::OnbChip(OnboardingChip chip, QWidget* parent) : QWidget(parent), chip_(std::move(chip)) {
  setFixedSize(sizeHint());
  setAccessibleName(chip_.text);
}

QSize OnbChip::sizeHint() const {
  // Left margin, dot, gap, text and right margin: a text 50.3 wide gives 39 + 50.3 = 89.3, rounded
  // up to 90. paintEvent uses the same 12, 7 and 8, so the numbers must change together.
  return {static_cast<int>(std::ceil(12 + 7 + 8 + textLineWidth(chip_.text, BMType::system(13)) + 12)), 30};
}

void OnbChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  const QRectF box(rect());
  // Off: white at 0.06 / ink at 0.054, edged white at 0.12 / ink at 0.108.
  painter.fillPath(capsule(box), chip_.on ? chip_.tint.opacity(0.12).in(environment)
                                          : BMPalette::lineNineTenths(0.06).in(environment));
  strokeInside(painter, box, box.height() / 2,
               chip_.on ? chip_.tint.opacity(0.28).in(environment) : BMPalette::lineNineTenths(0.12).in(environment),
               1);
  painter.setPen(Qt::NoPen);
  painter.setBrush(chip_.on ? chip_.tint.in(environment) : BMPalette::inkTertiary().in(environment));
  // The dot is centred in the height: (30 - 7) / 2 puts its top at 11.5.
  painter.drawEllipse(QRectF(12, (height() - 7) / 2.0, 7, 7));
  const QFont font = BMType::system(13);
  drawTextLine(painter, QPointF(12 + 7 + 8, (height() - textLineHeight(font)) / 2), chip_.text, font,
               BMPalette::ink().in(environment));
}

OnbReadyStep::OnbReadyStep(std::vector<OnboardingChip> summary, std::function<void()> onSweep, QWidget* parent)
    : QWidget(parent) {
  setObjectName("onboarding-ready");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(56, 24, 56, 0);
  column->setSpacing(16);
  column->addWidget(new OnbEmblem(OnbEmblem::Kind::ready, 148), 0, Qt::AlignHCenter);
  auto* title =
      new BMText(OnboardingWords::tr("You\u2019re set."), BMType::system(34, QFont::DemiBold), BMPalette::ink());
  title->setTracking(-1);
  column->addWidget(title, 0, Qt::AlignHCenter);
  auto* sentence =
      new BMText(OnboardingWords::tr("Sweep reads every corner once and changes nothing until you choose."),
                 BMType::system(15), BMPalette::inkAt(0.72));
  sentence->setLineSpacing(3);
  sentence->setAlignment(Qt::AlignHCenter);
  sentence->setMaxLines(3);
  sentence->setPreferredWidth(520);
  sentence->setMaximumWidth(520);
  column->addWidget(sentence, 0, Qt::AlignHCenter);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  // Equal stretches before and after the chips keep the row centred; with an empty summary just
  // the stretches remain.
  chips->addStretch(1);
  // `summary` was taken by value, so its entries can be moved from; they must not be read after
  // this loop.
  for (OnboardingChip& chip : summary) chips->addWidget(new OnbChip(std::move(chip)));
  chips->addStretch(1);
  column->addLayout(chips);
  auto* orb = new BMSweepOrb(OnboardingWords::tr("Sweep"), 104, std::nullopt);
  orb->setAccessibleName(OnboardingWords::tr("Sweep"));
  connect(orb, &QAbstractButton::clicked, this, [onSweep = std::move(onSweep)] {
    // An empty callback leaves the orb clickable but without effect.
    if (onSweep) onSweep();
  });
  column->addSpacing(4);
  column->addWidget(orb, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

}  // namespace bm
