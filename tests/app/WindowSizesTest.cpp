#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <algorithm>

#include "app/AppContext.h"
#include "app/AppTestContext.h"
#include "app/CutTexts.h"
#include "app/MainView.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/NoSessionBus.h"
#include "app/PermissionsPane.h"
#include "app/SectionLabels.h"
#include "app/SettingsWindow.h"
#include "app/Sidebar.h"
#include "app/WindowState.h"
#include "app/onboarding/OnboardingWindow.h"
#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "disk/qt/SystemDataCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMEnvironment.h"
#include "kit/BMSweepOrb.h"
#include "kit/BMText.h"
#include "model/AppState.h"
#include "model/ScanModel.h"
#include "support/FixturePaths.h"
#include "support/SignalCounter.h"
#include "support/WaitUntil.h"
#include "support/WidgetSnapshot.h"
#include "sweep/qt/SweepModel.h"

namespace bm {
namespace {

void settle() {
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

// The set-up's readings stop, as on quitting, and end before the window
// goes.
void stopTheWork(MainView& view) {
  WindowModels& models = view.models();
  models.scan().stopScan();
  models.systemData().stop();
  if (models.sweep()) models.sweep()->stop();
  EXPECT_TRUE(test::waitUntil([&] { return models.workers().idle(); }));
  settle();
}

// The main window past its first start, set up and shown off the screen in
// `scheme`.
struct ShownMainWindow {
  AppContext context = test::appContext();
  AppState appState{context.preferences()};
  MainWindow window{appState, WindowModels::Dependencies::live(context)};
  MainView& view = *window.mainView();

  ShownMainWindow(BMScheme scheme, bool menus) {
    if (menus) installMenuCommands(window, context.intelligence(), MenuActions{});
    view.state().setShowOnboarding(false);
    view.setUp();
    renderContext::set(&window, {scheme, true, false, false});
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    settle();
  }
  ~ShownMainWindow() { stopTheWork(view); }
};

class WindowSizesTest : public testing::TestWithParam<BMScheme> {
 protected:
  std::string scheme() const { return GetParam() == BMScheme::dark ? "dark" : "light"; }
};

// The window fits a 1366 × 768 laptop with a title bar and a panel: at
// 1024 × 640 every page shows its texts whole, reflowed or scrolling.
TEST_P(WindowSizesTest, EveryPageWorksAtTheSmallestWindow) {
  ShownMainWindow shown(GetParam(), false);
  MainWindow& window = shown.window;
  MainView& view = shown.view;
  const QSize smallest = window.minimumSizeHint().expandedTo(window.minimumSize());
  EXPECT_LE(smallest.width(), 1024);
  EXPECT_LE(smallest.height(), 640);
  window.resize(1024, 640);
  settle();
  EXPECT_EQ(window.size(), QSize(1024, 640));

  for (BMSection section : sidebarSections) {
    view.state().setSection(section);
    settle();
    QWidget* page = view.currentPage();
    ASSERT_TRUE(page);
    const std::string name = sectionLabel(section).title.toStdString();
    test::snapshotWidget(window, QString::fromStdString("smallest-" + name + "-" + scheme()));
    EXPECT_EQ(test::cutTexts(*page), std::vector<std::string>()) << name;
    EXPECT_LE(page->mapTo(&window, QPoint(page->width(), page->height())).x(), window.width()) << name;
  }
  EXPECT_EQ(test::cutTexts(*view.sidebar()), std::vector<std::string>());
}

// The default window on a 1366 × 768 screen is 1240 × 695 under its title
// bar, menus included: Today's one action, the Sweep button, shows whole
// there on the first open, without scrolling.
TEST_P(WindowSizesTest, TodaysSweepButtonIsWholeAtTheDefaultSize) {
  ShownMainWindow shown(GetParam(), true);
  MainWindow& window = shown.window;
  MainView& view = shown.view;
  window.resize(1240, 695);
  view.state().setSection(BMSection::today);
  settle();
  ASSERT_EQ(window.size(), QSize(1240, 695));
  QWidget* page = view.currentPage();
  ASSERT_TRUE(page);
  auto* orb = page->findChild<BMSweepOrb*>();
  auto* scroll = page->findChild<QScrollArea*>();
  ASSERT_TRUE(orb && scroll);
  ASSERT_TRUE(orb->isVisibleTo(page));
  test::snapshotWidget(window, QString::fromStdString("today-default-" + scheme()));
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
  const QRect viewport(scroll->viewport()->mapTo(&window, QPoint(0, 0)), scroll->viewport()->size());
  const QRect button(orb->mapTo(&window, QPoint(0, 0)), orb->size());
  EXPECT_TRUE(viewport.contains(button)) << button.top() << "+" << button.height() << " in " << viewport.top() << "+"
                                         << viewport.height();
  EXPECT_TRUE(window.rect().contains(button));

  // Fitted, the page stays still: fitting again changes nothing, so its
  // parts are not laid out and resized over and over.
  struct LayoutRequests : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) ++count;
      return false;
    }
  } requests;
  scroll->widget()->installEventFilter(&requests);
  for (QWidget* part : scroll->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    part->installEventFilter(&requests);
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_LT(requests.count, 10);
}

// The menu bar follows the scheme the window is drawn in.
TEST_P(WindowSizesTest, TheMenuBarFollowsTheScheme) {
  AppContext context = test::appContext();
  AppState appState(context.preferences());
  MainWindow window(appState, WindowModels::Dependencies::live(context));
  installMenuCommands(window, context.intelligence(), MenuActions{});
  renderContext::set(&window, {GetParam(), true, false, true});
  const QImage image = test::snapshotWidget(window, QString::fromStdString("menu-bar-" + scheme()));
  QMenuBar* bar = window.menuBar();
  const QColor ground = image.pixelColor(bar->mapTo(&window, QPoint(bar->width() - 4, bar->height() / 2)));
  if (GetParam() == BMScheme::dark)
    EXPECT_LT(ground.lightnessF(), 0.3);
  else
    EXPECT_GT(ground.lightnessF(), 0.7);
}

INSTANTIATE_TEST_SUITE_P(Schemes, WindowSizesTest, testing::Values(BMScheme::light, BMScheme::dark));

// Help → "Welcome to Brindlemoor…" shows the onboarding in a window of its
// own: the main window keeps its size, its place and its maximised state,
// also when the onboarding ends. Another main window is left alone.
TEST(OnboardingAgain, OpensItsOwnWindowAndLeavesTheMainOneAlone) {
  AppContext context = test::appContext();
  AppState appState(context.preferences());
  MainWindow window(appState, WindowModels::Dependencies::live(context));
  MainView& view = *window.mainView();
  view.state().setShowOnboarding(false);
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.showMaximized();
  settle();
  const QRect before = window.geometry();
  installMenuCommands(window, context.intelligence(), MenuActions{});
  QAction* welcome = nullptr;
  for (QAction* action : window.menuBar()->findChildren<QAction*>())
    if (action->text() == "Welcome to Brindlemoor\u2026") welcome = action;
  ASSERT_TRUE(welcome);

  MainWindow other(appState, WindowModels::Dependencies::live(context));
  other.mainView()->state().setShowOnboarding(false);
  installMenuCommands(other, context.intelligence(), MenuActions{});

  welcome->trigger();
  settle();
  EXPECT_FALSE(other.mainView()->onboardingWindow());
  EXPECT_EQ(window.geometry(), before);
  EXPECT_TRUE(window.isMaximized());
  EXPECT_FALSE(view.state().showOnboarding());
  OnboardingWindow* onboarding = view.onboardingWindow();
  ASSERT_TRUE(onboarding);
  EXPECT_TRUE(onboarding->isVisible());
  EXPECT_TRUE(onboarding->isWindow());
  // Asked again while it shows: the same window comes to the front.
  welcome->trigger();
  settle();
  EXPECT_EQ(view.onboardingWindow(), onboarding);

  OnboardingFlow& flow = *onboarding->flow();
  while (flow.model().step() != OnboardingStep::ready) flow.model().advance(1);
  settle();
  QPointer<OnboardingWindow> gone(onboarding);
  ASSERT_TRUE(flow.press("Look around first"));
  ASSERT_TRUE(test::waitUntil([&] { return gone.isNull(); }));
  settle();
  EXPECT_EQ(window.geometry(), before);
  EXPECT_TRUE(window.isMaximized());
  EXPECT_FALSE(view.state().showOnboarding());

  // Escape and Ctrl+W close it, as they close the other windows of the app.
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    welcome->trigger();
    settle();
    QPointer<OnboardingWindow> shown(view.onboardingWindow());
    ASSERT_TRUE(shown);
    QShortcut* closing = nullptr;
    for (QShortcut* shortcut : shown->findChildren<QShortcut*>())
      if (shortcut->key() == keys && shortcut->context() == Qt::WindowShortcut) closing = shortcut;
    ASSERT_TRUE(closing) << keys.toString().toStdString();
    QShortcutEvent pressed(keys, 0);
    QApplication::sendEvent(closing, &pressed);
    ASSERT_TRUE(test::waitUntil([&] { return shown.isNull(); })) << keys.toString().toStdString();
  }
  EXPECT_FALSE(view.state().showOnboarding());
  stopTheWork(view);
}

