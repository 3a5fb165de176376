#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <future>
#include <memory>
#include <optional>

#include "app/CutTexts.h"
#include "app/NoSessionBus.h"
#include "app/PermissionsPane.h"
#include "app/WindowFitting.h"
#include "app/onboarding/DiskAccessStep.h"
#include "app/onboarding/OnboardingFlowModel.h"
#include "companion/CompanionPreferences.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMEnvironment.h"
#include "kit/BMText.h"
#include "platform/PreferenceStore.h"
#include "support/SignalCounter.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "support/WidgetSnapshot.h"

namespace bm {
namespace {

using Kind = AccessRow::Kind;
using State = AccessRow::State;

// A home with one folder its owner cannot list, a file-watch limit of its
// own, no processes, and a session bus address where nothing listens.
struct AccessWorld {
  test::TempTree tree{"bm-permissions-"};
  std::string home = tree.dir("home");
  std::string limit = tree.file("max_user_watches", "8192\n");
  std::string proc = tree.dir("proc");
  std::string autostart = tree.dir("home/.config/autostart");
  WorkerPool workers;

  AccessWorld() { tree.dir("home/Locked", 0000); }
  ~AccessWorld() { ::chmod(tree.path("home/Locked").c_str(), 0755); }

  SystemAccessModel::Probes probes() {
    SystemAccessModel::Probes made;
    made.home = home;
    made.watchLimitPath = limit;
    made.procRoot = proc;
    made.autostartFolder = autostart;
    made.workers = &workers;
    const QString nowhere = QString::fromStdString("unix:path=" + tree.path("no-bus"));
    made.bus = [nowhere] { return probeSessionBus(nowhere); };
    made.canList = [](const std::string& path) {
      struct stat status {};
      return ::stat(path.c_str(), &status) == 0 && (status.st_mode & 0500) == 0500 && folderCanBeOpened(path);
    };
    return made;
  }
};

TEST(PermissionsTest, TheHomeRowCountsWhatItCannotRead) {
  struct Case {
    uint64_t count;
    bool complete;
    const char* status;
  };
  for (const Case& c : std::vector<Case>{{1, true, "1 folder it can\u2019t read"},
                                         {1, false, "1 folder it can\u2019t read"},
                                         {5, true, "5 folders it can\u2019t read"},
                                         {1234, false, "1,234+ folders it can\u2019t read"}}) {
    AccessRow row;
    row.state = AccessRow::State::fails;
    row.finding = AccessRow::Finding::unreadable;
    row.unreadable = c.count;
    row.unreadableComplete = c.complete;
    EXPECT_EQ(accessRowStatus(row).toStdString(), c.status) << c.count;
  }
  // The home itself is no folder in the home: the row says what it is.
  AccessFacts facts;
  facts.home = "/home/ann";
  facts.readability = HomeReadability{1, {{"/home/ann", true}}, true};
  EXPECT_EQ(accessRowStatus(accessRows(facts)[0]).toStdString(), "Your home folder can\u2019t be read");
  AccessRow readable;
  readable.finding = AccessRow::Finding::allReadable;
  EXPECT_EQ(accessRowStatus(readable), "All readable");
}

// The panel words what the rows found, the fix with the command in it.
TEST(PermissionsTest, EachRowIsWordedWithItsFix) {
  AccessFacts facts;
  facts.home = "/home/ann";
  facts.autostartPath = "/home/ann/.config/autostart/brindlemoor.desktop";
  facts.trayCompanion = true;
  std::vector<AccessRow> rows = accessRows(facts);
  for (const AccessRow& row : rows) EXPECT_EQ(accessRowStatus(row), "Looking\u2026");
  EXPECT_EQ(accessRowTitle(rows[0]), "Folders in your home");
  EXPECT_EQ(accessRowWhat(rows[5]),
            "The companion starts with your desktop through ~/.config/autostart/brindlemoor.desktop.");

  facts.account = "ann";
  facts.readability = HomeReadability{5, {{"/home/ann/VMs", true}, {"/home/ann/.cache/root-owned", false}}, true};
  facts.watches = WatchBudget{8192, 12, 8192};
  facts.bus = SessionBusFacts{false, "Not connected to D-Bus server", false, false};
  facts.autostart = false;
  rows = accessRows(facts);
  EXPECT_EQ(
      accessRowFix(rows[0]),
      "Can\u2019t read ~/VMs and ~/.cache/root-owned among them. To let ~/VMs in, run \u201cchmod u+rx "
      "~/VMs\u201d in a terminal. ~/.cache/root-owned belongs to another account: to give it back to yours, run "
      "\u201csudo chown -R ann: ~/.cache/root-owned\u201d. Each of the others needs one of the two, by who owns it.");
  EXPECT_EQ(accessRowStatus(rows[1]), "All 8,192 in use");
  EXPECT_EQ(accessRowFix(rows[1]),
            "Your apps hold every watch Linux allows. To raise the limit, run \u201cecho "
            "fs.inotify.max_user_watches=524288 | sudo tee /etc/sysctl.d/90-file-watches.conf && sudo sysctl "
            "--system\u201d in a terminal.");
  EXPECT_EQ(accessRowStatus(rows[2]), "Not connected");
  EXPECT_EQ(accessRowFix(rows[2]),
            "Start Brindlemoor from your desktop session, where DBUS_SESSION_BUS_ADDRESS is set. Linux said: Not "
            "connected to D-Bus server.");
  EXPECT_EQ(accessRowStatus(rows[3]), "Needs the session bus");
  EXPECT_EQ(accessRowFix(rows[3]), "It comes once the session bus does (see its row).");
  EXPECT_EQ(accessRowStatus(rows[5]), "Off");
  EXPECT_EQ(accessRowFix(rows[5]), "Turn on \u201cOpen at login\u201d in the companion\u2019s settings.");

  facts.readability = HomeReadability{3, {{"/home/ann/A", true}, {"/home/ann/B", true}, {"/home/ann/C", true}}, true};
  facts.watches = WatchBudget{65536, 14, 900};
  facts.bus = SessionBusFacts{true, {}, true, false};
  facts.autostart = true;
  rows = accessRows(facts);
  EXPECT_EQ(accessRowFix(rows[0]),
            "Can\u2019t read ~/A, ~/B and ~/C. To let them in, run \u201cchmod u+rx ~/A\u201d in a terminal, and the "
            "same for the others.");
  EXPECT_EQ(accessRowStatus(rows[1]), "Uses 14 of 65,536");
  EXPECT_EQ(accessRowStatus(rows[2]), "Connected");
  EXPECT_EQ(accessRowStatus(rows[3]), "A notification service is running");
  EXPECT_EQ(accessRowStatus(rows[4]), "No tray on this desktop");
  EXPECT_TRUE(accessRowFix(rows[4]).startsWith("On GNOME, turn on the AppIndicator extension"));
  EXPECT_EQ(accessRowStatus(rows[5]), "On");
  for (size_t i : {1, 2, 3, 5}) EXPECT_TRUE(accessRowFix(rows[i]).isEmpty()) << i;
}

// The login row says what the entry starts as the app decides at login:
// the companion while its tray setting is on, else the window; nothing
// without the entry.
TEST(PermissionsTest, TheLoginRowSaysWhatStartsAtLogin) {
  struct Case {
    std::optional<bool> entry;
    bool trayCompanion;
    const char* what;
  };
  const char* companion =
      "The companion starts with your desktop through ~/.config/autostart/org.brindlemoor.Brindlemoor.desktop.";
  const char* window =
      "Brindlemoor\u2019s window opens with your desktop through "
      "~/.config/autostart/org.brindlemoor.Brindlemoor.desktop.";
  const char* nothing = "Brindlemoor doesn\u2019t start with your desktop.";
  const Case cases[] = {
      {true, true, companion},       {true, false, window},  {std::nullopt, true, companion},
      {std::nullopt, false, window}, {false, true, nothing}, {false, false, nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << (c.entry ? (*c.entry ? "on" : "off") : "not known yet")
                                    << ", companion " << (c.trayCompanion ? "on" : "off"));
    AccessFacts facts;
    facts.home = "/home/ann";
    facts.autostartPath = "/home/ann/.config/autostart/org.brindlemoor.Brindlemoor.desktop";
    facts.autostart = c.entry;
    facts.trayCompanion = c.trayCompanion;
    const AccessRow row = accessRows(facts)[5];
    ASSERT_EQ(row.kind, Kind::autostart);
    EXPECT_EQ(accessRowWhat(row).toStdString(), c.what);
  }
}

// The home row's fix for each mix of folders, every instruction a whole
// sentence: a folder of another account is given back to this one, never
// opened to every account of the computer.
TEST(PermissionsTest, TheUnreadableFoldersFixSaysWhatEachNeeds) {
  struct Case {
    const char* name;
    HomeReadability found;
    const char* fix;
  };
  const Case cases[] = {
      {"one of yours",
       {1, {{"/home/ann/Locked", true}}, true},
       "Can\u2019t read ~/Locked. To let it in, run \u201cchmod u+rx ~/Locked\u201d in a terminal."},
      {"several of yours",
       {2, {{"/home/ann/A", true}, {"/home/ann/B", true}}, true},
       "Can\u2019t read ~/A and ~/B. To let them in, run \u201cchmod u+rx ~/A\u201d in a terminal, and the same for "
       "the other."},
      {"three of yours",
       {3, {{"/home/ann/A", true}, {"/home/ann/B", true}, {"/home/ann/C", true}}, true},
       "Can\u2019t read ~/A, ~/B and ~/C. To let them in, run \u201cchmod u+rx ~/A\u201d in a terminal, and the same "
       "for the others."},
      {"two of another account",
       {2, {{"/home/ann/build", false}, {"/home/ann/.cache/pods", false}}, true},
       "Can\u2019t read ~/build and ~/.cache/pods. They belong to another account: to give them back to yours, run "
       "\u201csudo chown -R ann: ~/build\u201d in a terminal, and the same for the other."},
      {"one of another account",
       {1, {{"/home/ann/build", false}}, true},
       "Can\u2019t read ~/build. It belongs to another account: to give it back to yours, run \u201csudo chown -R "
       "ann: ~/build\u201d in a terminal."},
      {"several of another account",
       {4, {{"/home/ann/build", false}, {"/home/ann/.cache/pods", false}}, false},
       "Can\u2019t read ~/build and ~/.cache/pods among them. They belong to another account: to give them back to "
       "yours, run \u201csudo chown -R ann: ~/build\u201d in a terminal, and the same for the others."},
      {"the home itself",
       {1, {{"/home/ann", true}}, true},
       "Can\u2019t read your home folder. To let Brindlemoor in, run \u201cchmod u+rx ~\u201d in a terminal."},
      {"the home itself, of another account",
       {1, {{"/home/ann", false}}, true},
       "Can\u2019t read your home folder. It belongs to another account: to give it back to yours, run "
       "\u201csudo chown -R ann: ~\u201d in a terminal."},
      {"one of each",
       {2, {{"/home/ann/VMs", true}, {"/home/ann/build", false}}, true},
       "Can\u2019t read ~/VMs and ~/build. To let ~/VMs in, run \u201cchmod u+rx ~/VMs\u201d in a terminal. ~/build "
       "belongs to another account: to give it back to yours, run \u201csudo chown -R ann: ~/build\u201d."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccessFacts facts;
    facts.home = "/home/ann";
    facts.account = "ann";
    facts.readability = c.found;
    const QString fix = accessRowFix(accessRows(facts)[0]);
    EXPECT_EQ(fix.toStdString(), c.fix);
    EXPECT_FALSE(fix.contains("o+rx"));
  }
}

// Every fix line ends as a sentence, Linux's own words included.
TEST(PermissionsTest, EveryFixEndsAsASentence) {
  AccessFacts facts;
  facts.home = "/home/ann";
  facts.account = "ann";
  facts.autostartPath = "/home/ann/.config/autostart/brindlemoor.desktop";
  facts.autostart = false;
  facts.readability = HomeReadability{3, {{"/home/ann/A", true}, {"/home/ann/B", false}}, false};
  for (const std::optional<uint64_t> limit : {std::optional<uint64_t>(8192), std::optional<uint64_t>()})
    for (const char* said : {"Not connected to D-Bus server", "Connection refused.", ""}) {
      facts.watches = WatchBudget{limit, 8192, 8192};
      facts.watchRefused = true;
      facts.bus = SessionBusFacts{false, said, false, false};
      int fixes = 0;
      for (const AccessRow& row : accessRows(facts)) {
        const QString fix = accessRowFix(row);
        if (fix.isEmpty()) continue;
        ++fixes;
        EXPECT_TRUE(fix.endsWith('.')) << fix.toStdString();
        EXPECT_FALSE(fix.endsWith("..")) << fix.toStdString();
      }
      EXPECT_EQ(fixes, 6) << said;
    }
  facts.bus = SessionBusFacts{true, {}, false, false};
  for (const AccessRow& row : accessRows(facts))
    if (row.kind == Kind::notifications || row.kind == Kind::tray) {
      EXPECT_TRUE(accessRowFix(row).endsWith('.')) << accessRowFix(row).toStdString();
    }
}

// With no address in the session, the probe says so at once: the bus
// library's default would start a bus through X11 and can hang the worker.
TEST(PermissionsTest, NoSessionAddressIsNoBusAndStartsNone) {
  test::NoSessionBus noBus;
  EXPECT_TRUE(sessionBusAddress().isEmpty());
  const SessionBusFacts facts = probeSessionBus();
  EXPECT_FALSE(facts.connected);
  EXPECT_FALSE(facts.error.empty());
  const std::string bus = noBus.tree().file("runtime/bus", "");
  EXPECT_EQ(sessionBusAddress().toStdString(), "unix:path=" + bus);
}

TEST(PermissionsTest, TheModelShowsWhatTheProbesFoundThroughItsSignals) {
  AccessWorld world;
  SystemAccessModel model(world.probes());
  EXPECT_EQ(model.row(Kind::homeFolders).state, State::checking);
  test::SignalCounter changed(&model, &SystemAccessModel::rowsChanged);
  test::SignalCounter settled(&model, &SystemAccessModel::settled);
  model.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return settled.count() == 1; }));
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(model.row(Kind::homeFolders).state, State::fails);
  EXPECT_EQ(accessRowFix(model.row(Kind::homeFolders)),
            "Can\u2019t read ~/Locked. To let it in, run \u201cchmod u+rx ~/Locked\u201d in a terminal.");
  EXPECT_EQ(model.row(Kind::fileWatches).state, State::works);
  EXPECT_EQ(accessRowStatus(model.row(Kind::fileWatches)), "Uses 0 of 8,192");
  for (Kind kind : {Kind::sessionBus, Kind::notifications, Kind::tray})
    EXPECT_EQ(model.row(kind).state, State::fails) << static_cast<int>(kind);
  EXPECT_EQ(model.row(Kind::autostart).state, State::off);

