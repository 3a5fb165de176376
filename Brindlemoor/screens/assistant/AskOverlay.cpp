/*
 * Keeps the Ask palette in step with the IntelligenceCenter: whether a provider is set and Ask is
 * presented decides whether a palette exists. Requests to open or close go to the center, and its
 * signals lead to sync(), which makes or drops the palette. The overlay also follows the window's
 * size, places the palette and fades in the dimming behind it.
 */
#include "screens/assistant/AskOverlay.h"

#include <QAction>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "assistant/qt/IntelligenceCenter.h"
#include "kit/BMBackdrop.h"
#include "kit/BMMotion.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "screens/assistant/AskPalette.h"
#include "screens/assistant/AskSources.h"
#include "screens/assistant/AssistantWords.h"

namespace bm {
namespace {

constexpr int kTop = 56;
constexpr int kSide = 40;

}  // namespace

AskOverlay::AskOverlay(QWidget* window, ScanModel* scan, SweepModel* sweep, SystemDataSource* systemData,
                       AskChipHandler onOpen, IntelligenceCenter& center)
    : AskOverlay(
          window, askSources(scan, sweep, systemData, center),
          [scan, sweep, systemData](QObject* context, std::function<void()> changed) {
            // Kept as a function and run for each new palette, so the connections can end with the
            // palette they serve.
            followAskSources(scan, sweep, systemData, context, changed);
          },
          std::move(onOpen)) {}

// center_ is taken from sources_ after the move, which works because sources_ is declared before
// it in the class.
AskOverlay::AskOverlay(QWidget* window, AskSources sources, Follow follow, AskChipHandler onOpen)
    : QWidget(window),
      sources_(std::move(sources)),
      follow_(std::move(follow)),
      onOpen_(std::move(onOpen)),
      center_(&sources_.intelligence()),
      backdrop_(new BMBackdrop(this)) {
  setProperty(BMShadowUnderlay::hostProperty, true);
  // No layout holds the overlay, so it learns of the window's resizes through this filter.
  window->installEventFilter(this);
  setGeometry(window->rect());
  connect(center_, &IntelligenceCenter::providerChanged, this, &AskOverlay::sync);
  connect(center_, &IntelligenceCenter::isAskPresentedChanged, this, &AskOverlay::sync);
  sync();
}

// The sum is 352, so a height of 800 gives 448; 512 or less gives 160, and 822 or more gives 470.
// The first two numbers match kTop and the fixed height of the palette's header and have to change
// with them.
double AskOverlay::answerHeight(double overlayHeight) {
  return std::clamp(overlayHeight - (56 + 66 + 158 + 44 + 28), 160.0, 470.0);
}

void AskOverlay::sync() {
  const bool presented = center_->provider() && center_->isAskPresented();
  if (presented && !palette_) {
    AskPalette::Actions actions{[this] { close(); }, [this](const AskChipAction& action) { open(action); }};
    palette_ = new AskPalette(sources_, center_->askSeed(), std::move(actions), answerHeight(height()), this);
    if (follow_)
      follow_(palette_, [palette = palette_] {
        // The captured QPointer turns null when the palette is deleted, so a late call does
        // nothing.
        if (palette) palette->sourcesChanged();
      });
    palette_->installEventFilter(this);
    shown_.setTarget(1, BMMotion::quick(), !renderContext::of(this).reduceMotion);
    place();
    // Captured before show(), while the overlay is not yet on screen.
    if (!isVisible()) backdrop_->capture();
    show();
    raise();
    palette_->show();
  } else if (!presented && palette_) {
    // Closing may come from within one of the palette's own events.
    AskPalette* gone = palette_;
    // Cleared first, so place() and paintEvent() already treat the palette as gone. Hiding it then
    // cancels a running question through its hideEvent().
    palette_ = nullptr;
    gone->hide();
    gone->deleteLater();
    shown_.setTarget(0, BMMotion::quick(), false);
    backdrop_->clear();
    hide();
  } else if (!presented) {
    // Without an explicit hide, a child made before its window is shown would appear together with
    // it.
    hide();
  }
}

// The seed is dropped too, since sync() hands it to the next palette it makes.
void AskOverlay::close() {
  center_->setAskPresented(false);
  center_->setAskSeed(std::nullopt);
}

// The action may belong to a chip button of the palette being closed. It outlives close() because
// sync() puts the deletion off with deleteLater().
void AskOverlay::open(const AskChipAction& action) {
  close();
  if (onOpen_) onOpen_(action);
}

void AskOverlay::place() {
  if (!palette_) return;
  const int width = std::min(AskPalette::maxWidth, std::max(0, this->width() - 2 * kSide));
  // An overlay 800 high leaves at most 800 - 56 - 20 = 724; a taller palette is cut to that.
  const int height = std::min(palette_->heightForWidth(width), std::max(0, this->height() - kTop - kSide / 2));
  palette_->setGeometry((this->width() - width) / 2, kTop, width, height);
}

bool AskOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    place();
    if (palette_) backdrop_->captureSoon();
  }
  // The palette's content has changed, so its height is measured again.
  if (watched == palette_ && event->type() == QEvent::LayoutRequest) place();
  return QWidget::eventFilter(watched, event);
}

void AskOverlay::paintEvent(QPaintEvent*) {
  if (!palette_) return;
  QPainter painter(this);
  const BMEnvironment environment = renderContext::of(this);
  const double shown = environment.snapshotMode ? 1 : std::clamp(shown_.value(), 0.0, 1.0);
  QColor backdrop = BMPalette::backdrop().in(environment);
  backdrop.setAlphaF(backdrop.alphaF() * shown);
  painter.fillRect(rect(), backdrop);
  if (shown_.isMoving()) BMFrameClock::shared().requestFrame(this);
}

// The palette accepts presses on its card, so a press that arrives here was beside it.
void AskOverlay::mousePressEvent(QMouseEvent* event) {
  event->accept();
  close();
}

// The lambdas copy the pointer, not the reference parameter, and the center must outlive the
// action's use of it. The first setEnabled() covers the state before any signal comes.
QAction* makeAskAction(QObject* parent, IntelligenceCenter& center) {
  IntelligenceCenter* intelligence = &center;
  auto* action = new QAction(AssistantWords::tr("Ask Brindlemoor\u2026"), parent);
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
  action->setShortcutContext(Qt::ApplicationShortcut);
  action->setEnabled(intelligence->provider().has_value());
  QObject::connect(intelligence, &IntelligenceCenter::providerChanged, action,
                   [action, intelligence] { action->setEnabled(intelligence->provider().has_value()); });
  QObject::connect(action, &QAction::triggered, intelligence,
                   [intelligence] { intelligence->presentAsk(std::nullopt); });
  return action;
}

}  // namespace bm
