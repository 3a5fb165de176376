/*
 * Exercises onboarding from its stored step up to its drawn pixels. The first tests drive the
 * preference functions and the flow model directly, with disk access played by a closure. The
 * probe and companion tests then hold an answer back on purpose, to check time limits and late
 * replies, and wait for results that arrive later. The rendering tests place the whole flow in a
 * window and run once per colour scheme, looking for cut text, stray pixels and texts that were
 * not drawn.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QThread>
#include <QVBoxLayout>
#include <chrono>
#include <fstream>

#include "app/AppTestContext.h"
#include "app/PermissionsPane.h"
#include "app/onboarding/CompanionStep.h"
#include "app/onboarding/DiskAccessProbe.h"
#include "app/onboarding/OnboardingFlow.h"
#include "app/onboarding/OnboardingFlowModel.h"
#include "app/onboarding/OnboardingProgress.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "companion/CompanionPreferences.h"
#include "companion/qt/CompanionNotifier.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMToggle.h"
#include "model/ScanModel.h"
#include "platform/FreedesktopTrash.h"
#include "platform/PreferenceStore.h"
#include "screens/assistant/AIReviewViews.h"
#include "screens/assistant/IntelligenceViews.h"
#include "support/FixturePaths.h"
#include "support/ProcessHelpers.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "support/WidgetSnapshot.h"
#include "tour/Still.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultService.h"
#include "vault/qt/AppServices.h"

namespace bm {
namespace {

// The onboarding window as the snapshot tour draws it.
QImage onboardingStill(QWidget& window, bool dark) {
  // The clock object stays in scope until drawStill has returned; as an unnamed temporary it would
  // be destroyed before the drawing began.
  StoppedClock clock;
  return drawStill(window, dark, {.size = QSize(960, 660)});
}

using Step = OnboardingStep;
using namespace std::chrono_literals;

// A preference store on a file in a temporary folder. `tree` must stay declared before `store`:
// members are built in that order and the store's path comes from the tree, and on destruction the
// store goes first.
struct Preferences {
  test::TempTree tree{"bm-onboarding-"};
  PreferenceStore store{tree.path("preferences.json")};
};

// Only a saved access step depends on the disk access answer: step 1 resumes at the companion
// step, marked as moved on, when access is granted, and stays at access when it is not. Numbers
// outside 0 to 4, and a value of the wrong type such as the text "2", count as nothing saved.
TEST(OnboardingTest, ResumePoint) {
  struct Case {
    std::string name;
    std::function<void(PreferenceStore&)> saved;
    bool access;
    OnboardingResumePoint expected;
  };
  const std::vector<Case> cases = {
      {"nothing saved", {}, true, {Step::welcome, false}},
      {"access, now granted",
       [](PreferenceStore& p) { p.setInt(onboardingKeys::step, 1); },
       true,
       {Step::companion, true}},
      {"access, still not",
       [](PreferenceStore& p) { p.setInt(onboardingKeys::step, 1); },
       false,
       {Step::access, false}},
      {"ai with access", [](PreferenceStore& p) { p.setInt(onboardingKeys::step, 3); }, true, {Step::ai, false}},
      {"ai without", [](PreferenceStore& p) { p.setInt(onboardingKeys::step, 3); }, false, {Step::ai, false}},
      {"ready", [](PreferenceStore& p) { p.setInt(onboardingKeys::step, 4); }, false, {Step::ready, false}},
      {"out of range", [](PreferenceStore& p) { p.setInt(onboardingKeys::step, 7); }, true, {Step::welcome, false}},
      {"negative", [](PreferenceStore& p) { p.setInt(onboardingKeys::step, -1); }, true, {Step::welcome, false}},
      {"a text", [](PreferenceStore& p) { p.setString(onboardingKeys::step, "2"); }, true, {Step::welcome, false}},
      {"completed",
       [](PreferenceStore& p) {
         // The step is stored along with the flag to show which one wins: step 4 alone resumes at
         // ready, as the case above has it, but with the flag set the answer is welcome.
         p.setInt(onboardingKeys::step, 4);
         p.setBool(onboardingKeys::completed, true);
       },
       true,
       {Step::welcome, false}},
  };
  for (const Case& c : cases) {
    // A new store for each case, so that a step saved by one cannot be read by the next.
    Preferences preferences;
    // The first case has an empty function, which would throw std::bad_function_call if it were
    // called.
    if (c.saved) c.saved(preferences.store);
    EXPECT_EQ(onboardingResumePoint(preferences.store, [&] { return c.access; }), c.expected) << c.name;
  }
}

// Earlier versions also wrote an older completion flag that nothing reads.
constexpr const char* kOlderCompletedKey = "com.brindlemoor.onboardingCompleted";

TEST(OnboardingTest, CompletingStoresTheFlagAndForgetsTheStep) {
  Preferences preferences;
  // Saved first so that its absence below shows a removal, not a step that was never there.
  saveOnboardingStep(preferences.store, Step::ai);
  markOnboardingCompleted(preferences.store);
  EXPECT_FALSE(preferences.store.contains(onboardingKeys::step));
  EXPECT_EQ(preferences.store.boolValue(onboardingKeys::completed), true);
  EXPECT_FALSE(preferences.store.contains(kOlderCompletedKey));
}

// A preferences file an earlier version wrote, the older flag in it, reads as
// before: only the current flag says the onboarding was completed.
TEST(OnboardingTest, AnEarlierFileWithTheOlderFlagStillReads) {
  const std::pair<std::string, bool> cases[] = {
      {R"({"bm.onboarding.v2.completed": true, "com.brindlemoor.onboardingCompleted": true})", true},
      {R"({"bm.onboarding.v2.step": 3, "com.brindlemoor.onboardingCompleted": true})", false},
  };
  for (const auto& [file, completed] : cases) {
    test::TempTree tree{"bm-onboarding-"};
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the store opens the file.
    std::ofstream(tree.path("preferences.json")) << file;
    PreferenceStore store(tree.path("preferences.json"));
    EXPECT_EQ(onboardingCompleted(store), completed) << file;
    // The second file has step 3 and only the older flag, so it must resume at the AI step; had
    // the older flag counted as completion, it would start at welcome.
    EXPECT_EQ(onboardingResumePoint(store, [] { return true; }).step, completed ? Step::welcome : Step::ai) << file;
    EXPECT_EQ(store.boolValue(kOlderCompletedKey), true) << file;
  }
}

// The model gets plain pointers, so the store and the center must outlive it. The access answer is
// copied and stays fixed. The last field, which says whether the desktop has a tray, is left
// empty, and the model then behaves as if there were one.
OnboardingFlowModel::Environment flowEnvironment(PreferenceStore& store, IntelligenceCenter* center, bool access) {
  return {&store, center, [access] { return access; }, {}};
}

// Access is step 1. With access granted the model opens on companion, step 2, and the note
// explaining the jump belongs to that step alone: it goes when the user moves on and returns when
// they come back.
TEST(OnboardingTest, AFlowResumedPastAccessSavesAtOnceAndShowsItsNoteOnThatStep) {
  Preferences preferences;
  saveOnboardingStep(preferences.store, Step::access);
  OnboardingFlowModel flow(flowEnvironment(preferences.store, nullptr, true));
  EXPECT_EQ(flow.step(), Step::companion);
  // No move has been made yet, so the new step was stored while the model was being built.
  // Quitting now would resume at companion.
  EXPECT_EQ(preferences.store.intValue(onboardingKeys::step), 2);
  EXPECT_TRUE(flow.showsResumeNote());
  flow.advance(1);
  EXPECT_FALSE(flow.showsResumeNote());
  flow.advance(-1);
  EXPECT_TRUE(flow.showsResumeNote());
  flow.advance(-1);
  EXPECT_EQ(preferences.store.intValue(onboardingKeys::step), 1);  // back to access is stored too
  // The last move went backwards, and forward() reports the direction of that move.
  EXPECT_FALSE(flow.forward());
}

TEST(OnboardingTest, MovesStopAtTheEndsAndFinishingMarksCompletion) {
  Preferences preferences;
  OnboardingFlowModel flow(flowEnvironment(preferences.store, nullptr, false));
  EXPECT_EQ(flow.step(), Step::welcome);
  EXPECT_FALSE(flow.showsResumeNote());
  flow.advance(-1);
  EXPECT_EQ(flow.step(), Step::welcome);
  // Four moves lead from welcome to ready; the other three must leave the flow there.
  for (int i = 0; i < 7; ++i) flow.advance(1);
  EXPECT_EQ(flow.step(), Step::ready);
  // Optional, so that a signal that never came can be told from one that carried false.
  std::optional<bool> sweep;
  QObject::connect(&flow, &OnboardingFlowModel::finished, [&](bool start) { sweep = start; });
  flow.finish(true);
  EXPECT_EQ(sweep, true);
  EXPECT_TRUE(onboardingCompleted(preferences.store));
  EXPECT_FALSE(preferences.store.contains(onboardingKeys::step));
}

// A pick made in the flow is not yet a stored choice. setAiChoice leaves the center's provider
// alone, so the chip still reads "AI off"; only chooseProvider changes it. The tray chip likewise
// follows the stored preference.
TEST(OnboardingTest, ChipsReadTheStoredChoicesNotThePick) {
  Preferences preferences;
  WorkerPool workers;
  IntelligenceCenter::Environment environment;
  environment.submit = workers.runner();
  // With no directories to search, an assistant installed on the computer running the tests cannot
  // change the outcome.
  environment.context.searchDirectories = [](IntelligenceProvider) { return std::vector<std::string>{}; };
  IntelligenceCenter center(environment);
  OnboardingFlowModel flow(flowEnvironment(preferences.store, &center, false));
  flow.setAiChoice(IntelligenceProvider::claudeCode);
  std::vector<OnboardingChip> chips = flow.summaryChips();
  ASSERT_EQ(chips.size(), 3u);
  EXPECT_EQ(chips[0].text, "Disk access off");
  EXPECT_EQ(chips[1].text, "Tray companion off");
  EXPECT_EQ(chips[2].text, "AI off");
  EXPECT_FALSE(flow.chosenAssistantInstalled());  // no status: Connect is not offered

  preferences.store.setBool(companionKeys::tray, true);
  center.chooseProvider(IntelligenceProvider::codex);
  flow.setDiskAccess(true);
  chips = flow.summaryChips();
  EXPECT_EQ(chips[0].text, "Disk access on");
  EXPECT_TRUE(chips[0].on);
  EXPECT_EQ(chips[1].text, "Tray companion on");
  EXPECT_EQ(chips[2].text, "AI: Codex");

  // "Not now" records the answer and keeps the stored choice.
  flow.advance(3);
  // Three moves from welcome lead to the AI step, where skipping is offered. Skipping also moves
  // on to ready by itself.
  flow.skipAssistant();
  EXPECT_TRUE(center.onboardingAnswered());
  EXPECT_EQ(center.provider(), IntelligenceProvider::codex);
  EXPECT_EQ(flow.step(), Step::ready);
}

// Access is judged by listing the folder, so a missing path and a plain file both count as not
// granted. The file inside `home` serves as that plain file.
TEST(OnboardingTest, AHomeThatCannotBeListedIsNotGranted) {
  test::TempTree tree{"bm-access-"};
  const std::string home = tree.path("home");
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  std::ofstream(home + "/file") << "x";
  EXPECT_TRUE(DiskAccessProbe::folderCanBeListed(home));
  EXPECT_FALSE(DiskAccessProbe::folderCanBeListed(tree.path("missing")));
  EXPECT_FALSE(DiskAccessProbe::folderCanBeListed(home + "/file"));

  ASSERT_EQ(::chmod(home.c_str(), 0300), 0);  // searchable, not readable
  // Root can list a folder whatever its mode, so this check is run as another user, who must first
  // be given the tree, and is left out where permissions are not enforced.
  if (test::permissionsAreEnforced()) {
    test::giveToUnprivilegedUser(tree.root());
    // The function negates the probe, so a true result means that the folder could not be listed.
    EXPECT_TRUE(test::runUnprivileged([home] { return !DiskAccessProbe::folderCanBeListed(home); }));
  }
  ::chmod(home.c_str(), 0700);
}

// The folder test given to the probe blocks until the flag is set and then says true. A false
// answer before that can therefore come only from the time limit, not from the folder test.
TEST(OnboardingTest, AProbeThatHangsCountsAsNotGranted) {
  WorkerPool workers;
  // Shared with the closure, so the flag stays valid for the worker thread for as long as the
  // closure exists. It is atomic because this thread writes it while the worker reads it.
  auto release = std::make_shared<std::atomic<bool>>(false);
  DiskAccessProbe probe(
      workers,
      [release] {
        while (!release->load()) QThread::msleep(5);
        return true;
      },
      // Long enough that the last probe, which answers at once, lands in
      // time on a busy machine.
      1000ms);
  // The blocking form: it returns false once the limit has passed, although the folder test is
  // still running.
  EXPECT_FALSE(probe.probeNow());
  QObject context;
  std::optional<bool> answer;
  probe.probe(&context, [&](bool granted) { answer = granted; });
  ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
  EXPECT_FALSE(*answer);
  // While the stuck test still runs no second thread joins it.
  EXPECT_TRUE(probe.isProbing());
  release->store(true);
  // The stuck test must have ended before the next question; otherwise that question would meet
  // the old run instead of starting one that answers at once.
  ASSERT_TRUE(test::waitUntil([&] { return !probe.isProbing(); }));
  // Cleared, or the wait below would be satisfied by the earlier false.
  answer.reset();
  probe.probe(&context, [&](bool granted) { answer = granted; });
  ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer);
}

// What a companion step needs, with the desktop's replies under the test's control. Member order
// matters: `scan` is built from the journal, center, preferences, workers and trash above it, and
// `notifier` writes into `pending`. The notifier's closure holds `this`, so a world must stay
// where it was built.
struct CompanionWorld {
  Preferences preferences;
  ReclaimJournal journal{std::nullopt};
  WorkCenter center;
  FreedesktopTrash trash{test::appHomePaths()->paths().trash};
  WorkerPool workers;
  ScanModel scan{std::make_shared<VaultService>(VaultService::makeDefault(test::appHomePaths(), trash)), journal,
                 [](bool) { return std::optional<StorageReport>(); },
                 ScanModel::Environment::live(test::appHomePaths(),
                                              AppServices{journal, center, preferences.store, workers, trash})};
  // Holds every answer until released.
  std::vector<std::function<void(bool)>> pending;
  // A request for permission is put aside instead of being answered. The test replies by calling
  // the stored function, or lets the 100 ms limit run out.
  CompanionNotifier notifier{[this](std::function<void(bool)> answer) { pending.push_back(std::move(answer)); }, 100ms};
  // The login item always reads as off and refuses to change, with a message, while notifications
  // read as allowed. The result points at this world's notifier, so the world must outlive any
  // step built with it.
  OnbCompanionStep::Services services() {
    OnbCompanionStep::Services s;
    s.notifier = &notifier;
    s.loginItemEnabled = [] { return false; };
    s.setOpenAtLogin = [](bool) { return std::optional<std::string>("Linux didn't allow it: no room"); };
    s.notificationsAllowed = [] { return true; };
    return s;
  }
  const HomePaths& home() const { return scan.homeContext().paths->paths(); }
};

TEST(OnboardingTest, TwoSwitchesShareOneRequestAndARefusalTurnsBothOff) {
  CompanionWorld world;
  OnbCompanionStep step(world.scan, world.preferences.store, world.services());
  step.setTray(true);
  // Neither click is answered yet. The second joins the request the first one opened, which is why
  // a single reply below settles both switches.
  step.switchFor(companionKeys::notifyLowDisk)->click();
  step.switchFor(companionKeys::notifyDigest)->click();
  ASSERT_EQ(world.pending.size(), 1u);  // one question for both
  // Nothing on the desktop asks the user meanwhile, so the note stays as it was.
  EXPECT_EQ(step.permission(), OnbCompanionStep::NotificationAsk::idle);
  EXPECT_EQ(step.noteText(), "Everything here starts off. Notifications come from your desktop.");
  // Replies on behalf of the desktop. The step reacts within this call, so the checks that follow
  // need no wait.
  world.pending.front()(false);
  EXPECT_EQ(step.permission(), OnbCompanionStep::NotificationAsk::refused);
  // Said as the Settings window's companion pane says it.
  EXPECT_EQ(step.noteText(), "No notification service is running, so Brindlemoor cannot show notifications.");
  for (const char* key : {companionKeys::notifyLowDisk, companionKeys::notifyDigest}) {
    EXPECT_EQ(world.preferences.store.boolValue(key), false) << key;
    EXPECT_FALSE(step.switchFor(key)->isChecked()) << key;
  }
  // Back in the app with notifications allowed: the line clears, switches stay off.
  step.refreshPermission();
  // The fake service says notifications are allowed, which clears the refusal. Permission alone
  // must not turn a switch back on, since the refusal has already stored false for both.
  EXPECT_EQ(step.permission(), OnbCompanionStep::NotificationAsk::idle);
  EXPECT_FALSE(step.switchFor(companionKeys::notifyLowDisk)->isChecked());
}

// A desktop without a tray: the switch cannot be turned on, the step says
// what closing the window does, and the summary never says the companion is on.
TEST(OnboardingTest, WithoutATrayTheCompanionStaysOffAndSaysWhy) {
  CompanionWorld world;
  world.preferences.store.setBool(companionKeys::tray, true);  // chosen on an earlier desktop
  OnbCompanionStep::Services services = world.services();
  services.trayAvailable = [] { return false; };
  OnbCompanionStep step(world.scan, world.preferences.store, services);
  step.setTray(true);
  // The choice left from the earlier desktop is overwritten as well: the store held true before
  // the step was built.
  EXPECT_EQ(world.preferences.store.boolValue(companionKeys::tray), false);
  EXPECT_EQ(step.noteText(), "This desktop shows no tray: closing the window quits Brindlemoor.");

  // Stored as on again, behind the step's back, so that the summary has to ask about the tray
  // itself instead of relying on the step's correction.
  world.preferences.store.setBool(companionKeys::tray, true);
  // The first closure answers for disk access, the second for the tray.
  OnboardingFlowModel::Environment environment{&world.preferences.store, nullptr, [] { return false; },
                                               [] { return false; }};
  OnboardingFlowModel flow(environment);
  EXPECT_EQ(flow.summaryChips()[1].text, "Tray companion off");
  EXPECT_FALSE(flow.summaryChips()[1].on);
}

TEST(OnboardingTest, ARequestThatNeverAnswersIsRefusedAfterItsLimit) {
  CompanionWorld world;
  auto step = std::make_unique<OnbCompanionStep>(world.scan, world.preferences.store, world.services());
  step->setTray(true);
  step->switchFor(companionKeys::notifyLeftovers)->click();
  // The choice is stored on the click, before the desktop has replied, so a refusal later has to
  // undo it.
  EXPECT_EQ(world.preferences.store.boolValue(companionKeys::notifyLeftovers), true);
  // The step goes before the answer: the refusal is still stored.
  step.reset();
  // Nobody replies, so the list empties only when the notifier's 100 ms limit passes. By then the
  // step is gone, and the notifier alone must see that the refusal is stored.
  ASSERT_TRUE(test::waitUntil([&] { return world.notifier.waiting().empty(); }));
  EXPECT_EQ(world.preferences.store.boolValue(companionKeys::notifyLeftovers), false);
  // A late answer changes nothing.
  world.pending.front()(true);
  EXPECT_EQ(world.preferences.store.boolValue(companionKeys::notifyLeftovers), false);
}

// The click asks to open at login, and the fake service refuses and still reports off. The switch
// must follow that report rather than the click, and the service's message replaces the usual
// note.
TEST(OnboardingTest, TheLoginSwitchShowsTheRealStateAndTheMessage) {
  CompanionWorld world;
  OnbCompanionStep step(world.scan, world.preferences.store, world.services());
  step.setTray(true);
  step.loginItemSwitch()->click();
  EXPECT_FALSE(step.loginItemSwitch()->isChecked());
  EXPECT_EQ(step.noteText(), "Linux didn't allow it: no room");
}

TEST(OnboardingTest, TheBarOffersEachStepsButtons) {
  Preferences preferences;
  // Two stores are in play: the flow and its access probes use `preferences`, while the one inside
  // `world` serves the scan model. The completion check at the end therefore reads the first.
  CompanionWorld world;
  IntelligenceCenter::Environment environment;
  environment.submit = world.workers.runner();
  environment.context.searchDirectories = [](IntelligenceProvider) { return std::vector<std::string>{}; };
  IntelligenceCenter center(environment);
  OnboardingFlow::Dependencies dependencies{
      &preferences.store, &center, DiskAccessProbe(world.workers, [] { return false; }), world.services(),
      SystemAccessModel::Probes::live(world.home(), world.workers, preferences.store)};
  std::optional<bool> finished;
  OnboardingFlow flow(
      world.scan, [&](bool sweep) { finished = sweep; }, dependencies);
  EXPECT_EQ(flow.barTitles(), QStringList({"Get started"}));
  ASSERT_TRUE(flow.press("Get started"));
  EXPECT_EQ(flow.barTitles(), QStringList({"Back", "Continue without"}));
  // Changes the answer without leaving the step: the bar must follow at once, from "Continue
  // without" to "Continue".
  flow.model().setDiskAccess(true);
  EXPECT_EQ(flow.barTitles(), QStringList({"Back", "Continue"}));
  ASSERT_TRUE(flow.press("Continue"));
  EXPECT_EQ(flow.barTitles(), QStringList({"Back", "Continue"}));
  ASSERT_TRUE(flow.press("Continue"));
  EXPECT_EQ(flow.model().step(), Step::ai);
  EXPECT_EQ(flow.barTitles(), QStringList({"Back", "Continue"}));
  ASSERT_TRUE(flow.press("Continue"));
  // Continuing past the AI step counts as an answer even though no assistant was picked.
  EXPECT_TRUE(center.onboardingAnswered());
  EXPECT_EQ(flow.barTitles(), QStringList({"Back", "Look around first"}));
  ASSERT_TRUE(flow.press("Look around first"));
  // False means that no scan was asked for, and the optional shows that the callback did run.
  EXPECT_EQ(finished, false);
  EXPECT_TRUE(onboardingCompleted(preferences.store));
}

// The flow over a fixed world: no assistant on this computer, disk access
// on, every switch off.
struct FlowWorld {
  // Members are destroyed from the bottom up: the window goes first and takes the flow with it,
  // while the center, companion world and preferences that the flow points to still exist.
  Preferences preferences;
  CompanionWorld companion;
  std::unique_ptr<IntelligenceCenter> center;
  // The window's background, as the flow sits on it.
  BMAuroraBackground window;
  // Owned by `window`, which becomes its parent when the layout takes it in, so it must not be
  // deleted here.
  OnboardingFlow* flow = nullptr;

  explicit FlowWorld(BMScheme scheme, bool trayOn = false) {
    // Written before the flow is built, so the companion step opens with the tray already on. This
    // is the store handed to the flow, not the one inside `companion`.
    if (trayOn) preferences.store.setBool(companionKeys::tray, true);
    IntelligenceCenter::Environment environment;
    environment.submit = companion.workers.runner();
    environment.context.searchDirectories = [](IntelligenceProvider) { return std::vector<std::string>{}; };
    center = std::make_unique<IntelligenceCenter>(environment);
    OnboardingFlow::Dependencies dependencies{
        &preferences.store, center.get(), DiskAccessProbe(companion.workers, [] { return true; }), companion.services(),
        SystemAccessModel::Probes::live(companion.home(), companion.workers, preferences.store)};
    flow = new OnboardingFlow(
        companion.scan, [](bool) {}, dependencies);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(flow);
    renderContext::set(&window, {scheme, true, std::nullopt, true});
    // What the window holds below its menu bar at its default size.
    window.resize(960, 660);
  }
  QImage picture(const QString& name) { return test::snapshotWidget(window, name); }

  // Moves forward only. The flow stops at ready, so asking for a step behind the current one would
  // loop forever; go back with advance() first.
  void goTo(OnboardingStep step) {
    while (flow->model().step() != step) flow->model().advance(1);
  }
  // Waits until each assistant is reported as not installed, which the empty search list brings
  // about. It suits only worlds without an assistant: with one shown as installed the wait would
  // time out. The assertion leaves just this function, and the calling test goes on.
  void settleProbes() {
    center->allowProbing();
    center->refreshStatuses(false);
    ASSERT_TRUE(test::waitUntil([&] {
      for (IntelligenceProvider provider : allIntelligenceProviders()) {
        const auto found = center->statuses().find(provider);
        // An assistant with no status yet counts as unsettled, so the wait cannot end before its
        // probe has reported.
        if (found == center->statuses().end() || found->second.phase != IntelligenceProviderStatus::Phase::notInstalled)
          return false;
      }
      return true;
    }));
    // Delivers what the status changes have queued, so that the widgets are up to date before a
    // test looks at them.
    QCoreApplication::processEvents();
  }
};

// What `root` (the step area) shows in less room than it needs: a step
// taller than the area, texts with fewer lines than they lay out at their
// width, or reaching past the area's edges.
std::vector<std::string> cutContent(QWidget& root) {
  std::vector<std::string> cut;
  // The step on show asks for no more height than the area has.
  for (QWidget* step : root.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (step->isVisibleTo(&root) && step->layout()) {
      // Wrapped text grows taller as it gets narrower, so a layout that knows this is asked at the
      // area's real width. Its size hint would be the height for some other width.
      const int wanted = step->layout()->hasHeightForWidth() ? step->layout()->totalHeightForWidth(root.width())
                                                             : step->layout()->totalSizeHint().height();
      if (wanted > root.height())
        cut.push_back(step->objectName().toStdString() + " wants " + std::to_string(wanted) + " points");
    }
  for (BMText* text : root.findChildren<BMText*>()) {
    if (!text->isVisibleTo(&root) || text->text().isEmpty()) continue;
    const QRect box(text->mapTo(&root, QPoint(0, 0)), text->size());
    const bool outside = !root.rect().contains(box);
    // Half a point of slack absorbs rounding: a text 40 points high passes if it needs 40.4, but
    // is reported if it needs 41.
    const bool squeezed = text->height() + 0.5 < text->heightForLineWidth(text->width());
    if (outside || squeezed) cut.push_back(text->text().toStdString());
  }
  return cut;
}

// The parameter is the colour scheme, so each test below runs in light and in dark.
class OnboardingRenderingTest : public testing::TestWithParam<BMScheme> {};

TEST_P(OnboardingRenderingTest, TheAIStepsCaptionShowsOnceAndLeavesWithTheStep) {
  FlowWorld world(GetParam());
  OnboardingFlow& flow = *world.flow;
  world.goTo(OnboardingStep::ai);
  // Each change of the assistants' statuses builds the bar again.
  world.settleProbes();
  const QString caption = QString::fromUtf8("Change it any time in Settings \u203a Intelligence");
  // Counts only captions on show, because a step's texts may still exist as hidden widgets after
  // the flow has left it.
  auto captions = [&] {
    int shown = 0;
    for (BMText* text : flow.findChildren<BMText*>())
      if (text->text() == caption && text->isVisibleTo(&flow)) ++shown;
    return shown;
  };
  world.picture(QString("onboarding-ai-%1").arg(GetParam() == BMScheme::dark));
  EXPECT_EQ(captions(), 1);

  world.goTo(OnboardingStep::ready);
  QCoreApplication::processEvents();
  const QImage ready = world.picture(QString("onboarding-ready-%1").arg(GetParam() == BMScheme::dark));
  EXPECT_EQ(captions(), 0);
  EXPECT_EQ(flow.barTitles(), QStringList({"Back", "Look around first"}));
  // The bar's left end holds only Back: no stray text over its hairline.
  QWidget* bar = nullptr;
  // The bar is found through its Back button, as that button's parent.
  for (QAbstractButton* button : flow.findChildren<QAbstractButton*>())
    if (button->text() == "Back") bar = button->parentWidget();
  ASSERT_TRUE(bar);
  // The leftmost 30 points of the bar, in window coordinates, which also index the picture's
  // pixels.
  const QRect band(bar->mapTo(&world.window, QPoint(0, 0)), QSize(30, bar->height()));
  const QRgb corner = ready.pixel(band.topLeft() + QPoint(0, 4));
  int differing = 0;
  // Starts four rows down, below the hairline, and compares each pixel with the one at the band's
  // left edge there. bottom() and right() name the last row and column, so with "<" both are left
  // out: a 60-point bar at 600 is read from 604 to 658.
  for (int y = band.top() + 4; y < band.bottom(); ++y)
    for (int x = band.left(); x < band.right(); ++x)
      if (qAbs(qGray(ready.pixel(x, y)) - qGray(corner)) > 40) ++differing;
  EXPECT_EQ(differing, 0);
}

TEST_P(OnboardingRenderingTest, AtTheDefaultSizeNoStepCutsItsText) {
  FlowWorld world(GetParam());
  OnboardingFlow& flow = *world.flow;
  QWidget* area = flow.findChild<QWidget*>("onboarding-steps");
  ASSERT_TRUE(area);
  const char* scheme = GetParam() == BMScheme::dark ? "dark" : "light";

  for (OnboardingStep step : {OnboardingStep::welcome, OnboardingStep::access, OnboardingStep::ready}) {
    world.goTo(step);
    QCoreApplication::processEvents();
    world.picture(QString("onboarding-%1-%2").arg(int(step)).arg(scheme));
    EXPECT_EQ(cutContent(*area), std::vector<std::string>()) << int(step);
    // Returns to welcome, since goTo only moves forward: after ready, the last step,
    // goTo(companion) below would never end.
    world.flow->model().advance(-4);
  }

  world.goTo(OnboardingStep::companion);
  world.picture(QString("onboarding-companion-%1").arg(scheme));
  EXPECT_EQ(cutContent(*area), std::vector<std::string>());
  // The four switches under the first one keep their full rows.
  const auto switches = area->findChildren<BMToggle*>();
  // The tray switch and the four it governs. The count makes sure that the loop below really looks
  // at all of them.
  ASSERT_EQ(switches.size(), 5);
  for (BMToggle* toggle : switches) {
    const QRect box(toggle->mapTo(area, QPoint(0, 0)), toggle->size());
    EXPECT_TRUE(area->rect().contains(box)) << toggle->accessibleName().toStdString();
  }

  world.goTo(OnboardingStep::ai);
  world.settleProbes();
  world.picture(QString("onboarding-ai-none-%1").arg(scheme));
  EXPECT_EQ(cutContent(*area), std::vector<std::string>());
  BMText* words = nullptr;
  for (BMText* text : area->findChildren<BMText*>())
    if (text->text().startsWith("Brindlemoor works the same")) words = text;
  ASSERT_TRUE(words);
  const QStringList lines = words->visibleLines(words->width());
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_LE(lines.size(), 5);
  // Joining the lines and collapsing spaces lets the ending be matched even where it wraps. If the
  // text were shortened to fit, its last words would be missing here.
  const QString shown = lines.join(' ').simplified();
  EXPECT_TRUE(shown.endsWith(QString::fromUtf8("in Settings \u203a Intelligence."))) << shown.toStdString();
}

// With an assistant found, the step says what the chosen one would be sent
// and how it runs, below the choice, and names the choice as it changes.
TEST_P(OnboardingRenderingTest, TheAIStepDisclosesWhatTheChosenAssistantIsSent) {
  FlowWorld world(GetParam());
  // Sets the statuses directly instead of probing, so the result does not depend on what is
  // installed. settleProbes must not follow, as it waits for every assistant to be missing.
  world.center->showStatusesForPreview(
      {{IntelligenceProvider::claudeCode, {IntelligenceProviderStatus::Phase::installed, {}, {}, {}}},
       {IntelligenceProvider::codex, {IntelligenceProviderStatus::Phase::notInstalled, {}, {}, {}}}});
  world.goTo(OnboardingStep::ai);
  QCoreApplication::processEvents();
  QWidget* area = world.flow->findChild<QWidget*>("onboarding-steps");
  ASSERT_TRUE(area);
  // Collects the texts afresh on each call, because a choice changes them, and passes over
  // disclosures that are hidden.
  auto disclosed = [&] {
    QStringList texts;
    for (IntelligenceDisclosure* disclosure : area->findChildren<IntelligenceDisclosure*>())
      if (disclosure->isVisibleTo(area))
        for (BMText* text : disclosure->findChildren<BMText*>()) texts << text->text();
    return texts.join('\n');
  };
  // Nothing is chosen yet, so the text speaks of the assistant in general; after the click below
  // it must name Claude Code.
  EXPECT_TRUE(disclosed().contains("the assistant you choose")) << disclosed().toStdString();
  EXPECT_TRUE(disclosed().contains("tools switched off")) << disclosed().toStdString();
  // The assistants' own picker, its Off row among the choices; a press
  // chooses in place.
  auto* picker = area->findChild<IntelligenceProviderPicker*>();
  ASSERT_TRUE(picker);
  ASSERT_TRUE(picker->row(std::nullopt));
  ASSERT_TRUE(picker->row(IntelligenceProvider::claudeCode));
  picker->row(IntelligenceProvider::claudeCode)->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(world.flow->model().aiChoice(), IntelligenceProvider::claudeCode);
  EXPECT_TRUE(disclosed().contains("to Claude Code through your installed CLI")) << disclosed().toStdString();
  world.picture(QString("onboarding-ai-found-%1").arg(GetParam() == BMScheme::dark));
  EXPECT_EQ(cutContent(*area), std::vector<std::string>());
}

// Pixels of `text` in `picture` that stand apart from the ground at its
// corner: none when the text was not drawn.
int inkOf(const QImage& picture, QWidget& window, BMText& text) {
  // The box is in window coordinates, so the picture must show that same window at one pixel per
  // point.
  const QRect box(text.mapTo(&window, QPoint(0, 0)), text.size());
  // The top left pixel stands for the background, so it must not be covered by a letter. Pixels
  // more than 60 grey levels away from it count as ink.
  const int ground = qGray(picture.pixel(box.topLeft()));
  int inked = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (qAbs(qGray(picture.pixel(x, y)) - ground) > 60) ++inked;
  return inked;
}

// With the tray on, the rows under its switch and the companion's preview
// are drawn in a still picture: switched on before the picture as in the
// tour, or on since the step opened.
TEST_P(OnboardingRenderingTest, AStillPictureOfTheCompanionStepDrawsTheRowsTheTraySwitchOpens) {
  const bool dark = GetParam() == BMScheme::dark;
  for (bool switchedBefore : {true, false}) {
    // The tray is stored as on beforehand only in the round that does not switch it on by hand, so
    // both ways of opening the rows are covered.
    FlowWorld world(GetParam(), !switchedBefore);
    world.goTo(OnboardingStep::companion);
    auto* step = world.flow->findChild<OnbCompanionStep*>();
    ASSERT_TRUE(step);
    if (switchedBefore) {
      renderContext::set(&world.window, {GetParam(), false, std::nullopt, false});
      step->setTray(true);
      step->setNotification(companionKeys::notifyLowDisk, true);
      // While the desktop is asked the switch shows on.
      auto* warn = static_cast<BMSwitch*>(step->switchFor(companionKeys::notifyLowDisk));
      EXPECT_TRUE(warn->isChecked());
      // No events have run since the switch was set, so the knob must have jumped to its end
      // rather than be on its way there.
      EXPECT_EQ(warn->knobPosition(), 1);
    }
    // The ink checks below read this picture; the snapshot on the next line is taken separately
    // and its result is not used.
    const QImage picture = onboardingStill(world.window, dark);
    test::snapshotWidget(world.window, QString("onboarding-tray-on-%1-%2").arg(switchedBefore).arg(dark));
    for (const char* words :
         {"Open at login", "Warn me when 10 GB is left", "Growth appears after a day of watching"}) {
      BMText* text = nullptr;
      for (BMText* candidate : step->findChildren<BMText*>())
        if (candidate->text() == words) text = candidate;
      ASSERT_TRUE(text) << words;
      // A text that was laid out but not drawn would leave close to no ink. The bar of 40 pixels
      // asks for real letters, not a few stray dots.
      EXPECT_GT(inkOf(picture, world.window, *text), 40) << words << (switchedBefore ? ", switched on" : ", opened on");
    }
    // Each switch's knob stands where its state is.
    for (BMSwitch* toggle : step->findChildren<BMSwitch*>())
      EXPECT_EQ(toggle->knobPosition(), toggle->isChecked() ? 1 : 0) << toggle->accessibleName().toStdString();
  }
}

// The access step's rows of what Linux gates read in both schemes.
TEST_P(OnboardingRenderingTest, TheAccessRowsShowInBothSchemes) {
  FlowWorld world(GetParam());
  world.goTo(OnboardingStep::access);
  auto* rows = world.flow->findChild<AccessRowsView*>();
  ASSERT_TRUE(rows);
  const QImage picture = onboardingStill(world.window, GetParam() == BMScheme::dark);
  BMText* title = nullptr;
  for (BMText* candidate : rows->findChildren<BMText*>())
    if (candidate->text() == "Folders in your home") title = candidate;
  ASSERT_TRUE(title);
  // Ink is measured against the text's own background, so a title too close in tone to its ground
  // fails in that scheme, even though the widget exists and has its text.
  EXPECT_GT(inkOf(picture, world.window, *title), 40);
}

// Without this the parameterized tests above would have no values to run with.
INSTANTIATE_TEST_SUITE_P(Schemes, OnboardingRenderingTest, testing::Values(BMScheme::light, BMScheme::dark));

}  // namespace
}  // namespace bm