  // Fixed on disk: the next look says so.
  ::chmod(world.tree.path("home/Locked").c_str(), 0755);
  world.tree.file("home/.config/autostart/org.brindlemoor.Brindlemoor.desktop",
                  "[Desktop Entry]\nType=Application\nExec=brindlemoor --login-item\n");
  model.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return settled.count() == 2; }));
  EXPECT_EQ(model.row(Kind::homeFolders).state, State::works);
  EXPECT_EQ(model.row(Kind::autostart).state, State::works);
}

// The companion's setting decides what the entry starts: switched
// elsewhere while the rows are shown, the login row follows it at once,
// without looking at the system again.
TEST(PermissionsTest, TheLoginRowFollowsTheCompanionSetting) {
  AccessWorld world;
  world.tree.file("home/.config/autostart/org.brindlemoor.Brindlemoor.desktop",
                  "[Desktop Entry]\nType=Application\nExec=brindlemoor --login-item\n");
  PreferenceStore preferences(world.tree.path("preferences.json"));
  preferences.setBool(companionKeys::tray, true);
  SystemAccessModel::Probes probes = world.probes();
  probes.preferences = &preferences;
  SystemAccessModel model(probes);
  test::SignalCounter settled(&model, &SystemAccessModel::settled);
  model.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return settled.count() == 1; }));
  EXPECT_EQ(model.row(Kind::autostart).state, State::works);
  EXPECT_TRUE(accessRowWhat(model.row(Kind::autostart)).startsWith("The companion starts with your desktop"));

  test::SignalCounter changed(&model, &SystemAccessModel::rowsChanged);
  preferences.setBool(companionKeys::tray, false);
  ASSERT_TRUE(test::waitUntil([&] { return changed.count() == 1; }));
  EXPECT_TRUE(
      accessRowWhat(model.row(Kind::autostart)).startsWith("Brindlemoor\u2019s window opens with your desktop"));
  preferences.setBool(companionKeys::tray, true);
  ASSERT_TRUE(test::waitUntil([&] { return changed.count() == 2; }));
  EXPECT_TRUE(accessRowWhat(model.row(Kind::autostart)).startsWith("The companion starts with your desktop"));
  // A setting that is not the companion's changes no row.
  preferences.setBool(companionKeys::notifyDigest, true);
  QCoreApplication::processEvents();
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(settled.count(), 1);
}

