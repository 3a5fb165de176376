#include "app/MainWindow.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

#include "app/MainView.h"
#include "app/WindowFitting.h"
#include "app/WindowState.h"
#include "kit/BMDesktopOpen.h"
#include "platform/PreferenceStore.h"

namespace bm {

QSize MainWindow::defaultContentSize(bool onboardingCompleted) {
  return onboardingCompleted ? QSize(1240, 800) : QSize(960, 660);
}

MainWindow::MainWindow(AppState& appState, WindowModels::Dependencies dependencies, QWidget* parent)
    : QMainWindow(parent), view_(new MainView(appState, std::move(dependencies))) {
  setObjectName("main");
  setWindowTitle("Brindlemoor");
  setCentralWidget(view_);
  resize(defaultContentSize(!view_->state().showOnboarding()));
  connect(view_, &MainView::fitRequested, this, &MainWindow::fit);
  setDesktopWorkers(this, view_->models().workers(), view_->models().files());
}

void MainWindow::fit(QSize content, bool aroundCurrentCentre, bool animated) {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // A window the user maximised or made full screen keeps that.
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  // The menu bar lies inside the window here: the content is what is below it.
  if (QWidget* menus = menuWidget(); menus && !menus->isHidden()) content.rheight() += menus->sizeHint().height();
  const QMargins frame = windowFrameMargins(*this, true);
  const QRect visible = screen->availableGeometry();
  const QPoint centre = aroundCurrentCentre ? frameGeometry().center() : visible.center();
  const QRect outer = fittedWindowFrame(content, frame, visible, centre);
  const QRect inner = outer.marginsRemoved(frame);
  // Wayland places windows itself: only the size applies there.
  const bool placeable = QGuiApplication::platformName() != "wayland";
  if (!animated || !isVisible()) {
    if (placeable)
      setGeometry(inner);
    else
      resize(inner.size());
    return;
  }
  auto* animation = new QPropertyAnimation(this, placeable ? "geometry" : "size", this);
  animation->setDuration(300);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  if (placeable) {
    animation->setStartValue(geometry());
    animation->setEndValue(inner);
  } else {
    animation->setStartValue(size());
    animation->setEndValue(inner.size());
  }
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (found_) return;
  found_ = true;
  // Once the window has its frame: during the onboarding it is sized and
  // centred in the screen's free area.
  QTimer::singleShot(0, this, [this] { placeAtStart(); });
}

void MainWindow::placeAtStart() {
  if (view_->state().showOnboarding()) return fit(QSize(960, 660), false, false);
  const std::optional<std::string> saved = geometryStore_ ? geometryStore_->dataValue(geometryKey) : std::nullopt;
  if (!saved || !restoreGeometry(QByteArray::fromStdString(*saved))) {
    fit(defaultContentSize(true), false, false);
    return;
  }
  // Another screen, or a smaller one, since: the kept size and place, moved
  // and shrunk into the free area.
  QSize content = geometry().size();
  if (QWidget* menus = menuWidget(); menus && !menus->isHidden()) content.rheight() -= menus->sizeHint().height();
  fit(content, true, false);
}

void MainWindow::keepGeometry() {
  if (!geometryStore_ || !found_ || view_->state().showOnboarding()) return;
  const QByteArray bytes = QMainWindow::saveGeometry();
  geometryStore_->setData(geometryKey, bytes.toStdString());
}

void MainWindow::closeEvent(QCloseEvent* event) {
  keepGeometry();
  QMainWindow::closeEvent(event);
}

}  // namespace bm