// Finishing the first start's onboarding grows the window, unless the user
// maximised it meanwhile.
TEST(OnboardingAgain, FinishingTheFirstOnboardingKeepsAMaximisedWindow) {
  AppContext context = test::appContext();
  AppState appState(context.preferences());
  MainWindow window(appState, WindowModels::Dependencies::live(context));
  MainView& view = *window.mainView();
  view.state().setShowOnboarding(true);
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.resize(1100, 700);
  window.showMaximized();
  settle();
  const QRect before = window.geometry();
  view.finishOnboarding(false);
  settle();
  EXPECT_EQ(window.geometry(), before);
  EXPECT_TRUE(window.isMaximized());
  stopTheWork(view);
}

// Settings opens wholly inside the screen's free area, centred on the main
// window; its panes scroll rather than cut their rows.
TEST(SettingsWindowTest, OpensOnScreenAndItsPanesScroll) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  const QRect free = screen->availableGeometry();
  QWidget main;
  main.setAttribute(Qt::WA_DontShowOnScreen);
  main.setGeometry(free.left() + 10, free.top() + 10, free.width() / 2, free.height() / 2);
  main.show();
  settle();
  AppContext context = test::appContext();
  SettingsWindow settings(context);
  settings.setAttribute(Qt::WA_DontShowOnScreen);
  renderContext::set(&settings, {BMScheme::light, true, false, false});
  settings.present(&main);
  settle();
  EXPECT_TRUE(free.contains(settings.frameGeometry()))
      << settings.frameGeometry().x() << "," << settings.frameGeometry().y();
  const QPoint off = settings.frameGeometry().center() - main.frameGeometry().center();
  const QRect inset = free.adjusted(24, 24, -24, -24);
  // Centred on the main window unless that would leave the free area.
  if (inset.contains(QRect(main.frameGeometry().center() - QPoint(settings.width() / 2, settings.height() / 2),
                           settings.size()))) {
    EXPECT_LE(off.manhattanLength(), 2);
  }

  for (SettingsWindow::Tab tab : {SettingsWindow::Tab::companion, SettingsWindow::Tab::intelligence}) {
    settings.setCurrentTab(tab);
    settle();
    // The assistants' pane looks for their programs as it shows, on a
    // worker; their rows take their final words once every look is done.
    const IntelligenceStatuses& statuses = context.intelligence().statuses();
    ASSERT_TRUE(test::waitUntil([&] {
      return std::none_of(statuses.begin(), statuses.end(), [](const auto& status) {
        return status.second.phase == IntelligenceProviderStatus::Phase::checking;
      });
    }));
    // The layouts those words asked for, one level a round from the rows
    // up to the pane.
    for (int i = 0; i < 8; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    settle();
    QScrollArea* pane = nullptr;
    for (QScrollArea* area : settings.findChildren<QScrollArea*>())
      if (area->isVisibleTo(&settings) && area->widget() && !pane) pane = area;
    ASSERT_TRUE(pane) << int(tab);
    test::snapshotWidget(settings, QString("settings-pane-%1").arg(int(tab)));
    // Taller than the window: the pane scrolls to its end.
    EXPECT_GT(pane->verticalScrollBar()->maximum(), 0) << int(tab);
    EXPECT_GE(pane->widget()->height(), pane->widget()->heightForWidth(pane->widget()->width())) << int(tab);
    EXPECT_EQ(test::cutTexts(*pane), std::vector<std::string>()) << int(tab);
  }
  // The Companion pane sits in the middle, as Permissions does.
  settings.setCurrentTab(SettingsWindow::Tab::companion);
  settle();
  for (QScrollArea* area : settings.findChildren<QScrollArea*>())
    if (area->isVisibleTo(&settings) && area->widget()) {
      const int left = area->widget()->geometry().left();
      const int right = area->viewport()->width() - area->widget()->geometry().right() - 1;
      EXPECT_LE(std::abs(left - right), 12);
    }
}