// Whose a folder is comes from the probes, and the line that gives it back
// names the home's account.
TEST(PermissionsTest, AFolderOfAnotherAccountIsGivenBackToTheHomesAccount) {
  AccessWorld world;
  world.tree.dir("home/build", 0000);
  SystemAccessModel::Probes probes = world.probes();
  probes.account = "ann";
  const std::string build = world.tree.path("home/build");
  probes.ownsFolder = [build](const std::string& path) { return path != build; };
  SystemAccessModel model(probes);
  test::SignalCounter settled(&model, &SystemAccessModel::settled);
  model.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return settled.count() == 1; }));
  EXPECT_EQ(accessRowFix(model.row(Kind::homeFolders)).toStdString(),
            "Can\u2019t read ~/Locked and ~/build. To let ~/Locked in, run \u201cchmod u+rx ~/Locked\u201d in a "
            "terminal. ~/build belongs to another account: to give it back to yours, run \u201csudo chown -R ann: "
            "~/build\u201d.");
  ::chmod(build.c_str(), 0755);
}

// The tray row gives the app's own answer, the one the ring goes up by: a
// tray of the older kind shows it with no StatusNotifier host, and even
// without the session bus.
TEST(PermissionsTest, TheTrayRowIsTheAppsOwnAnswer) {
  for (const bool available : {true, false}) {
    AccessWorld world;
    SystemAccessModel::Probes probes = world.probes();
    int asked = 0;
    probes.trayAvailable = [&asked, available] {
      ++asked;
      return available;
    };
    SystemAccessModel model(probes);
    test::SignalCounter settled(&model, &SystemAccessModel::settled);
    model.refresh();
    ASSERT_TRUE(test::waitUntil([&] { return settled.count() == 1; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(model.row(Kind::sessionBus).state, State::fails);
    EXPECT_EQ(model.row(Kind::tray).state, available ? State::works : State::fails);
    EXPECT_EQ(accessRowStatus(model.row(Kind::tray)), available ? "A tray is running" : "Needs the session bus");
  }
}

TEST(PermissionsTest, ThePaneDrawsEveryRowAndItsFix) {
  AccessWorld world;
  PermissionStatusView pane(world.probes());
  test::SignalCounter refreshed(&pane, &PermissionStatusView::refreshed);
  pane.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return refreshed.count() == 1; }));
  QStringList shown;
  for (const BMText* text : pane.findChildren<BMText*>()) shown << text->text();
  for (const AccessRow& row : pane.model().rows()) {
    EXPECT_TRUE(shown.contains(accessRowTitle(row))) << accessRowTitle(row).toStdString();
    EXPECT_TRUE(shown.contains(accessRowWhat(row))) << accessRowWhat(row).toStdString();
    if (!accessRowFix(row).isEmpty()) {
      EXPECT_TRUE(shown.contains(accessRowFix(row))) << accessRowFix(row).toStdString();
    }
  }
  EXPECT_FALSE(shown.join(" ").contains("Granted"));
}

