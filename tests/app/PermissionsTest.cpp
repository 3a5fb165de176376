#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <future>
#include <memory>

#include "app/NoSessionBus.h"
#include "app/PermissionsPane.h"
#include "app/onboarding/DiskAccessStep.h"
#include "app/onboarding/OnboardingFlowModel.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMText.h"
#include "platform/PreferenceStore.h"
#include "support/SignalCounter.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"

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
    row.unreadable = c.count;
    row.unreadableComplete = c.complete;
    EXPECT_EQ(accessRowStatus(row).toStdString(), c.status) << c.count;
  }
  AccessRow readable;
  readable.status = "All readable";
  EXPECT_EQ(accessRowStatus(readable), "All readable");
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
  EXPECT_EQ(model.row(Kind::homeFolders).fix, "Can\u2019t read ~/Locked. To let it in: chmod u+rx ~/Locked");
  EXPECT_EQ(model.row(Kind::fileWatches).state, State::works);
  EXPECT_EQ(model.row(Kind::fileWatches).status, "Uses 0 of 8,192");
  for (Kind kind : {Kind::sessionBus, Kind::notifications, Kind::tray})
    EXPECT_EQ(model.row(kind).state, State::fails) << model.row(kind).title;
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
    EXPECT_EQ(model.row(Kind::tray).status, available ? "A tray is running" : "Needs the session bus");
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
    EXPECT_TRUE(shown.contains(QString::fromStdString(row.title))) << row.title;
    if (!row.fix.empty()) {
      EXPECT_TRUE(shown.contains(QString::fromStdString(row.fix))) << row.fix;
    }
  }
  EXPECT_FALSE(shown.join(" ").contains("Granted"));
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
    EXPECT_TRUE(shown.contains(QString::fromStdString(row.title))) << row.title;
    EXPECT_TRUE(shown.contains(accessRowStatus(row))) << accessRowStatus(row).toStdString();
    // Every row that needs a fix has one, said in the Permissions panel.
    if (row.state == State::fails) {
      EXPECT_FALSE(row.fix.empty()) << row.title;
    }
    anyFails = anyFails || row.state == State::fails;
  }
  ASSERT_TRUE(anyFails);
  // "Needs a fix" in the short rows says where the fixes are.
  EXPECT_TRUE(shown.contains(fixesAreInPermissions()));
  EXPECT_EQ(step.findChildren<AccessRowsView*>().size(), 1);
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