// A session with no bus: the bus row's fix is the longest text of the
// pane. The settings frame is wider than the pane it centres.
TEST(SettingsWindowTest, ThePermissionsPaneShowsEveryFixWhole) {
  test::NoSessionBus noBus;
  {
    AppContext context = test::appContext();
    SettingsWindow settings(context);
    settings.setAttribute(Qt::WA_DontShowOnScreen);
    settings.present(nullptr);
    settle();
    auto* pane = settings.findChild<PermissionStatusView*>();
    ASSERT_TRUE(pane);
    test::SignalCounter refreshed(pane, &PermissionStatusView::refreshed);
    QScrollArea* scroll = nullptr;
    for (QWidget* at = pane->parentWidget(); at && !scroll; at = at->parentWidget())
      scroll = qobject_cast<QScrollArea*>(at);
    ASSERT_TRUE(scroll);

    auto expectWhole = [&](const char* when) {
      settle();
      EXPECT_GE(pane->height(), pane->heightForWidth(pane->width())) << when;
      EXPECT_GE(scroll->widget()->height(), scroll->widget()->heightForWidth(scroll->widget()->width())) << when;
      EXPECT_EQ(test::cutTexts(*scroll), std::vector<std::string>()) << when;
    };
    // Shown after the rows were built while the tab was hidden.
    settings.setCurrentTab(SettingsWindow::Tab::permissions);
    ASSERT_TRUE(test::waitUntil([&] { return refreshed.count() >= 1; }));
    EXPECT_FALSE(accessRowFix(pane->model().row(AccessRow::Kind::sessionBus)).isEmpty());
    expectWhole("first look");
    // Looked at again behind another tab, then shown.
    settings.setCurrentTab(SettingsWindow::Tab::companion);
    settle();
    pane->refresh();
    ASSERT_TRUE(test::waitUntil([&] { return refreshed.count() >= 2; }));
    settings.setCurrentTab(SettingsWindow::Tab::permissions);
    ASSERT_TRUE(test::waitUntil([&] { return refreshed.count() >= 3; }));
    expectWhole("shown again");
    EXPECT_TRUE(test::waitUntil([&] { return context.workers().idle(); }));
  }
}

// The Companion tab and the Permissions tab of one window give one answer
// to whether a tray shows the companion: the window's own.
TEST(SettingsWindowTest, TheCompanionPaneTakesTheWindowsTrayAnswer) {
  for (bool tray : {true, false}) {
    SCOPED_TRACE(tray);
    AppContext context = test::appContext();
    SystemAccessModel::Probes probes =
        SystemAccessModel::Probes::live(context.paths()->paths(), context.workers(), context.preferences());
    probes.bus = [] { return SessionBusFacts{}; };
    probes.trayAvailable = [tray] { return tray; };
    SettingsWindow settings(context, probes);
    settings.setCurrentTab(SettingsWindow::Tab::companion);
    settle();
    bool noTrayText = false;
    for (BMText* text : settings.findChildren<BMText*>())
      if (text->text().startsWith("This desktop shows no tray")) noTrayText = true;
    EXPECT_EQ(noTrayText, !tray);
    EXPECT_TRUE(test::waitUntil([&] { return context.workers().idle(); }));
  }
}

}  // namespace
}  // namespace bm