// The rows' answers come after the panel took its first size: it grows to
// hold them as far as the screen allows with its title bar counted, so no
// row is squeezed or cut and the window never reaches past the screen.
TEST(PermissionsTest, TheStandalonePanelGrowsToHoldItsAnsweredRows) {
  AccessWorld world;
  std::unique_ptr<QWidget> panel(makePermissionsPanel(nullptr, world.probes()));
  panel->setAttribute(Qt::WA_DeleteOnClose, false);
  auto* pane = panel->findChild<PermissionStatusView*>();
  ASSERT_NE(pane, nullptr);
  test::SignalCounter refreshed(pane, &PermissionStatusView::refreshed);
  panel->show();
  ASSERT_TRUE(test::waitUntil([&] { return refreshed.count() == 1; }));
  // The screen's free area less its inset holds the whole window, its
  // title bar included.
  const QRect room = panel->screen()->availableGeometry().adjusted(24, 24, -24, -24);
  const auto needed = [&] {
    const int bars = panel->frameGeometry().height() - panel->height();
    return std::min(pane->heightForWidth(pane->width()), room.height() - bars);
  };
  ASSERT_TRUE(test::waitUntil([&] {
    QApplication::processEvents();
    return panel->height() >= needed();
  })) << panel->height()
      << " for " << needed();
  EXPECT_TRUE(room.contains(panel->frameGeometry()))
      << panel->frameGeometry().top() << "+" << panel->frameGeometry().height() << " in " << room.top() << "+"
      << room.height();
  // More than the rows of "Looking" it opened with.
  EXPECT_GT(panel->height(), pane->heightForWidth(pane->width()) / 2);
}

