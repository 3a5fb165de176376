/*
 * Builds a window with a row of exclusive tab buttons above a stack of panes, and puts it on
 * screen. One index serves the buttons, the stack and the values of Tab, so all three must keep
 * the same order. A click on a tab and a call from outside both go through setCurrentTab, which
 * checks the button and switches the stack. present() picks a position, shows the window and notes
 * in placed_ that a position has been given.
 */
#include "app/SettingsWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/AppContext.h"
#include "app/PermissionsPane.h"
#include "app/SettingsWords.h"
#include "app/WindowFitting.h"
#include "app/WindowKeys.h"
#include "app/pages/Plugs.h"
#include "fs/PathPolicy.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPageHeader.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMScroll.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {
namespace {

// One tab of the bar: its symbol over its label, the accent wash when chosen.
class TabButton : public QAbstractButton {
 public:
  TabButton(QString title, QString symbol) : symbol_(std::move(symbol)) {
    setText(title);
    setCheckable(true);
    // Exclusivity works among buttons with the same parent; the layout makes the window the parent
    // of all the tabs, so checking one unchecks the others.
    setAutoExclusive(true);
    setFixedSize(96, 52);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    if (isChecked())
      painter.fillPath(continuousRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 8),
                       BMPalette::accent().opacity(0.14).in(environment));
    const QColor ink = isChecked() ? BMPalette::accent().in(environment) : BMPalette::inkSecondary().in(environment);
    BMSymbols::paint(painter, QRectF(0, 6, width(), 22), symbol_, 17, QFont::Medium, ink);
    const QFont font = BMType::system(11.5, isChecked() ? QFont::DemiBold : QFont::Normal);
    // Centres the label below the symbol's band, which ends at 6 + 22 = 28. A label 60 wide in the
    // 96 wide button starts at x = 18.
    drawTextLine(painter, QPointF((width() - textLineWidth(text(), font)) / 2, 31), text(), font, ink);
  }

 private:
  QString symbol_;
};

// A pane whose screen is not in the app yet.
QWidget* placeholderPane(const QString& title) {
  // Made without a parent; the stack that receives it takes ownership.
  auto* pane = new QWidget;
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(28, 24, 28, 24);
  column->addWidget(new BMPageHeader(title, SettingsWords::tr("This pane is still being built.")));
  column->addStretch(1);
  return pane;
}

}  // namespace

// Hands over to the other constructor with live probes built from the context; a caller with its
// own probes uses that one directly.
SettingsWindow::SettingsWindow(AppContext& context, QWidget* parent)
    : SettingsWindow(
          context, SystemAccessModel::Probes::live(context.paths()->paths(), context.workers(), context.preferences()),
          parent) {}

SettingsWindow::SettingsWindow(AppContext& context, SystemAccessModel::Probes access, QWidget* parent)
    : QWidget(parent), stack_(new QStackedWidget) {
  setObjectName("settings");
  setWindowTitle(SettingsWords::tr("Settings"));
  closeOnEscapeAndCtrlW(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(8);
  auto* bar = new QHBoxLayout;
  bar->setSpacing(0);
  bar->addStretch(1);
  // Same order as the Tab enumerators, since the loop casts its counter to Tab. A new tab needs an
  // entry here, a higher loop bound and a pane at the same place in the stack.
  const std::pair<QString, QString> tabs[] = {{SettingsWords::tr("Companion"), "menubar.rectangle"},
                                              {SettingsWords::tr("Intelligence"), "sparkles"},
                                              {SettingsWords::tr("Permissions"), "lock.shield"}};
  for (int i = 0; i < 3; ++i) {
    auto* tab = new TabButton(tabs[i].first, tabs[i].second);
    connect(tab, &QAbstractButton::clicked, this, [this, i] { setCurrentTab(static_cast<Tab>(i)); });
    tabs_.push_back(tab);
    bar->addWidget(tab);
  }
  bar->addStretch(1);
  column->addLayout(bar);

  // trayAvailable must be read here, before access is moved into the permissions view below.
  QWidget* companion = makeCompanionSettings(context.companion(), context.notifier(), context.preferences(),
                                             context.paths()->paths(), access.trayAvailable);
  // The factory may return null. A placeholder then fills the slot, so the panes after it keep
  // their indexes.
  stack_->addWidget(companion ? companion : placeholderPane(SettingsWords::tr("Companion")));
  QWidget* intelligence = makeIntelligenceSettings(context.intelligence(), context.reviews());
  stack_->addWidget(intelligence ? intelligence : placeholderPane(SettingsWords::tr("Intelligence")));
  // Its rows are taller than the window: they scroll.
  BMScroll* permissions = scrollingPermissions(new PermissionStatusView(std::move(access)), 8);
  permissions->setMinimumWidth(580);
  stack_->addWidget(permissions);
  column->addWidget(stack_, 1);
  // Comes after the tabs and panes are in place, because setCurrentTab indexes both.
  setCurrentTab(Tab::companion);
  resize(kDefaultSize);
}

void SettingsWindow::present(QWidget* over) {
  QScreen* screen = over && over->isVisible() && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
  // Wayland does not let a client position its own top-level windows, so placing is skipped there
  // and placed_ stays false.
  if (screen && QGuiApplication::platformName() != "wayland") {
    const QRect visible = screen->availableGeometry();
    const QMargins frame = windowFrameMargins(*this, isVisible() || placed_);
    // The centre comes from the window's own frame once placed, else from a visible `over`, else
    // from the screen's free area.
    const QPoint centre = placed_                     ? frameGeometry().center()
                          : over && over->isVisible() ? over->frameGeometry().center()
                                                      : visible.center();
    // The fitted rectangle includes the frame while setGeometry takes the area inside it, hence
    // the margins removed. With a 30 high title bar, a frame at y = 100 puts the content at y =
    // 130.
    setGeometry(fittedWindowFrame(size(), frame, visible, centre).marginsRemoved(frame));
    placed_ = true;
  }
  show();
  // show() does nothing for a window that is already visible; these two calls bring it forward and
  // give it the focus.
  raise();
  activateWindow();
}

void SettingsWindow::setCurrentTab(Tab tab) {
  const int index = static_cast<int>(tab);
  // setChecked does not emit clicked, so this cannot call back into itself.
  tabs_[static_cast<size_t>(index)]->setChecked(true);
  stack_->setCurrentIndex(index);
}

void SettingsWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), BMPalette::canvas().in(renderContext::of(this)));
}

}  // namespace bm
