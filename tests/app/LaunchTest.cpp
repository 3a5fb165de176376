#include <gtest/gtest.h>
#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include "app/AppContext.h"
#include "app/AppTestContext.h"
#include "app/BrindlemoorApp.h"
#include "app/Launch.h"
#include "app/MainView.h"
#include "app/MainWindow.h"
#include "app/SettingsWindow.h"
#include "companion/CompanionPreferences.h"
#include "kit/AppVersion.h"
#include "model/AppState.h"
#include "platform/Home.h"
#include "platform/PreferenceStore.h"
#include "support/FixturePaths.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

// The command line answers --help and --version on the terminal and refuses
// what it does not know, instead of starting the app as if it were not there.
TEST(LaunchTest, ReadsTheCommandLine) {
  struct Case {
    QStringList arguments;
    std::optional<int> exitCode;
    bool loginItem;
    QStringList output;  // each must appear
  };
  const QString version = "Brindlemoor " + QString::fromStdString(AppVersion::current().version) + "\n";
  const Case cases[] = {
      {{"/usr/bin/brindlemoor"}, std::nullopt, false, {}},
      {{"brindlemoor", "--login-item"}, std::nullopt, true, {}},
      {{"brindlemoor", "--version"}, 0, false, {version}},
      {{"brindlemoor", "-v"}, 0, false, {version}},
      {{"brindlemoor", "--help"}, 0, false, {"--login-item", "--version", "gives it back without risk"}},
      {{"brindlemoor", "--login-item", "--help"}, 0, false, {"--help"}},
      {{"/usr/bin/brindlemoor", "--frobnicate"},
       1,
       false,
       {"brindlemoor: Unknown option 'frobnicate'.\n", "Run \u201cbrindlemoor --help\u201d to see the options.\n"}},
      {{"brindlemoor", "--login-items"}, 1, false, {"Unknown option 'login-items'."}},
      {{"brindlemoor", "Downloads"}, 1, false, {"Unexpected argument \u201cDownloads\u201d."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const CommandLine command = parseCommandLine(c.arguments);
    EXPECT_EQ(command.exitCode, c.exitCode);
    EXPECT_EQ(command.options.loginItem, c.loginItem);
    if (!c.exitCode) {
      EXPECT_TRUE(command.output.isEmpty());
    }
    for (const QString& part : c.output) EXPECT_TRUE(command.output.contains(part)) << command.output.toStdString();
  }
}

// A login-item launch starts in the tray only while the companion lives there
// and the desktop shows tray items: otherwise nothing would be on screen.
TEST(LaunchTest, LoginItemLaunchStartsQuietlyOnlyInATray) {
  struct Case {
    bool loginItem;
    bool traySetting;
    bool tray;
    bool windowShown;
  };
  const Case cases[] = {
      {true, true, true, false},
      {true, true, false, true},
      {true, false, true, true},
      {false, true, true, true},
  };
  // A single-instance name of this test's own, so a running Brindlemoor
  // or another test run is never asked to reopen instead.
  QTemporaryDir instanceHome;
  ASSERT_TRUE(instanceHome.isValid());
  qputenv("BM_HOME", instanceHome.path().toUtf8());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "login item " << c.loginItem << ", tray setting " << c.traySetting << ", tray "
                                    << c.tray);
    LaunchOptions options;
    options.loginItem = c.loginItem;
    AppContext context(test::appHomePaths(), applicationSupportPath(HomePaths::forFixture(test::appTestHome())));
    context.preferences().setBool(companionKeys::tray, c.traySetting);
    BrindlemoorApp app(context, options, [tray = c.tray] { return tray; });
    ASSERT_TRUE(app.start());
    EXPECT_EQ(app.mainWindow().isVisible(), c.windowShown);
  }
  qunsetenv("BM_HOME");
  // The app turned these into quit requests; give them back to the runner.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
}

// "Show Brindlemoor" with Ctrl+0 sits in the menu bar's Window menu, before
// Help. After a quiet start in the tray the main window and its menu bar are
// hidden: the Settings window carries the action too, so its shortcut works
// there, and it brings the main window back, in the regular policy.
TEST(LaunchTest, ShowBrindlemoorBringsTheMainWindowBackFromAnyWindow) {
  QTemporaryDir instanceHome;
  ASSERT_TRUE(instanceHome.isValid());
  qputenv("BM_HOME", instanceHome.path().toUtf8());
  {
    LaunchOptions options;
    options.loginItem = true;
    AppContext context(test::appHomePaths(), applicationSupportPath(HomePaths::forFixture(test::appTestHome())));
    context.preferences().setBool(companionKeys::tray, true);
    BrindlemoorApp app(context, options, [] { return true; });
    ASSERT_TRUE(app.start());
    MainWindow& window = app.mainWindow();
    ASSERT_FALSE(window.isVisible());

    QStringList menus;
    QMenu* windows = nullptr;
    for (QAction* entry : window.menuBar()->actions()) {
      menus << entry->text();
      if (entry->text() == "&Window") windows = entry->menu();
    }
    ASSERT_TRUE(windows) << menus.join(", ").toStdString();
    EXPECT_EQ(menus.indexOf("&Window") + 1, menus.indexOf("&Help"));
    QAction* show = windows->actions().value(0);
    ASSERT_TRUE(show);
    EXPECT_EQ(show->text(), "Show Brindlemoor");
    EXPECT_EQ(show->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));

    app.showSettings();
    SettingsWindow& settings = app.settingsWindow();
    ASSERT_TRUE(settings.isVisible());
    // The Settings window holds the same action, and the shortcut is the
    // application's: pressed there it reaches the action.
    EXPECT_TRUE(show->associatedObjects().contains(&settings));
    EXPECT_EQ(show->shortcutContext(), Qt::ApplicationShortcut);
    show->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(app.policy(), ActivationPolicy::regular);
  }
  qunsetenv("BM_HOME");
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
}

// Reading the journal and the storage must not hold up the window's first
// paint: the models are set up only after it.
TEST(LaunchTest, ModelsAreSetUpAfterTheFirstPaint) {
  struct PaintWatch : QObject {
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) painted = true;
      return false;
    }
  } watch;
  AppContext context = test::appContext();
  AppState appState(context.preferences());
  MainWindow window(appState, WindowModels::Dependencies::live(context));
  MainView& view = *window.mainView();
  view.installEventFilter(&watch);
  std::optional<bool> paintedAtSetUp;
  QObject::connect(&view.models(), &WindowModels::modelsChanged, &view, [&] {
    if (!paintedAtSetUp) paintedAtSetUp = watch.painted;
  });
  window.show();
  ASSERT_TRUE(test::waitUntil([&] { return paintedAtSetUp.has_value(); }));
  EXPECT_TRUE(*paintedAtSetUp);
}

}  // namespace
}  // namespace bm