// Folders it cannot read under long names and a desktop without a
// notification service or a tray: the longest fixes. On a 1366 × 768 screen
// under a title bar, and at the panel's smallest size, every row is whole:
// what the window cannot hold scrolls.
TEST(PermissionsTest, ThePanelShowsEveryRowWholeAtEverySize) {
  AccessWorld world;
  const std::vector<std::string> locked = {
      "home/Recordings of the spring and autumn concerts of the choir, not yet sorted or named by year or piece",
      "home/Virtual Machines kept from the old laptop and the one before it, with their disks and snapshots"};
  for (const std::string& folder : locked) world.tree.dir(folder, 0000);
  SystemAccessModel::Probes probes = world.probes();
  probes.bus = [] { return SessionBusFacts{true, {}, false, false}; };
  probes.trayAvailable = [] { return false; };
  std::unique_ptr<QWidget> panel(makePermissionsPanel(nullptr, probes));
  panel->setAttribute(Qt::WA_DeleteOnClose, false);
  renderContext::set(panel.get(), {BMScheme::light, true, false, false});
  auto* pane = panel->findChild<PermissionStatusView*>();
  auto* scroll = panel->findChild<QScrollArea*>();
  ASSERT_TRUE(pane && scroll);
  test::SignalCounter refreshed(pane, &PermissionStatusView::refreshed);
  panel->show();
  ASSERT_TRUE(test::waitUntil([&] { return refreshed.count() == 1; }));
  const QString fix = accessRowFix(pane->model().row(Kind::homeFolders));
  EXPECT_EQ(fix.toStdString(),
            "Can\u2019t read ~/Locked, ~/Recordings of the spring and autumn concerts of the choir, not yet sorted or "
            "named by year or piece and ~/Virtual Machines kept from the old laptop and the one before it, with their "
            "disks and "
            "snapshots. To let them in, run \u201cchmod u+rx ~/Locked\u201d in a terminal, and the same for the "
            "others.");

  // The rows the answers built show on the next turns of the event loop.
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
  const int rows = pane->heightForWidth(pane->width());
  const QMargins titleBar(0, 30, 0, 0);
  const QRect laptop(0, 0, 1366, 768);
  const QRect onLaptop =
      fittedWindowFrame(QSize(panel->width(), rows), titleBar, laptop, laptop.center()).marginsRemoved(titleBar);
  struct Size {
    const char* name;
    QSize size;
  };
  for (const Size& at : {Size{"1366 x 768", onLaptop.size()}, Size{"smallest", panel->minimumSize()}}) {
    SCOPED_TRACE(at.name);
    panel->resize(at.size);
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    EXPECT_EQ(panel->size(), at.size) << panel->width() << "x" << panel->height() << " for " << at.size.width() << "x"
                                      << at.size.height() << " rows " << rows;
    test::snapshotWidget(*panel, QString("permissions-panel-%1").arg(at.size.height()));
    EXPECT_GE(scroll->widget()->height(), scroll->widget()->heightForWidth(scroll->widget()->width()));
    EXPECT_GE(pane->height(), rows);
    EXPECT_EQ(test::cutTexts(*panel), std::vector<std::string>());
    // What the window cannot hold, it scrolls to.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, at.size.height() < rows);
    // Each fix shows every line it has, none cut short.
    for (const AccessRow& row : pane->model().rows()) {
      if (accessRowFix(row).isEmpty()) continue;
      const BMText* shown = nullptr;
      for (const BMText* text : pane->findChildren<BMText*>())
        if (text->text() == accessRowFix(row)) shown = text;
      ASSERT_TRUE(shown) << accessRowFix(row).toStdString();
      BMText whole(shown->text(), shown->textFont(), shown->color());
      whole.setLineSpacing(2);
      EXPECT_GE(shown->height() + 0.5, whole.heightForLineWidth(shown->width()))
          << shown->height() << " of " << whole.heightForLineWidth(shown->width()) << ": "
          << shown->text().toStdString();
    }
  }
  EXPECT_TRUE(laptop.contains(onLaptop.marginsAdded(titleBar)));
  for (const std::string& folder : locked) ::chmod(world.tree.path(folder).c_str(), 0755);
}

