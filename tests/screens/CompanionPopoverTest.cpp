/*
 * Tests the companion: its popover, its tray texts and its settings pane. Two small worlds replace
 * the surroundings. One gives the popover a real centre with a fixed clock, a Trash of known size
 * and an emptying step that merely counts; the other gives the settings pane a preference store
 * and keeps the answers to notification requests for the test to call. Tests press real buttons
 * and switches, let the widgets rebuild, and look them up again before the next check. Others
 * compare plain texts, or have the tour write its pictures and load them back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QTemporaryDir>

#include "app/AppContext.h"
#include "base/ByteFormat.h"
#include "companion/qt/CompanionCenter.h"
#include "disk/GrowthForecast.h"
#include "disk/qt/GrowthHistory.h"
#include "jobs/qt/WorkCenter.h"
#include "kit/BMButton.h"
#include "kit/BMSheetHost.h"
#include "kit/BMText.h"
#include "platform/HomePaths.h"
#include "platform/PreferenceStore.h"
#include "screens/companion/CompanionPopover.h"
#include "screens/companion/CompanionWords.h"
#include "support/WaitUntil.h"
#include "support/WidgetSnapshot.h"
#include "tour/CompanionSnapshots.h"
#include "tour/FixtureDisk.h"
#include "vault/qt/PutBackQueue.h"

namespace bm {
namespace {

TEST(CompanionPopover, WeekLine) {
  WeekGrowth week;
  // 2.1 times 1024 cubed, rounded down, which the line shows as +2.1 GB.
  week.bytes = 2254857830;
  const uint64_t GiB = 1073741824;
  GrowthForecast forecast;
  forecast.threshold = 10 * GiB;
  forecast.currentFree = 22 * GiB;
  // Negative, because free space shrinks by one GiB a day. The days count down to the threshold
  // and not to zero: (22 - 10) / 1 gives 12.
  forecast.bytesPerDay = -1.0 * GiB;
  GrowthForecast soon = forecast;
  // Half a GiB above the threshold is half a day at this rate. The line then says "within a day"
  // instead of giving a count.
  soon.currentFree = 10 * GiB + GiB / 2;
  struct Case {
    ForecastStatus status;
    QString expected;
  };
  // While samples are still being collected only the growth is shown. Below the threshold the line
  // names the threshold itself, 10 GB, in place of a forecast.
  const Case cases[] = {
      {ForecastStatus{ForecastStatus::Collecting{2}}, "+2.1 GB"},
      {ForecastStatus{ForecastStatus::Steady{20}}, "+2.1 GB \u00b7 not filling up"},
      {ForecastStatus{ForecastStatus::Filling{forecast}}, "+2.1 GB \u00b7 full in ~12 days"},
      {ForecastStatus{ForecastStatus::Filling{soon}}, "+2.1 GB \u00b7 full within a day"},
      {ForecastStatus{ForecastStatus::BelowThreshold{5, forecast}}, "+2.1 GB \u00b7 under 10 GB free"},
  };
  for (const Case& c : cases) EXPECT_EQ(companionWeekLine(week, c.status), c.expected);
}

TEST(CompanionPopover, CapacityLineAndEmptyTrashTexts) {
  EXPECT_EQ(companionCapacityLine(GrowthSample(Date{0}, 100, 100, 1024)), "of 1.0 KB");
  // An unmeasured Trash still gets a complete question: it speaks of everything in the Trash and
  // leaves the size out. A known size of 2469606195 bytes reads as 2.3 GB.
  EXPECT_EQ(CompanionPopover::emptyTrashDetail(std::nullopt),
            "Brindlemoor will erase everything in your Trash for good. Put Back only works while items are still in "
            "the Trash, so nothing in it can come back afterwards.");
  EXPECT_TRUE(CompanionPopover::emptyTrashDetail(2469606195)
                  .startsWith("Brindlemoor will erase the 2.3 GB in your "
                              "Trash for good."));
}

// The center hands up why it does not watch; the footer says it.
TEST(CompanionPopover, TheWatchProblemIsWordedAtTheFooter) {
  using Problem = CompanionCenter::WatchProblem;
  // The two causes are worded apart: one is a refusal, the other names the system limit that was
  // used up.
  EXPECT_EQ(CompanionWords::watchProblem(Problem::refused), QString("Not watching \u2014 Linux didn't allow it"));
  EXPECT_EQ(CompanionWords::watchProblem(Problem::budgetRanOut),
            QString("Not watching \u2014 Linux\u2019s file-watch limit (fs.inotify.max_user_watches) ran out"));
}

// A popup over a Trash of 2.3 GB that empties into a counter.
struct TrashWorld {
  // The order of the members matters. The centre holds pointers to the preferences, the history
  // and the put-back queue of the work centre, so it is declared after them and destroyed first.
  // The folder comes first because both files lie in it and it must go last.
  QTemporaryDir folder;
  PreferenceStore preferences{folder.filePath("preferences.json").toStdString()};
  std::unique_ptr<GrowthHistory> history;
  WorkCenter work;
  std::unique_ptr<CompanionCenter> center;
  int emptied = 0;
  TrashWorld() {
    GrowthHistory::Environment growth;
    growth.now = [] { return Date{1741964400}; };
    growth.readVolume = [](Date) { return std::nullopt; };
    // Background work runs inside the call, so the history and the centre need no thread of their
    // own in these tests.
    growth.runInBackground = [](std::function<void()> work) { work(); };
    history = std::make_unique<GrowthHistory>(folder.filePath("growth.json").toStdString(), growth);
    CompanionCenter::Environment env;
    env.preferences = &preferences;
    env.now = [] { return Date{1741964400}; };
    env.runInBackground = [](std::function<void()> work) { work(); };
    // The handler the centre passes in is dropped, and a watcher with an empty one is returned.
    // The centre believes it is watching, but no file event reaches it.
    env.startWatcher = [](DiskWatcher::Handler, std::string&) {
      return std::make_shared<DiskWatcher>(DiskWatcher::Options{}, DiskWatcher::Handler{});
    };
    env.measureTrash = [](std::stop_token) -> std::optional<uint64_t> { return 2469606195; };
    // Counts the call and reports an empty list of errors, which means success. The lambda keeps a
    // pointer to this object, so the world must stay where it was built.
    env.emptyTrash = [this](const TrashEmptying&) {
      ++emptied;
      return std::vector<TrashEmptyError>{};
    };
    env.growth = history.get();
    env.putBacks = &PutBackQueue::of(work);
    center = std::make_unique<CompanionCenter>(env);
    center->startWatching();
    // Lets queued notifications from startWatching() arrive before a popover is built over the
    // centre.
    QCoreApplication::processEvents();
  }
};

// Finds a button by its exact text, skipping those hidden within root. Visibility is judged
// relative to root, so this works even when root itself is not on screen. Widgets may be rebuilt
// after a click; look the button up again instead of keeping the pointer.
BMButton* buttonTitled(QWidget& root, const QString& title) {
  for (BMButton* button : root.findChildren<BMButton*>())
    if (button->text() == title && button->isVisibleTo(&root)) return button;
  return nullptr;
}

// "Empty…" asks with the kit's sheet over the popup, never a message box:
// Cancel leaves the Trash alone, Empty Trash empties it.
TEST(CompanionPopover, EmptyingTheTrashAsksWithTheKitsSheet) {
  for (BMScheme scheme : {BMScheme::light, BMScheme::dark}) {
    // A new world for each scheme, so that the count of emptied Trashes starts at zero again.
    TrashWorld world;
    CompanionPopover popover(*world.center, *world.history, [] { return Date{1741964400}; }, {});
    renderContext::set(&popover, {scheme, true, false, true});
    popover.resize(popover.sizeHint());
    test::renderWidget(popover);
    // The button may not be there after the first drawing, so its appearance is awaited.
    ASSERT_TRUE(test::waitUntil([&] { return buttonTitled(popover, "Empty\u2026") != nullptr; }));
    buttonTitled(popover, "Empty\u2026")->click();
    ASSERT_TRUE(popover.sheetHost() && popover.sheetHost()->isPresenting());
    QWidget* sheet = popover.sheetHost()->sheet();
    EXPECT_EQ(sheet->accessibleName(), CompanionPopover::emptyTrashQuestion());
    // The sheet fits the narrow popup, its message whole.
    EXPECT_TRUE(popover.rect().contains(QRect(sheet->mapTo(&popover, QPoint(0, 0)), sheet->size())));
    // Each text must be as tall as its words need at the width it was given; a smaller height
    // would cut off lines. The half pixel allows for rounding to whole pixels.
    for (BMText* text : sheet->findChildren<BMText*>())
      EXPECT_GE(text->height() + 0.5, text->heightForLineWidth(text->width())) << text->text().toStdString();
    test::snapshotWidget(popover, QString("companion-empty-trash-%1").arg(scheme == BMScheme::dark ? "dark" : "light"));

    // Searched within the sheet and not in the whole popover, so a button of the same name
    // elsewhere could not be pressed by mistake.
    buttonTitled(*sheet, "Cancel")->click();
    EXPECT_FALSE(popover.sheetHost()->isPresenting());
    EXPECT_EQ(world.emptied, 0);

    buttonTitled(popover, "Empty\u2026")->click();
    buttonTitled(*popover.sheetHost()->sheet(), "Empty Trash")->click();
    EXPECT_FALSE(popover.sheetHost()->isPresenting());
    // The sheet closes at once, but the emptying may come a moment later.
    EXPECT_TRUE(test::waitUntil([&] { return world.emptied == 1; }));
  }
}

// While a Put Back runs anywhere, "Empty…" waits and the line under the
// Trash row says why.
TEST(CompanionPopover, APutBackHoldsEmptyingBackAndSaysWhy) {
  TrashWorld world;
  CompanionPopover popover(*world.center, *world.history, [] { return Date{1741964400}; }, {});
  popover.resize(popover.sizeHint());
  test::renderWidget(popover);
  ASSERT_TRUE(test::waitUntil([&] { return buttonTitled(popover, "Empty\u2026") != nullptr; }));
  const QString words = "Put Back is still running; empty the Trash when it has finished.";
  // Rebuilt widgets show on the next turn: nothing until then.
  auto emptyEnabled = [&]() -> std::optional<bool> {
    BMButton* empty = buttonTitled(popover, "Empty\u2026");
    return empty ? std::optional(empty->isEnabled()) : std::nullopt;
  };
  auto says = [&] {
    for (const BMText* text : popover.findChildren<BMText*>())
      if (text->text() == words && text->isVisibleTo(&popover)) return true;
    return false;
  };
  EXPECT_EQ(emptyEnabled(), true);
  EXPECT_FALSE(says());

  std::function<void()> finish;
  // The job keeps its completion callback and does not call it, which leaves the Put Back running
  // until the test calls finish().
  PutBackQueue::of(world.work).run(Uuid::random(), [&](std::function<void()> finished) { finish = finished; });
  ASSERT_TRUE(test::waitUntil([&] { return emptyEnabled() == false && says(); }));
  test::snapshotWidget(popover, "companion-empty-trash-waits");
  finish();
  // Both must change back together: the button is enabled again and the explanation is gone.
  ASSERT_TRUE(test::waitUntil([&] { return emptyEnabled() == true && !says(); }));
}

TEST(CompanionPopover, TheTourDrawsThePopoverAndTheSettings) {
  QTemporaryDir scratch;
  // With the variable set, the pictures stay in that directory for someone to look at. Otherwise
  // they go to a temporary folder that disappears with the test.
  const QString directory = qEnvironmentVariableIsSet("BM_TEST_SNAPSHOT_DIR")
                                ? qEnvironmentVariable("BM_TEST_SNAPSHOT_DIR") + "/companion"
                                : scratch.path();
  // Over a home of its own, empty: the companion finds nothing of the
  // removed app there.
  QTemporaryDir home;
  const std::unique_ptr<AppContext> context =
      AppContext::ofHome(HomePaths::forFixture(home.filePath("home").toStdString()), fixtureDiskCentres());
  const QStringList written = writeCompanionSnapshots(directory, *context);
  // Seven states in two schemes make 14 pictures. Each must be in the returned list and also load
  // as an image, since a path alone does not show that a readable file was written.
  for (const QString state : {"popover", "popover-low-disk", "popover-not-watching", "popover-measuring",
                              "popover-put-back-running", "popover-empty-trash", "settings"})
    for (const QString scheme : {"light", "dark"}) {
      const QString file = QDir(directory).filePath(state + "-" + scheme + ".png");
      EXPECT_TRUE(written.contains(file)) << file.toStdString();
      EXPECT_FALSE(QImage(file).isNull()) << file.toStdString();
    }
}

}  // namespace
}  // namespace bm

#include "companion/CompanionPreferences.h"
#include "kit/BMScroll.h"
#include "kit/BMToggle.h"
#include "platform/PreferenceStore.h"
#include "screens/companion/CompanionSettingsView.h"
#include "screens/companion/CompanionTray.h"

namespace bm {
namespace {

TEST(CompanionTray, TooltipCarriesTheFigureOnlyWhenAsked) {
  // With no figure known yet, the tooltip is the bare name even when the figure is wanted.
  EXPECT_EQ(companionTrayTooltip(std::nullopt, true), "Brindlemoor");
  EXPECT_EQ(companionTrayTooltip(QString("12 GB"), true), "Brindlemoor, 12 GB free");
  EXPECT_EQ(companionTrayTooltip(QString("12 GB"), false), "Brindlemoor");
  EXPECT_FALSE(companionTrayIcon(Qt::white).isNull());
}

struct SettingsWorld {
  QTemporaryDir folder;
  PreferenceStore preferences{folder.filePath("preferences.json").toStdString()};
  int applied = 0;
  // Requests are stored and not answered, so a test can look at the state between asking and
  // answering and then decide the outcome itself.
  std::vector<std::function<void(bool)>> asks;
  CompanionSettingsView::Services services() {
    CompanionSettingsView::Services s;
    s.preferences = &preferences;
    s.applyTraySetting = [this] {
      ++applied;
      // Runs each time the tray setting is applied: whoever applies it may read the store, so the
      // value has to be there already.
      EXPECT_TRUE(preferences.boolValue(companionKeys::tray).has_value());  // written first
    };
    s.requestNotifications = [this](std::function<void(bool)> answer) { asks.push_back(std::move(answer)); };
    s.notificationsAvailable = [] { return true; };
    return s;
  }
};

// Gives back the switches in the order of their rows, after pending rebuilds. Two passes let one
// rebuild trigger another. processEvents() does not carry out deleteLater() here, so the deferred
// deletions are sent explicitly; otherwise replaced switches could still be found. The pointers
// hold until the next rebuild, so call this again after a click.
std::vector<BMToggle*> toggles(QWidget& view) {
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QList<BMToggle*> found = view.findChildren<BMToggle*>();
  return {found.begin(), found.end()};
}

TEST(CompanionSettingsView, TheTraySwitchGovernsTheRest) {
  SettingsWorld world;
  CompanionSettingsView view(world.services());
  std::vector<BMToggle*> all = toggles(view);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_FALSE(all[0]->isChecked());
  EXPECT_TRUE(all[1]->isChecked());  // the free-space figure is on by default
  // Index 2 is missing on purpose: the test says nothing about whether that switch depends on the
  // tray.
  for (int i : {1, 3, 4, 5}) EXPECT_FALSE(all[i]->isEnabled()) << i;
  all[0]->click();
  EXPECT_EQ(world.preferences.boolValue(companionKeys::tray), true);
  EXPECT_EQ(world.applied, 1);
  // Fetched again, because the click may have replaced the rows.
  all = toggles(view);
  for (int i : {1, 3, 4, 5}) EXPECT_TRUE(all[i]->isEnabled()) << i;
}

// Each row says what happens on this desktop: with a tray, the tray item,
// its tooltip and a quiet start; without one, that closing the window quits,
// that there is no tooltip, and that login opens the window.
TEST(CompanionSettingsView, TheRowsSayWhatHappensOnThisDesktop) {
  for (const bool trayShown : {true, false}) {
    SCOPED_TRACE(trayShown);
    SettingsWorld world;
    // The tray is switched on in both rounds, so the differences below come from the desktop
    // alone.
    world.preferences.setBool(companionKeys::tray, true);
    CompanionSettingsView::Services services = world.services();
    services.trayAvailable = [trayShown] { return trayShown; };
    CompanionSettingsView view(services);
    QStringList shown;
    for (const BMText* text : view.findChildren<BMText*>()) shown << text->text();
    const QString all = shown.join('\n');
    EXPECT_EQ(all.contains("Closing the window leaves just the tray item."), trayShown);
    EXPECT_EQ(all.contains("Starts quietly in the tray, without a window."), trayShown);
    EXPECT_EQ(all.contains("This desktop shows no tray, so there is no tray item: closing the window quits "
                           "Brindlemoor."),
              !trayShown);
    EXPECT_EQ(all.contains(QString::fromUtf8("Opens Brindlemoor\u2019s window when you log in: this desktop has no "
                                             "tray to start quietly in.")),
              !trayShown);
    // The setting is on, yet without a tray there is no tooltip to carry the figure, so its switch
    // is disabled.
    EXPECT_EQ(toggles(view)[1]->isEnabled(), trayShown);  // the tooltip's figure
  }
}

// What the companion watches is named as it is: the folders apps are
// installed in and the Trash (not the whole home), no Applications folder.
TEST(CompanionSettingsView, TheHeaderNamesWhatIsWatchedHere) {
  SettingsWorld world;
  CompanionSettingsView view(world.services());
  QStringList shown;
  for (const BMText* text : view.findChildren<BMText*>()) shown << text->text();
  EXPECT_TRUE(shown.join('\n').contains("It watches your apps' folders and the Trash with file-system events"))
      << shown.join('\n').toStdString();
  EXPECT_FALSE(shown.join('\n').contains("Applications")) << shown.join('\n').toStdString();
}

// Turning a notification on, far down the pane, keeps the pane where it
// was scrolled and the switch the keyboard had; the message a refusal brings
// comes into view.
TEST(CompanionSettingsView, ASwitchTurnedDownThePaneKeepsItsPlace) {
  SettingsWorld world;
  world.preferences.setBool(companionKeys::tray, true);
  BMScroll scroll(new CompanionSettingsView(world.services()));
  renderContext::set(&scroll, {BMScheme::light, true, false, false});
  // Low enough that the pane cannot fit and has to scroll; the check on the bar's maximum below
  // makes sure of it.
  scroll.resize(520, 260);
  test::renderWidget(scroll);
  // The keyboard is the active window's.
  QApplication::setActiveWindow(&scroll);
  QScrollBar* bar = scroll.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  std::vector<BMToggle*> all = toggles(scroll);
  ASSERT_EQ(all.size(), 6u);
  all[5]->setFocus();
  all[5]->click();
  ASSERT_EQ(world.asks.size(), 1u);
  // The rows are built again on the next turns.
  for (int i = 0; i < 3; ++i) all = toggles(scroll);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(all[5]->hasFocus());
  world.asks[0](false);
  for (int i = 0; i < 3; ++i) all = toggles(scroll);
  EXPECT_TRUE(all[5]->hasFocus());
  // No exact position is asked for here: the pane may scroll to bring the message into view, but
  // it must not jump back to the top.
  EXPECT_GT(bar->value(), 0);
  QWidget* notice = nullptr;
  for (BMText* text : scroll.findChildren<BMText*>())
    if (text->text().startsWith("No notification service") && text->isVisibleTo(&scroll)) notice = text;
  ASSERT_TRUE(notice);
  // Mapped into the viewport's coordinates, so that the rectangle tells where the message lies in
  // the visible part and not in the whole pane.
  const QRect shown(notice->mapTo(scroll.viewport(), QPoint(0, 0)), notice->size());
  EXPECT_TRUE(scroll.viewport()->rect().contains(shown));
}

TEST(CompanionSettingsView, ARefusedNotificationTurnsItsSwitchOffAgain) {
  SettingsWorld world;
  world.preferences.setBool(companionKeys::tray, true);
  CompanionSettingsView view(world.services());
  std::vector<BMToggle*> all = toggles(view);
  all[4]->click();
  // The choice is stored as soon as the switch is turned, while the request is still open. A
  // refusal then writes it back to false.
  EXPECT_EQ(world.preferences.boolValue(companionKeys::notifyLowDisk), true);
  ASSERT_EQ(world.asks.size(), 1u);
  world.asks[0](false);
  EXPECT_EQ(world.preferences.boolValue(companionKeys::notifyLowDisk), false);
  // Turning one off asks nothing.
  all = toggles(view);
  all[3]->click();
  all = toggles(view);
  all[3]->click();
  // One request came from the first switch and one from turning this one on. The other click adds
  // none, so the count stays at 2.
  EXPECT_EQ(world.asks.size(), 2u);
}

}  // namespace
}  // namespace bm
