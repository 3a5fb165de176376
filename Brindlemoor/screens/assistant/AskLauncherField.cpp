/*
 * Builds a fixed-size button from a sparkle, a question and a key cap, and paints a capsule behind
 * them. A click asks the center to present Ask without a seed question, and the center's provider
 * signal decides whether the button is visible. The center is held by a plain pointer, so it must
 * outlive the field.
 */
#include "screens/assistant/AskLauncherField.h"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "assistant/qt/IntelligenceCenter.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/assistant/AskKeyCap.h"
#include "screens/assistant/AskSparkle.h"
#include "screens/assistant/AssistantWords.h"

namespace bm {
namespace {

constexpr int kHeight = 34;

}  // namespace

AskLauncherField::AskLauncherField(const QString& placeholder, double width, IntelligenceCenter& center,
                                   QWidget* parent)
    : QAbstractButton(parent), center_(&center), width_(width) {
  setAccessibleName(AssistantWords::tr("Ask Brindlemoor"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(static_cast<int>(std::ceil(width)), kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(8);
  const BMAdaptiveColor soft = BMPalette::inkAt(0.62);
  row->addWidget(new AskSparkle(15, soft), 0, Qt::AlignVCenter);
  auto* question = new BMText(placeholder, BMType::system(13), soft);
  question->setMaxLines(1);
  row->addWidget(question, 1, Qt::AlignVCenter);
  row->addSpacing(4);
  row->addWidget(new AskKeyCap(AssistantWords::tr("Ctrl K"), {11, soft, 2, 6, 6}), 0, Qt::AlignVCenter);
  // The key cap is itself a button and would take clicks meant for the field. The loop has to come
  // after the rows are filled, because adding to the layout is what makes these widgets children
  // of the field.
  for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(this, &QAbstractButton::clicked, this, [this] { center_->presentAsk(std::nullopt); });
  connect(center_, &IntelligenceCenter::providerChanged, this, &AskLauncherField::follow);
  // The signal tells of later changes; this call sets the state at the start.
  follow();
}

void AskLauncherField::follow() {
  setVisible(center_->provider().has_value());
}

QSize AskLauncherField::sizeHint() const {
  return {static_cast<int>(std::ceil(width_)), kHeight};
}

void AskLauncherField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  painter.fillPath(capsule(QRectF(rect())), BMPalette::frost(0.07, 0.85).in(environment));
  painter.setPen(QPen(BMPalette::lineNineTenths(0.10).in(environment), 1));
  painter.setBrush(Qt::NoBrush);
  // Half a point inwards, so the one-point stroke lies wholly inside the widget.
  painter.drawPath(capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
}

}  // namespace bm