// The onboarding's access step draws the same rows as the panel, and no
// switch beside them: Linux has none.
TEST(PermissionsTest, TheOnboardingDrawsTheSameTruth) {
  AccessWorld world;
  PreferenceStore store(world.tree.path("preferences.json"));
  OnboardingFlowModel flow({&store, nullptr, [] { return true; }, {}});
  OnbDiskAccessStep step(flow, DiskAccessProbe(world.workers, [] { return true; }), world.probes());
  ASSERT_TRUE(test::waitUntil([&] { return step.access().isSettled(); }));
  QApplication::processEvents();
  QStringList shown;
  for (const BMText* text : step.findChildren<BMText*>()) shown << text->text();
  bool anyFails = false;
  for (const AccessRow& row : step.access().rows()) {
    EXPECT_TRUE(shown.contains(accessRowTitle(row))) << accessRowTitle(row).toStdString();
    EXPECT_TRUE(shown.contains(accessRowStatus(row))) << accessRowStatus(row).toStdString();
    // Every row that needs a fix has one, said in the Permissions panel.
    if (row.state == State::fails) {
      EXPECT_FALSE(accessRowFix(row).isEmpty()) << accessRowTitle(row).toStdString();
    }
    anyFails = anyFails || row.state == State::fails;
  }
  ASSERT_TRUE(anyFails);
  // "Needs a fix" in the short rows says where the fixes are.
  EXPECT_TRUE(shown.contains(fixesAreInPermissions()));
  EXPECT_EQ(step.findChildren<AccessRowsView*>().size(), 1);
}

