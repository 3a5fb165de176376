/*
 * Drives a CompanionCenter through a faked environment and checks what it watches, stores,
 * announces and refuses. A World supplies the clock, preferences, app snapshots, leftover plans
 * and Trash results, and counts how often each piece of work is asked for. A usual test launches a
 * center, swaps the app snapshot, reports a disk change and then calls settle(), because results
 * come back through the Qt event loop. Background work runs at once by default; tests about
 * overlapping work put it in a queue and run it by hand. Centers made from the same World share
 * one store file, which is how saving and reloading are checked.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "apps/OrphanLeftoverPlanner.h"
#include "companion/qt/CompanionCenter.h"
#include "disk/qt/GrowthHistory.h"
#include "jobs/qt/WorkCenter.h"
#include "platform/Notifier.h"
#include "platform/PreferenceStore.h"
#include "support/AppHome.h"
#include "support/FixturePaths.h"
#include "support/LinuxAppHome.h"
#include "support/SignalCounter.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "vault/Nonce.h"
#include "vault/qt/MoveWords.h"
#include "vault/qt/PutBackQueue.h"

namespace bm {
namespace {

// Keeps requests in a list instead of showing them, so a test can count and read them. The tests
// play the user's answer by calling the center's route() themselves rather than through the stored
// handler.
class RecordingNotifier : public Notifier {
 public:
  bool available() const override { return true; }
  void post(const Request& request) override { posted.push_back(request); }
  void setResponseHandler(ResponseHandler h) override { handler = std::move(h); }
  std::vector<Request> posted;
  ResponseHandler handler;
};

// Holds the state behind the fake environment. The callbacks capture this object by pointer, so it
// has to outlive each center built from it; the tests get that by declaring the World first.
struct World {
  test::TempTree tree;
  PreferenceStore preferences{tree.path("config/preferences.json")};
  RecordingNotifier notifier;
  // Time stands still unless a test changes it, so due times can be compared exactly.
  Date clock{1'800'000'000};
  int watchersStarted = 0;
  bool refuseWatcher = false;
  std::string refusal = "no inotify";
  DiskWatcher::Handler watcherHandler;
  int reads = 0;
  InstalledAppsSnapshot apps;
  int plans = 0;
  // Left empty, this makes planLeftovers answer nullopt, which means no plan could be had. That
  // differs from a plan without groups.
  std::function<std::optional<OrphanLeftoverPlan>(std::stop_token)> plan;
  int trashMeasures = 0;
  std::optional<uint64_t> trashSize = 4096;
  std::vector<TrashEmptyError> emptyErrors;
  int empties = 0;
  std::vector<std::string> uninstalledPaths;

  // Each call builds a new set of callbacks over the same World, so a test may replace single
  // callbacks in its copy, or open a second center on the same files and counters.
  CompanionCenter::Environment environment() {
    CompanionCenter::Environment env;
    env.preferences = &preferences;
    env.now = [this] { return clock; };
    env.storePath = tree.path("data/companion.json");
    // Runs the work before returning, so only the delivery of its result is left for settle().
    // Tests that need something to happen while work is pending replace this with a queue.
    env.runInBackground = [](std::function<void()> work) { work(); };
    env.startWatcher = [this](DiskWatcher::Handler handler, std::string& problem) -> std::shared_ptr<DiskWatcher> {
      ++watchersStarted;
      if (refuseWatcher) {
        // A refusal is a null watcher plus a text in problem; the center tells the kinds of
        // refusal apart by that text.
        problem = refusal;
        return nullptr;
      }
      // The center's handler is kept here for the tests to call, while the real watcher below gets
      // a handler that does nothing. Real file events therefore cannot disturb the counts.
      watcherHandler = std::move(handler);
      // A real watch of one folder, so the center's count can be seen; the
      // tests deliver their batches by hand.
      tree.dir("apps");
      auto watcher = std::make_shared<DiskWatcher>(DiskWatcher::Options::standard({tree.path("apps")}, {}),
                                                   [](const DiskChangeBatch&) {});
      if (!watcher->start(&problem)) return nullptr;
      return watcher;
    };
    env.captureApps = [this] {
      ++reads;
      return apps;
    };
    // The path alone decides: an app named "Trashed" in snapshotOf() counts as lying in the Trash,
    // and other names do not.
    env.trashHoldsApp = [](const std::string& path) -> std::optional<bool> {
      return path.find("Trashed") != std::string::npos;
    };
    env.uninstalledHere = [this](const std::string& path) {
      return std::count(uninstalledPaths.begin(), uninstalledPaths.end(), path) > 0;
    };
    env.planLeftovers = [this](std::stop_token stop) -> std::optional<OrphanLeftoverPlan> {
      ++plans;
      return plan ? plan(stop) : std::nullopt;
    };
    env.measureTrash = [this](std::stop_token) {
      ++trashMeasures;
      return trashSize;
    };
    env.emptyTrash = [this](const TrashEmptying&) {
      ++empties;
      return emptyErrors;
    };
    env.notifier = [this] { return &notifier; };
    return env;
  }
};

// Delivers results that were posted to the event loop. The second pass is for events that handlers
// queue during the first.
void settle() {
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

// Builds a snapshot from plain names. "PhotoTool" gets the key org.example.phototool, the
// identifier org.example.PhotoTool and the path /home/u/Applications/PhotoTool.AppImage.
InstalledAppsSnapshot snapshotOf(std::vector<std::string> names) {
  InstalledAppsSnapshot snapshot;
  for (const auto& name : names)
    snapshot.apps["org.example." + lowercasedIdentifier(name)] = {"org.example." + name, name,
                                                                  "/home/u/Applications/" + name + ".AppImage"};
  return snapshot;
}

TEST(CompanionCenter, LaunchFollowsTheTraySettingOnce) {
  World world;
  world.preferences.setBool(companionKeys::tray, true);
  CompanionCenter center(world.environment());
  EXPECT_TRUE(center.trayShown());
  EXPECT_FALSE(center.isWatching());
  center.applyTraySetting();  // before launch: only the mirror
  EXPECT_EQ(world.watchersStarted, 0);

  // No watcher exists yet, so the count is zero even though the tray is shown.
  EXPECT_EQ(center.watchCount(), 0u);

  center.launch();
  settle();
  EXPECT_TRUE(center.isWatching());
  // One, because the fake watcher covers a single folder.
  EXPECT_EQ(center.watchCount(), 1u);
  EXPECT_EQ(world.watchersStarted, 1);
  EXPECT_EQ(world.reads, 1);
  EXPECT_EQ(world.trashMeasures, 1);
  EXPECT_EQ(center.trashBytes(), 4096u);
  // Neither a second launch nor a direct start may do anything while a watch is running, or apps
  // would be read and the Trash measured twice.
  center.launch();
  center.startWatching();
  settle();
  EXPECT_EQ(world.watchersStarted, 1);
  EXPECT_EQ(world.reads, 1);

  // Turning the setting off has to do both: end the watch now and write the preference, so the
  // next launch does not start it again.
  center.setTraySetting(false);
  EXPECT_FALSE(center.isWatching());
  EXPECT_EQ(center.watchCount(), 0u);
  EXPECT_EQ(world.preferences.boolValue(companionKeys::tray), false);
}

TEST(CompanionCenter, ARefusedWatchSaysSoAndStartsNothing) {
  World world;
  world.refuseWatcher = true;
  world.preferences.setBool(companionKeys::tray, true);
  CompanionCenter center(world.environment());
  center.launch();
  settle();
  EXPECT_FALSE(center.isWatching());
  EXPECT_EQ(center.watchProblem(), CompanionCenter::WatchProblem::refused);
  // Without a watch the first app read and Trash measurement are held back too, not just the
  // watcher.
  EXPECT_EQ(world.reads, 0);
  EXPECT_EQ(world.trashMeasures, 0);
  // Opening the popup tries again.
  world.refuseWatcher = false;
  center.popoverAppeared();
  settle();
  EXPECT_TRUE(center.isWatching());
  // A start that succeeds clears the problem left by the earlier refusal.
  EXPECT_FALSE(center.watchProblem());
}

// The budget running out is named, since its fix is one line.
TEST(CompanionCenter, ARefusalForTheWatchBudgetNamesTheLimit) {
  World world;
  world.refuseWatcher = true;
  // inotify reports ENOSPC when the user's watch limit is reached. The system's wording for it
  // inside the text is what separates this case from the plain refusal in the test before.
  world.refusal = "Watching /home/u/.local/share/Trash: " + std::string(std::strerror(ENOSPC));
  world.preferences.setBool(companionKeys::tray, true);
  CompanionCenter center(world.environment());
  center.launch();
  settle();
  EXPECT_EQ(center.watchProblem(), CompanionCenter::WatchProblem::budgetRanOut);
}

TEST(CompanionCenter, BatchesReadAppsOnceAtATimeAndMeasureTheTrash) {
  World world;
  world.preferences.setBool(companionKeys::tray, true);
  std::vector<std::function<void()>> queued;
  auto env = world.environment();
  // Holding the work back keeps the first read "running" for as long as the test wants.
  env.runInBackground = [&](std::function<void()> work) { queued.push_back(std::move(work)); };
  CompanionCenter center(env);
  center.launch();
  ASSERT_TRUE(world.watcherHandler);
  // The read that the start began is still running: a batch adds none.
  world.watcherHandler(DiskChangeBatch{{}, true, false, false});
  settle();
  // The first argument asks for an app read, the second for a Trash measurement. This request also
  // arrives before the queued read has run, so the total stays at one read.
  center.handleDiskChanges(true, false);
  for (auto& work : queued) work();
  queued.clear();
  settle();
  EXPECT_EQ(world.reads, 1);
  // The earlier read has been delivered by now, so a new one may start: two reads in all, and two
  // measurements counting the one made at launch.
  center.handleDiskChanges(true, true);
  for (auto& work : queued) work();
  settle();
  EXPECT_EQ(world.reads, 2);
  EXPECT_EQ(world.trashMeasures, 2);
}

// Both measurements finish before either result is delivered. The first one saw a size of 1, but a
// newer request was made before settle(), so only the 2 may be shown.
TEST(CompanionCenter, ANewTrashMeasurementDropsTheOlderOne) {
  World world;
  std::vector<std::function<void()>> queued;
  auto env = world.environment();
  env.runInBackground = [&](std::function<void()> work) { queued.push_back(std::move(work)); };
  CompanionCenter center(env);
  center.refreshTrash();
  world.trashSize = 1;
  queued[0]();
  world.trashSize = 2;
  center.refreshTrash();
  queued[1]();
  settle();
  EXPECT_EQ(center.trashBytes(), 2u);
}

TEST(CompanionCenter, ADepartedAppIsMeasuredAnnouncedAndKept) {
  World world;
  world.preferences.setBool(companionKeys::tray, true);
  world.preferences.setBool(companionKeys::notifyLeftovers, true);
  // Three apps cover three outcomes: PhotoTool leaves and has leftovers, Trashed leaves without a
  // group in the plan, and Stays remains.
  world.apps = snapshotOf({"PhotoTool", "Trashed", "Stays"});
  OrphanLeftoverPlan plan;
  OrphanLeftoverGroup group;
  // The plan uses the lower-cased identifier while the snapshot holds org.example.PhotoTool, so
  // the two must be matched without regard to case.
  group.appId = "org.example.phototool";
  // About 1.2 GiB: 1.2 × 1073741824, rounded up.
  group.totalBytes = 1288490189;
  // The entries stay blank, since only their number matters here: it becomes the record's count of
  // places.
  group.entries.resize(3);
  plan.groups.push_back(group);
  world.plan = [&](std::stop_token) { return plan; };
  CompanionCenter center(world.environment());
  center.launch();
  settle();
  EXPECT_EQ(center.store().knownApps.size(), 3u);
  // The first read only fills the known apps. With nothing to compare against, no app can count as
  // departed.
  EXPECT_TRUE(center.departed().empty());

  world.apps = snapshotOf({"Stays"});
  center.handleDiskChanges(true, false);
  settle();
  ASSERT_EQ(center.departed().size(), 2u);
  const DepartedApp* photo = nullptr;
  for (const DepartedApp& app : center.departed())
    if (app.name == "PhotoTool") photo = &app;
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->state, DepartedApp::State::found);
  EXPECT_EQ(photo->bytes, 1288490189u);
  EXPECT_EQ(photo->places, 3);
  EXPECT_EQ(photo->wentToTrash, false);
  // Two apps left, but only PhotoTool has bytes to report, so one notification is posted.
  ASSERT_EQ(world.notifier.posted.size(), 1u);
  const Notifier::Request& request = world.notifier.posted[0];
  // The part after "leftovers." is the lower-cased app identifier, which lets route() find the
  // record again when the user answers.
  EXPECT_EQ(request.identifier, "leftovers.org.example.phototool");
  EXPECT_EQ(request.title, "PhotoTool was removed");
  EXPECT_EQ(request.category, "bm.leftovers");
  ASSERT_EQ(request.actions.size(), 2u);
  EXPECT_EQ(request.actions[0].identifier, "bm.review");
  EXPECT_EQ(request.actions[1].title, "Keep them");
  ASSERT_TRUE(center.leftoverApps());
  EXPECT_EQ(center.leftoverApps()->name, "PhotoTool");

  // Closing the notification does nothing; a click opens the Apps page;
  // "Keep them" dismisses.
  test::SignalCounter shown(&center, &CompanionCenter::mainWindowRequested);
  center.route(request.identifier, "dismiss");
  center.route("leftovers.unknown", "default");
  EXPECT_EQ(shown.count(), 0);
  center.route(request.identifier, "default");
  EXPECT_EQ(shown.count(), 1);
  EXPECT_EQ(center.requestedSection(), BMSection::apps);
  center.route(request.identifier, "bm.keep");
  EXPECT_EQ(shown.count(), 1);
  // Keeping the leftovers takes the app out of the offer without opening the window; the signal
  // count above stays at 1.
  EXPECT_FALSE(center.leftoverApps());

  // What was saved is what a new center reads.
  center.flushSaves();
  CompanionCenter reopened(world.environment());
  // The dismissal must survive as well, or the same leftovers would be offered again after a
  // restart.
  EXPECT_EQ(reopened.departed(), center.departed());
  // Departed apps have left the known set, so only Stays is there and a new center does not report
  // the others a second time.
  EXPECT_EQ(reopened.store().knownApps.size(), 1u);
}

TEST(CompanionCenter, NoNotificationWithoutTheTrayOrForZeroBytes) {
  World world;
  world.preferences.setBool(companionKeys::tray, true);
  world.preferences.setBool(companionKeys::notifyLeftovers, true);
  world.apps = snapshotOf({"A", "B"});
  OrphanLeftoverPlan plan;
  OrphanLeftoverGroup group;
  // No size is set on this group. The app is still recorded as found, but there is nothing worth
  // announcing.
  group.appId = "org.example.a";
  plan.groups.push_back(group);
  world.plan = [&](std::stop_token) { return plan; };
  CompanionCenter center(world.environment());
  center.launch();
  settle();
  world.apps = snapshotOf({"B"});
  center.handleDiskChanges(true, false);
  settle();
  ASSERT_EQ(center.departed().size(), 1u);
  EXPECT_EQ(center.departed()[0].state, DepartedApp::State::found);
  // The record is not marked as notified either, because nothing was posted.
  EXPECT_FALSE(center.departed()[0].notified);
  EXPECT_TRUE(world.notifier.posted.empty());
}

TEST(CompanionCenter, AnAppUninstalledHereIsNeverMeasured) {
  World world;
  world.preferences.setBool(companionKeys::tray, true);
  world.apps = snapshotOf({"A", "B"});
  // This is the path snapshotOf() gives "A", and the fake compares whole paths.
  world.uninstalledPaths = {"/home/u/Applications/A.AppImage"};
  CompanionCenter center(world.environment());
  center.launch();
  settle();
  world.apps = snapshotOf({"B"});
  center.handleDiskChanges(true, false);
  settle();
  ASSERT_EQ(center.departed().size(), 1u);
  EXPECT_EQ(center.departed()[0].state, DepartedApp::State::nothingLeft);
  // The record goes straight to nothingLeft without the planner being asked, as the uninstall made
  // here has already dealt with the app's files.
  EXPECT_EQ(world.plans, 0);
}

// The World has no plan, so the planner answers nullopt. That must not be read as "nothing left":
// the record stays pending and gets a later check, 6 × 3600 = 21600 seconds from the fixed clock.
TEST(CompanionCenter, WithoutAPlannerARecordWaitsSixHours) {
  World world;
  world.preferences.setBool(companionKeys::tray, true);
  world.apps = snapshotOf({"A", "B"});
  CompanionCenter center(world.environment());
  center.launch();
  settle();
  world.apps = snapshotOf({"B"});
  center.handleDiskChanges(true, false);
  settle();
  ASSERT_EQ(center.departed().size(), 1u);
  EXPECT_EQ(center.departed()[0].state, DepartedApp::State::pending);
  EXPECT_EQ(center.departed()[0].nextCheck, world.clock.addingSeconds(21600));
  EXPECT_EQ(world.plans, 1);
}

TEST(CompanionCenter, StoppingTheWatchDropsAMeasurementInFlight) {
  World world;
  world.preferences.setBool(companionKeys::tray, true);
  world.apps = snapshotOf({"A", "B"});
  OrphanLeftoverPlan plan;
  plan.groups.emplace_back();
  plan.groups[0].appId = "org.example.a";
  plan.groups[0].totalBytes = 100;
  world.plan = [&](std::stop_token) { return plan; };
  std::vector<std::function<void()>> queued;
  auto env = world.environment();
  env.runInBackground = [&](std::function<void()> work) { queued.push_back(std::move(work)); };
  CompanionCenter center(env);
  center.launch();
  // Going by index also reaches work that is added while the loop runs.
  for (size_t i = 0; i < queued.size(); ++i) queued[i]();
  queued.clear();
  settle();
  world.apps = snapshotOf({"B"});
  center.handleDiskChanges(true, false);
  queued[0]();  // the read
  // Dropping the finished read leaves the measurement, queued when the read's result is delivered,
  // as the only item.
  queued.erase(queued.begin());
  settle();
  ASSERT_EQ(center.departed().size(), 1u);
  ASSERT_EQ(queued.size(), 1u);  // the measurement
  // The measurement is queued but has not run. When it runs below, its result belongs to a watch
  // that has ended, so the record has to stay pending although the plan holds 100 bytes.
  center.stopWatching();
  queued[0]();
  settle();
  EXPECT_EQ(center.departed()[0].state, DepartedApp::State::pending);
  // The next check starts a new one.
  center.checkDepartedApps(world.clock);
  // The stale job is still at index 0, so the new measurement is at index 1.
  ASSERT_EQ(queued.size(), 2u);
  queued[1]();
  settle();
  EXPECT_EQ(center.departed()[0].state, DepartedApp::State::found);
}

TEST(CompanionCenter, LowDiskWarnsOnceAndTheFlagIsSaved) {
  World world;
  world.preferences.setBool(companionKeys::tray, true);
  world.preferences.setBool(companionKeys::notifyLowDisk, true);
  CompanionCenter center(world.environment());
  const uint64_t GiB = 1073741824;
  // 5 GiB free of 100 is low enough to warn. The 4 GiB sample after it is lower still, but the
  // flag set by the first keeps it silent.
  center.notifyLowDisk(GrowthSample(world.clock, 5 * GiB, 5 * GiB, 100 * GiB));
  center.notifyLowDisk(GrowthSample(world.clock, 4 * GiB, 4 * GiB, 100 * GiB));
  ASSERT_EQ(world.notifier.posted.size(), 1u);
  EXPECT_EQ(world.notifier.posted[0].identifier, "lowdisk");
  EXPECT_EQ(world.notifier.posted[0].category, "bm.lowdisk");
  EXPECT_TRUE(world.notifier.posted[0].actions.empty());
  EXPECT_TRUE(center.store().lowDiskNotified);
  center.flushSaves();
  // A second center reads the flag from the file, so a restart does not bring the same warning
  // again.
  EXPECT_TRUE(CompanionCenter(world.environment()).store().lowDiskNotified);

  test::SignalCounter shown(&center, &CompanionCenter::mainWindowRequested);
  // This notification was posted without actions, so an action identifier sent for it is ignored;
  // only a plain click opens the window.
  center.route("lowdisk", "bm.keep");
  EXPECT_EQ(shown.count(), 0);
  center.route("lowdisk", "default");
  EXPECT_EQ(center.requestedSection(), BMSection::cleanup);

  // Back above 15 GiB with the tray off: cleared all the same.
  world.preferences.setBool(companionKeys::tray, false);
  center.notifyLowDisk(GrowthSample(world.clock, 20 * GiB, 20 * GiB, 100 * GiB));
  EXPECT_FALSE(center.store().lowDiskNotified);
}

TEST(CompanionCenter, AnUnreadableStoreIsKeptAsideAndAFreshOneUsed) {
  World world;
  // JSON cut off in the middle, which the decoder cannot read.
  const std::string path = world.tree.file("data/companion.json", "{\"version\":1,\"knownApps\":");
  CompanionCenter center(world.environment());
  EXPECT_EQ(center.store(), CompanionStore{});
  center.dismissDeparted("nothing");                         // nothing matches: nothing saved
  center.notifyLowDisk(GrowthSample(world.clock, 1, 1, 2));  // gate closed: nothing changes
  center.flushSaves();
  // Loading alone must not touch the damaged file. It stays byte for byte until there is a real
  // change to save.
  EXPECT_EQ(test::readFile(path), "{\"version\":1,\"knownApps\":");
  world.preferences.setBool(companionKeys::tray, true);
  world.preferences.setBool(companionKeys::notifyLowDisk, true);
  // The same sample as above, now with the tray and the low disk setting on. It sets the notified
  // flag, and that change is what makes the center write a store.
  center.notifyLowDisk(GrowthSample(world.clock, 1, 1, 2));
  center.flushSaves();
  settle();
  EXPECT_TRUE(decodeCompanionStore(test::readFile(path)));
  bool kept = false;
  if (DIR* dir = opendir(world.tree.path("data").c_str())) {
    // Only the prefix is compared, because the end of the name is chosen when the file is set
    // aside.
    while (dirent* entry = readdir(dir))
      if (std::string(entry->d_name).rfind("companion.json.unreadable-", 0) == 0) kept = true;
    closedir(dir);
  }
  EXPECT_TRUE(kept);
  EXPECT_FALSE(center.storeProblem());
}

TEST(CompanionCenter, EmptyingRunsOnceAtATimeAndShowsWhatStayed) {
  World world;
  std::vector<std::function<void()>> queued;
  auto env = world.environment();
  env.runInBackground = [&](std::function<void()> work) { queued.push_back(std::move(work)); };
  using K = TrashEmptyError::Kind;
  world.emptyErrors = {{K::notRemoved, "/x", EACCES}, {K::notRemoved, "/y", EACCES}};
  CompanionCenter center(env);
  center.emptyTrash();
  // The first emptying is still queued, so this call adds no second job.
  center.emptyTrash();
  EXPECT_TRUE(center.isEmptyingTrash());
  ASSERT_EQ(queued.size(), 1u);
  queued[0]();
  settle();
  EXPECT_FALSE(center.isEmptyingTrash());
  EXPECT_EQ(world.empties, 1);
  const QString first = trashEmptyErrorSentence(world.emptyErrors.front());
  EXPECT_TRUE(first.startsWith("/x stayed in the Trash: ")) << first.toStdString();
  // Two errors give one sentence for the first path and a count for the rest: 2 - 1 = 1.
  EXPECT_EQ(center.trashProblem(), first + " 1 more stayed too.");
  ASSERT_EQ(queued.size(), 2u);  // measured again

  // The count is the catalogue's plural, and the next emptying clears it.
  world.emptyErrors.push_back({K::notRemoved, "/z", EACCES});
  center.emptyTrash();
  // The last item is the emptying just requested. The measurement queued before it is left unrun,
  // as its result plays no part here.
  queued.back()();
  settle();
  EXPECT_EQ(center.trashProblem(), first + " 2 more stayed too.");
  world.emptyErrors.clear();
  center.emptyTrash();
  queued.back()();
  settle();
  // An emptying without errors leaves no message behind from the one before.
  EXPECT_FALSE(center.trashProblem());
}

// While any Put Back of the work center runs (from Activity, Apps, a review
// or the Sweep), the tray's Empty Trash is refused with the words every
// Empty Trash uses, and nothing is emptied.
TEST(CompanionCenter, APutBackAnywhereHoldsTheEmptyingBack) {
  World world;
  WorkCenter work;
  PutBackQueue& putBacks = PutBackQueue::of(work);
  auto env = world.environment();
  // The center and the test share the work center's queue, so a Put Back started outside the
  // center is noticed too.
  env.putBacks = &putBacks;
  CompanionCenter center(env);
  EXPECT_FALSE(center.emptyTrashRefusal());
  test::SignalCounter changed(&center, &CompanionCenter::emptyTrashRefusalChanged);

  std::function<void()> finish;
  // The queue counts the Put Back as running until the callback it hands over is called. Storing
  // that callback in finish lets the test decide when it ends.
  putBacks.run(Uuid::random(), [&](std::function<void()> finished) { finish = std::move(finished); });
  EXPECT_EQ(center.emptyTrashRefusal(), QString("Put Back is still running; empty the Trash when it has finished."));
  // One signal when the refusal appears and one more when it goes, so a view can follow it without
  // asking repeatedly.
  EXPECT_EQ(changed.count(), 1);
  center.emptyTrash();
  settle();
  EXPECT_EQ(world.empties, 0);
  EXPECT_FALSE(center.isEmptyingTrash());

  finish();
  EXPECT_FALSE(center.emptyTrashRefusal());
  EXPECT_EQ(changed.count(), 2);
  // The refused request was not remembered, so emptying takes a new call once the Put Back is
  // done.
  center.emptyTrash();
  settle();
  EXPECT_EQ(world.empties, 1);
}

TEST(CompanionCenter, TheTickPrunesOldRecords) {
  World world;
  CompanionStore store;
  DepartedApp old;
  old.appId = "old";
  old.state = DepartedApp::State::nothingLeft;
  // Records are kept for 30 days: 30 × 86400 = 2592000 seconds. This one is a second past that and
  // goes, while the one below is exactly 30 days old and stays.
  old.departedAt = world.clock.addingSeconds(-2592001);
  DepartedApp recent = old;
  recent.appId = "recent";
  recent.departedAt = world.clock.addingSeconds(-2592000);
  store.departed = {old, recent};
  // The file has to be there before the center is built, because the constructor reads the store.
  world.tree.file("data/companion.json", encodeCompanionStore(store));
  CompanionCenter center(world.environment());
  // Loading prunes nothing; both records are still there until the tick.
  ASSERT_EQ(center.departed().size(), 2u);
  center.tick();
  ASSERT_EQ(center.departed().size(), 1u);
  EXPECT_EQ(center.departed()[0].appId, "recent");
}

// The whole way on the fixture home: a Flatpak removed from the installation
// becomes a departed app whose leftovers the real planner measures.
TEST(CompanionCenter, AFixtureAppThatLeavesIsMeasured) {
  test::AppHome home;
  test::LinuxAppHome linux(home);
  World world;
  world.preferences.setBool(companionKeys::tray, true);
  const std::string app = linux.addFlatpak({.id = "org.sample.gone", .name = "Gone"});
  linux.addFlatpak({.id = "net.other.stays", .name = "Stays"});
  // Two leftovers of 10000 and 20000 bytes in different places, outside the app's own folder, so
  // they remain when the app is removed.
  home.keep("org.sample.gone", "autostart", 10000);
  home.keep("org.sample.gone", "flatpak_data", 20000);
  const AppFolders folders = linux.folders();
  auto env = world.environment();
  // Reads the fixture folders afresh on each call, so a removal on disk shows up in the next
  // snapshot.
  env.captureApps = [&] { return InstalledAppsSnapshot::capture(folders); };
  // Stands for a Trash that gives no answer, which must not keep the leftovers from being
  // measured.
  env.trashHoldsApp = [](const std::string&) -> std::optional<bool> { return std::nullopt; };
  env.planLeftovers = [&](std::stop_token stop) -> std::optional<OrphanLeftoverPlan> {
    // Three days on, so nothing counts as just modified.
    const OrphanLeftoverPlanner planner =
        OrphanLeftoverPlanner::makeDefault(folders, test::pathsOf(home.home()), Date::now().addingSeconds(3 * 86400));
    RegisteredApps registry(folders);
    return planForApps(planner, makeNonce(), std::move(stop), registry);
  };
  CompanionCenter center(env);
  center.launch();
  settle();
  // Both apps must be known before the removal, since a departure is found by comparing with the
  // known set.
  ASSERT_EQ(center.store().knownApps.size(), 2u);
  // Removed with the software centre: the app and its exported entry go.
  std::filesystem::remove_all(app);
  std::filesystem::remove(folders.flatpakUser + "/exports/share/applications/org.sample.gone.desktop");
  center.handleDiskChanges(true, false);
  settle();
  ASSERT_EQ(center.departed().size(), 1u);
  const DepartedApp& gone = center.departed()[0];
  EXPECT_EQ(gone.name, "Gone");
  EXPECT_EQ(gone.state, DepartedApp::State::found);
  EXPECT_EQ(gone.places, 2);
  // A lower bound, 10000 + 20000, so the check does not depend on the exact size counted for the
  // files.
  EXPECT_GE(gone.bytes, 30000u);
  EXPECT_FALSE(gone.wentToTrash);
}

}  // namespace
}  // namespace bm
