/*
 * Builds the opening onboarding step: an animated illustration on a card, a title with a
 * paragraph, and a row of three panels. The card stacks a shadow underlay, the illustration and a
 * hairline overlay, each with a mask that limits where it draws. The masks share one rounded
 * outline, so that a frame of the animation repaints as little as possible. The panels come from
 * one helper and differ in symbol, tint and words.
 */
#include "app/onboarding/WelcomeStep.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "app/onboarding/OnboardingWords.h"
#include "kit/BMEnvironment.h"
#include "kit/BMHeroLoop.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {
namespace {

// The illustration on its card: clipped to a rounded rectangle, edged with
// the hairline, with a deep soft shadow under the card.
class HeroFrame : public QWidget {
 public:
  HeroFrame() {
    setFixedSize(432, 243);
    // Marks this widget as the host of a shadow underlay, under the property name that
    // BMShadowUnderlay defines.
    setProperty(BMShadowUnderlay::hostProperty, true);
    underlay_ = new BMShadowUnderlay(
        this, [this] { return continuousRoundedRect(rect(), 22); },
        [this] {
          // The colour is looked up inside the function, so it follows the environment at the time
          // of the call.
          return std::vector<BMShadow>{{BMPalette::shadowSoft().in(renderContext::of(this)), 34, {0, 18}}};
        });
    auto* hero = new BMHeroLoop(this);
    hero->setGeometry(rect());
    // The mask cuts the square corners off the illustration, so the card's rounded outline stays
    // visible.
    hero->setMask(heroArea());
    // The hairline lies within a few pixels of the edge: the overlay takes
    // no part in repainting the illustration's inside.
    auto* edge = new BMOverlay(this, [](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
      painter.setRenderHint(QPainter::Antialiasing);
      strokeInside(painter, rect, 22, BMPalette::panelStroke().in(environment), 1);
    });
    // Subtracting an area 3 pixels further in leaves a thin ring for the hairline. The inner
    // radius is 22 - 3 = 19, which keeps the ring even around the corners.
    edge->setMask(QRegion(rect()) - roundedArea(QRectF(rect()).adjusted(3, 3, -3, -3), 19));
  }

 protected:
  // The illustration covers its area with opaque pixels: the shadow under
  // the card is never seen there, so each of its frames leaves the shadow
  // alone.
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // The underlay is held by a QPointer, which turns null if it is deleted first, and without a
    // parent there is no shared coordinate system to work in.
    if (!underlay_ || underlay_->parentWidget() == nullptr) return;
    // Gives the card's top left corner in the underlay's own coordinates. With the card at (264,
    // 12) and the underlay at (200, 0) in the same parent, this is (64, 12), and the hole in the
    // mask moves there.
    const QPoint at = mapTo(underlay_->parentWidget(), QPoint(0, 0)) - underlay_->pos();
    underlay_->setMask(QRegion(underlay_->rect()) - heroArea().translated(at));
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 22), BMPalette::panelFill().in(renderContext::of(this)));
  }

 private:
  static QRegion roundedArea(const QRectF& rect, double radius) {
    // A QRegion needs whole pixels, so the curve is flattened to a polygon and its points are
    // rounded. The mask edge is therefore stepped, not antialiased.
    return QRegion(continuousRoundedRect(rect, radius).toFillPolygon().toPolygon());
  }
  QRegion heroArea() const { return roundedArea(QRectF(rect()), 22); }

  QPointer<BMShadowUnderlay> underlay_;
};

// A 30 by 30 rounded tile that shows a symbol in its tint over the same tint at 0.16 opacity.
class IconTile : public QWidget {
 public:
  IconTile(QString symbol, BMAdaptiveColor tint) : symbol_(std::move(symbol)), tint_(tint) { setFixedSize(30, 30); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 9), tint_.opacity(0.16).in(environment));
    BMSymbols::paint(painter, QRectF(rect()), symbol_, 14, QFont::DemiBold, tint_.in(environment));
  }

 private:
  QString symbol_;
  BMAdaptiveColor tint_;
};

// Returns a card without a parent; the layout it is added to takes care of that.
QWidget* pillar(const QString& symbol, const BMAdaptiveColor& tint, const QString& title, const QString& body) {
  auto* card = new BMPanel(16);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(18, 16, 18, 16);
  column->setSpacing(8);
  column->addWidget(new IconTile(symbol, tint));
  auto* heading = new BMText(title, BMType::system(14, QFont::DemiBold), BMPalette::ink());
  heading->setPreferredWidth(220);
  column->addWidget(heading);
  auto* text = new BMText(body, BMType::system(12.5), BMPalette::inkAt(0.68));
  text->setLineSpacing(2);
  text->setMaxLines(3);
  text->setPreferredWidth(220);
  column->addWidget(text);
  // Takes up the spare height, so that icon and texts stay at the top when a neighbouring card is
  // taller.
  column->addStretch(1);
  card->setAccessibleName(title);
  return card;
}

}  // namespace

OnbWelcomeStep::OnbWelcomeStep(QWidget* parent) : QWidget(parent) {
  setObjectName("onboarding-welcome");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(56, 12, 56, 0);
  column->setSpacing(18);
  column->addWidget(new HeroFrame, 0, Qt::AlignHCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(10);
  auto* title = new BMText(OnboardingWords::tr("Where did your space go?"), BMType::system(34, QFont::DemiBold),
                           BMPalette::ink());
  title->setTracking(-1);
  title->setIdealWidth(true);
  title->setMaxLines(1);
  texts->addWidget(title, 0, Qt::AlignHCenter);
  auto* body = new BMText(
      OnboardingWords::tr("Brindlemoor shows what\u2019s filling this computer"
                          " in plain language, says what\u2019s safe to remove, and gets it back \u2014 reversibly."),
      BMType::system(15), BMPalette::inkAt(0.72));
  body->setLineSpacing(3);
  body->setAlignment(Qt::AlignHCenter);
  body->setMaxLines(3);
  body->setPreferredWidth(520);
  body->setMaximumWidth(520);
  texts->addWidget(body, 0, Qt::AlignHCenter);
  column->addLayout(texts);

  auto* pillars = new QWidget;
  // At a step width of 960 the side margins of 56 leave exactly 848; on a wider window the row
  // stops growing there.
  pillars->setMaximumWidth(848);
  auto* row = new QHBoxLayout(pillars);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  // The three cards have the same stretch factor, so they share the width evenly: (848 - 2 * 12) /
  // 3 is about 274 each.
  row->addWidget(
      pillar("arrow.uturn.backward", BMPalette::accent(), OnboardingWords::tr("Everything goes to the Trash first"),
             OnboardingWords::tr(
                 "Put any of it back from Activity. Only emptying the Trash is permanent \u2014 and it always "
                 "asks first.")),
      1);
  row->addWidget(pillar("wifi.slash", BMPalette::info(), OnboardingWords::tr("No network code"),
                        OnboardingWords::tr(
                            "Nothing about your disk leaves this computer. AI stays off unless you connect your own.")),
                 1);
  row->addWidget(
      pillar("shield", BMPalette::assistant(), OnboardingWords::tr("Your files stay yours"),
             OnboardingWords::tr(
                 "Documents, Pictures, mail, browser profiles and keyrings are shown, never offered for removal.")),
      1);
  column->addWidget(pillars);
  column->addStretch(1);
}

}  // namespace bm