// What Brindlemoor reads and measures, said where the user first meets it:
// a measuring walk opens files for their block map without reading them,
// and a file system mounted inside the home is not measured.
TEST(PermissionsTest, WhatItReadsAndMeasuresIsSaidTruly) {
  AccessWorld world;
  PreferenceStore store(world.tree.path("preferences.json"));
  OnboardingFlowModel flow({&store, nullptr, [] { return true; }, {}});
  OnbDiskAccessStep step(flow, DiskAccessProbe(world.workers, [] { return true; }), world.probes());
  PermissionStatusView pane(world.probes());
  ASSERT_TRUE(test::waitUntil([&] { return step.access().isSettled(); }));
  const auto shown = [](QWidget& root) {
    QStringList texts;
    for (const BMText* text : root.findChildren<BMText*>()) texts << text->text();
    return texts.join("\n");
  };
  struct Case {
    const char* where;
    QString texts;
    std::vector<const char*> says;
  };
  const Case cases[] = {
      {"onboarding",
       shown(step),
       {"It reads a file\u2019s contents only to compare copies, or to read what describes your apps, "
        "files, folders and Trash, like menu entries, the recent-files list,",
        "It measures the folders of your home on its own disk, and what it cannot list it cannot see."}},
      {"permissions",
       shown(pane),
       {"It reads names, sizes and dates, and a file\u2019s contents only to compare copies or to read what describes "
        "your apps, files, folders and Trash.",
        "Brindlemoor measures the folders of your home on its own disk; what your account cannot read it cannot "
        "see."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    for (const char* sentence : c.says) EXPECT_TRUE(c.texts.contains(sentence)) << sentence;
    // The recent-files list describes files, not apps or folders.
    for (const char* untrue : {"opens a file only", "every folder", "apps, folders and Trash"})
      EXPECT_FALSE(c.texts.contains(untrue)) << untrue;
  }
}

// The probes run on a worker; the pane is closed while they run, and their
// answer lands afterwards: dropped, nothing touched.
TEST(PermissionsTest, AnAnswerLandingAfterThePaneIsGoneTouchesNothing) {
  AccessWorld world;
  SystemAccessModel::Probes probes = world.probes();
  auto gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> open = gate->get_future().share();
  probes.canList = [open](const std::string&) {
    open.wait();
    return true;
  };
  auto pane = std::make_unique<PermissionStatusView>(probes);
  pane->refresh();
  pane.reset();
  gate->set_value();
  ASSERT_TRUE(test::waitUntil([&] { return world.workers.idle(); }));
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace bm
