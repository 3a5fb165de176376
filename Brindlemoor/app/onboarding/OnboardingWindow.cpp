/*
 * Hosts the onboarding flow in a separate top-level window that deletes itself when closed. The
 * flow's finish callback closes the window and then passes the sweep choice on. Calling present()
 * works out the place first, then shows the window and gives the flow the focus.
 */
#include "app/onboarding/OnboardingWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "app/WindowFitting.h"
#include "app/WindowKeys.h"
#include "app/onboarding/OnboardingWords.h"
#include "kit/BMEnvironment.h"
#include "kit/BMSurfaces.h"

namespace bm {

OnboardingWindow::OnboardingWindow(ScanModel& scan, OnboardingFlow::Dependencies dependencies,
                                   std::function<void(bool)> onFinish, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window) {
  setObjectName("onboarding-window");
  setWindowTitle(OnboardingWords::tr("Welcome to Brindlemoor"));
  setAttribute(Qt::WA_DeleteOnClose);
  QPointer<OnboardingWindow> self(this);
  flow_ = new OnboardingFlow(
      scan,
      [self, onFinish = std::move(onFinish)](bool sweep) {
        // The flow ends inside its own button: the window goes after.
        if (self) self->close();
        // Closing with WA_DeleteOnClose deletes through the event loop, so the flow and this
        // callback still exist here.
        if (onFinish) onFinish(sweep);
      },
      std::move(dependencies));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(flow_);
  setMinimumSize(900, 620);
  resize(kContentSize);
  closeOnEscapeAndCtrlW(this);
}

void OnboardingWindow::present() {
  QWidget* main = parentWidget();
  QScreen* screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
  // Wayland does not let a client place its own top-level windows, so the placing is skipped
  // there.
  if (screen && QGuiApplication::platformName() != "wayland") {
    const QRect visible = screen->availableGeometry();
    const QPoint centre = main && main->isVisible() ? main->frameGeometry().center() : visible.center();
    const QMargins frame = windowFrameMargins(*this, isVisible());
    // The fitting works with the outer frame, but setGeometry takes the area inside it, so the
    // frame margins come off again.
    setGeometry(fittedWindowFrame(isVisible() ? size() : kContentSize, frame, visible, centre).marginsRemoved(frame));
  }
  show();
  raise();
  activateWindow();
  flow_->setFocus();
}

void OnboardingWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  BMAuroraBackground::paint(painter, QRectF(rect()), renderContext::of(this));
}

}  // namespace bm
