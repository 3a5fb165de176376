/*
 * Drives FindingsView on top of a ScanModel, a vault and a Trash that all live in a temporary
 * tree, and checks which page, sheet and texts follow from the model's stages. A test writes its
 * files, runs scan(), then usually ticks a folder and has the vault plan it, which leads to a
 * confirmation sheet or a refusal. The files must exist before the scan, and a change made after
 * it is how a test provokes the vault's second look. The animation tests replace the shared frame
 * clock with a number they move by hand, so no easing depends on real time.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QThread>
#include <filesystem>
#include <fstream>

#include "disk/StorageReport.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMButton.h"
#include "kit/BMCenteredState.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMPageHeader.h"
#include "kit/BMResultView.h"
#include "kit/BMSheetHost.h"
#include "kit/BMText.h"
#include "kit/BMTransitions.h"
#include "kit/Explanations.h"
#include "model/LastChangedDates.h"
#include "model/ScanModel.h"
#include "platform/FreedesktopTrash.h"
#include "platform/PreferenceStore.h"
#include "screens/home/FindingDetail.h"
#include "screens/home/FindingRow.h"
#include "screens/home/FindingsView.h"
#include "screens/home/PageNoticeText.h"
#include "screens/home/ReclaimViews.h"
#include "screens/home/ScanningView.h"
#include "support/FixturePaths.h"
#include "support/ShownTexts.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"
#include "vault/VaultService.h"
#include "vault/qt/AppServices.h"

namespace bm {
namespace {

constexpr size_t kMiB = 1024 * 1024;

// A scan model over a fixture home of its own, moving into a fixture Trash.
class FindingsViewTest : public ::testing::Test {
 protected:
  // Builds the vault first, then the model that uses it, then the view on that model. The model
  // starts from the live environment and has its disk figures, services and background runner
  // replaced, so results do not depend on the disk of the machine running the test.
  void SetUp() override {
    tree.dir("home");
    std::vector<std::string> roots;
    // A system folder that contains the fixture home is left out of the protected roots.
    // Otherwise, with the temporary tree under such a folder, the policy would be told that the
    // whole fixture lies in a protected place.
    for (const std::string& root : systemFolders())
      if (!pathIsWithin(home, root)) roots.push_back(root);
    // One policy for the fixture home and its Trash beside it, as start-up makes one.
    auto paths = std::make_shared<const PathPolicy>(HomePaths{home, tree.path("Trash")});
    // Makes a fresh policy for each plan and each recheck, so both follow the same rules but look
    // at the disk anew. It holds its own copies of paths and roots, because the vault goes on
    // calling it after SetUp has returned.
    auto policy = [paths, roots] { return VaultPolicy(paths, roots, VCSIgnoreCheck::live()); };
    auto vault = std::make_shared<VaultService>(
        [policy](const std::vector<std::string>& paths, const std::vector<std::string>& r, const VaultMeterRef& meter) {
          return policy().makePlan(paths, r, meter);
        },
        [policy](const VaultPlanItem& item, const std::string& nonce, const VaultMeterRef& meter) {
          policy().revalidate(item, nonce, meter);
        },
        &trash);
    ScanModel::Environment env =
        ScanModel::Environment::live(paths, AppServices{journal, center, preferences, workers, trash});
    StorageReport report;
    report.totalCapacity = 100'000'000'000;
    report.available = 40'000'000'000;
    env.probeStorage = [report](bool) { return std::optional<StorageReport>(report); };
    env.preferences = &preferences;
    env.workCenter = &center;
    env.outsideHomeBytes = [] { return uint64_t{0}; };
    env.homeFolder = home;
    // The live runner is copied into the lambda before the assignment replaces it; calling
    // env.runInBackground from inside would lead back to this lambda. Whether a task is held is
    // decided when it is handed over, so setting hold later does not stop work already started.
    env.runInBackground = [this, live = env.runInBackground](std::function<void()> task) {
      if (hold)
        held.push_back(std::move(task));
      else
        live(std::move(task));
    };
    model = std::make_unique<ScanModel>(
        vault, journal, [report](bool) { return std::optional<StorageReport>(report); }, env);
    view = std::make_unique<FindingsView>(
        *model, [this] { ++scans; }, [] {});
    view->resize(900, 700);
  }

  void TearDown() override {
    // Cleared before the held tasks run: a task that starts further work would otherwise append to
    // held while the loop is walking it. The tasks themselves run here, on the test's own thread.
    hold = false;
    for (auto& task : held) task();
    held.clear();
    // A scan, a move or a put back may still be using the model, the vault and the fixture
    // folders, so all three must end before anything is taken down.
    test::waitUntil(
        [&] { return !model->isScanning() && !model->isPuttingBack() && model->stage() != ScanModel::Stage::working; });
    // The view holds a reference to the model and has to go first.
    view.reset();
    model.reset();
  }

  // Writes a file of the given size below the home and returns its full path. The part before the
  // last slash becomes the folder, so relative needs at least one: "Projects/build/out.bin"
  // creates home/Projects/build.
  std::string file(const std::string& relative, size_t bytes) {
    const std::string path = home + "/" + relative;
    tree.dir(relative.substr(0, relative.find_last_of('/')).insert(0, "home/"));
    std::ofstream out(path, std::ios::binary);
    const std::string chunk(1 << 16, 'x');
    // Written in pieces of 64 KiB, the last one cut to what is left. 12 MiB takes 192 whole
    // pieces.
    for (size_t written = 0; written < bytes; written += chunk.size())
      out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), bytes - written)));
    return path;
  }

  void scan() {
    model->startScan(DistributionMode::direct, true, 30);
    // A failed wait marks the test as failed but returns only from this helper, so the tests go on
    // to check the page or the listing themselves.
    ASSERT_TRUE(test::waitUntil([&] { return !model->isScanning(); }));
  }

  // Ticks the listed finding whose path ends in `suffix` and waits for the
  // vault's check to ask before it moves; nothing when it never asks.
  const Finding* tickAndPlan(const std::string& suffix) {
    const Finding* finding = listed(suffix);
    if (!finding) return nullptr;
    model->toggleSelection(*finding);
    model->planSelectedFindings();
    // The tick has to come before planning, since the plan covers the selected findings. A wait
    // that runs out gives null, which the callers assert on.
    return test::waitUntil([&] { return model->stage() == ScanModel::Stage::confirming; }) ? finding : nullptr;
  }

  // Returns the first ranked finding whose path ends in suffix, or null. The pointer leads into a
  // static copy of the list, so it outlives changes in the model but not the next call of
  // listed(). The slash in "/Projects" keeps a name such as "MyProjects" from matching.
  const Finding* listed(const std::string& suffix) {
    static std::vector<Finding> kept;
    kept = model->rankedFindings();
    for (const Finding& finding : kept)
      if (finding.url.ends_with(suffix)) return &finding;
    return nullptr;
  }

  // The order of these members matters: home, trash and preferences take their paths from tree,
  // and the vault and the model refer to the services declared above them. Destruction runs the
  // other way round, so the tree goes last.
  test::TempTree tree;
  std::string home = tree.path("home");
  FreedesktopTrash trash{tree.path("Trash")};
  PreferenceStore preferences{tree.path("preferences.json")};
  WorkCenter center;
  WorkerPool workers;
  ReclaimJournal journal{std::nullopt};
  std::unique_ptr<ScanModel> model;
  std::unique_ptr<FindingsView> view;
  int scans = 0;
  // Background work waits here while `hold` is set, so a running scan stays.
  bool hold = false;
  std::vector<std::function<void()>> held;
};

TEST_F(FindingsViewTest, BeforeAnyScanTheStateInvitesOneAndShowsTheModelsNotice) {
  EXPECT_EQ(view->page(), FindingsView::Page::notScanned);
  auto* state = qobject_cast<BMCenteredState*>(view->pageWidget());
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->titleText()->text(), "Nothing looked at yet.");
  EXPECT_TRUE(state->messageText()->text().startsWith("Brindlemoor reads your home folder"));
  model->setPageNotice(PageNotice::scanFailed("gone."));
  // Fetched again rather than reused, so the test does not rely on the old page widget surviving
  // the notice. The new text is expected at once, without a turn of the event loop.
  state = qobject_cast<BMCenteredState*>(view->pageWidget());
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->messageText()->text(), "The scan couldn't finish: gone. Nothing on your disk was changed.");
}

TEST_F(FindingsViewTest, AnEmptyHomeShowsTheEmptyState) {
  // SetUp makes the home folder and puts nothing in it. A finished scan without findings has a
  // page of its own, apart from the one shown before a first scan.
  scan();
  EXPECT_EQ(view->page(), FindingsView::Page::empty);
}

TEST_F(FindingsViewTest, DismissingTheSheetStopsTheMoveAndKeepsTheTicks) {
  const std::string build = file("Projects/build/out.bin", 12 * kMiB);
  scan();
  ASSERT_EQ(view->page(), FindingsView::Page::list);
  // The file lies two folders down, yet the finding is the top folder, so the tick and the move
  // concern all of Projects.
  const Finding* projects = tickAndPlan("/Projects");
  ASSERT_NE(projects, nullptr);
  EXPECT_TRUE(view->sheetHost()->isPresenting());
  EXPECT_EQ(view->page(), FindingsView::Page::list);

  // Stands in for the user dismissing the sheet. The model must be back in browsing when the call
  // returns, as nothing waits here.
  view->stopWhenDismissed(false);
  EXPECT_EQ(model->stage(), ScanModel::Stage::browsing);
  // The selection is a set of paths, so a kept tick is recognised by the finding's url.
  EXPECT_EQ(model->selection(), std::set<std::string>{projects->url});
  EXPECT_FALSE(view->sheetHost()->isPresenting());
  EXPECT_TRUE(test::pathExists(build));
}

TEST_F(FindingsViewTest, AConfirmedMoveEndsOnTheResultCardWhosePutBackRestoresIt) {
  const std::string build = file("Projects/build/out.bin", 12 * kMiB);
  scan();
  ASSERT_NE(tickAndPlan("/Projects"), nullptr);
  // Confirmed on the sheet: the move is journalled as the Space Map's, the
  // page whose list this is.
  QAbstractButton* move = nullptr;
  // The button is found by its label, so rewording it on the sheet makes the assertion below fail
  // rather than the click.
  for (QAbstractButton* button : view->sheetHost()->sheet()->findChildren<QAbstractButton*>())
    if (button->text() == "Move to Trash") move = button;
  ASSERT_TRUE(move);
  move->click();
  ASSERT_TRUE(test::waitUntil([&] { return model->stage() == ScanModel::Stage::result; }));
  ASSERT_EQ(journal.entries().size(), 1u);
  EXPECT_EQ(journal.entries().front().title, "spaceMap");
  ASSERT_EQ(view->page(), FindingsView::Page::result);
  EXPECT_FALSE(view->sheetHost()->isPresenting());
  EXPECT_FALSE(test::pathExists(build));

  auto* result = qobject_cast<ReclaimResultView*>(view->pageWidget());
  ASSERT_NE(result, nullptr);
  ASSERT_TRUE(result->card()->inputs().onPutBack);
  // Calls what the card's own button would call. It only starts the put back, so the restored file
  // is looked for after the wait; result is not touched again, because its page goes once
  // everything is back.
  result->card()->inputs().onPutBack();
  EXPECT_FALSE(result->card()->isEnabled());  // no input while it runs
  ASSERT_TRUE(test::waitUntil([&] { return !model->isPuttingBack(); }));
  EXPECT_TRUE(test::pathExists(build));
  // Everything came back: the model returns to browsing and the result goes.
  EXPECT_EQ(model->stage(), ScanModel::Stage::browsing);
  EXPECT_NE(view->page(), FindingsView::Page::result);
}

// A move that moved nothing names the item as the screens name places in
// the home: "~/…", never the full path.
TEST_F(FindingsViewTest, AMoveThatMovedNothingNamesTheItemFromTheHome) {
  file("Projects/build/out.bin", 12 * kMiB);
  scan();
  ASSERT_NE(tickAndPlan("/Projects"), nullptr);
  // Another folder stands there by the time the move comes.
  std::filesystem::rename(home + "/Projects", tree.path("Projects-elsewhere"));
  // Puts a new folder at the very path that was ticked. The vault therefore can't be content that
  // something exists there; it has to notice that this is not the folder it planned for.
  file("Projects/build/out.bin", kMiB);
  model->confirmReclaim("Findings");
  // Leaving the working stage for any other ends this wait, a result included. The assertion below
  // then insists on browsing, the stage after a move that moved nothing.
  ASSERT_TRUE(test::waitUntil([&] { return model->stage() != ScanModel::Stage::working; }));
  ASSERT_EQ(model->stage(), ScanModel::Stage::browsing);
  ASSERT_TRUE(model->pageNotice());
  const QString notice = pageNoticeText(*model->pageNotice());
  EXPECT_EQ(notice.toStdString(),
            "Nothing moved. ~/Projects: changed since Brindlemoor looked. Your disk is exactly as it was.");
  bool shown = false;
  for (BMText* text : view->findChildren<BMText*>()) shown = shown || text->text() == notice;
  EXPECT_TRUE(shown);
}

// A ticked folder the vault refuses (it became a Git project after the
// scan) reads "Protected" with the one sentence that says why, never beside
// "a folder Brindlemoor doesn't recognise".
TEST_F(FindingsViewTest, ARefusedRowSaysWhyItStaysBesideItsProtectedPill) {
  file("Projects/build/out.bin", 12 * kMiB);
  scan();
  const Finding* projects = listed("/Projects");
  ASSERT_NE(projects, nullptr);
  // Made after the scan, so the list still offers the folder and the refusal has to come from the
  // vault's check while planning.
  tree.dir("home/Projects/.git");
  model->toggleSelection(*projects);
  model->planSelectedFindings();
  // The refused folder was the only one ticked, so nothing is left to confirm: the model ends in
  // browsing, not confirming, and keeps the path in deniedPaths for the row to read.
  ASSERT_TRUE(test::waitUntil([&] { return model->stage() == ScanModel::Stage::browsing; }));
  ASSERT_TRUE(model->deniedPaths().contains(projects->url));
  view->show();
  QApplication::processEvents();
  QStringList shown;
  // Hidden labels are passed over, so a text that is kept but not shown can neither satisfy the
  // first check nor upset the second.
  for (const BMText* text : view->findChildren<BMText*>())
    if (text->isVisibleTo(view.get())) shown << text->text();
  EXPECT_TRUE(
      shown.contains("Part of a Git project, so Brindlemoor never moves it. Clean it with the project's "
                     "own tools."))
      << shown.join('\n').toStdString();
  EXPECT_FALSE(
      shown.contains(QString::fromUtf8("A folder Brindlemoor doesn't recognise \u2014 open it before "
                                       "deciding.")))
      << shown.join('\n').toStdString();
}

// The Trash's own row, and whatever else is already in it, opens on a pane
// without Move to Trash…: the Trash is never trashed. Only an item it may
// move offers the button.
TEST_F(FindingsViewTest, TheTrashsPaneOffersNoMoveToTrash) {
  Finding trashed;
  trashed.url = model->homeContext().homeTrash;
  trashed.isDir = true;
  // Set so that a missing button can't be put down to this flag; the verdict has to be what
  // withholds it.
  trashed.actionable = true;
  ASSERT_EQ(model->verdict(trashed), BMVerdict::yoursAlready);
  LastChangedDates dates(workers.runner());
  // The finding stays the same through all five rounds and only the verdict handed to the pane
  // changes. Reveal is expected in each of them.
  const std::pair<BMVerdict, bool> cases[] = {{BMVerdict::yoursAlready, false},
                                              {BMVerdict::protectedItem, false},
                                              {BMVerdict::yours, true},
                                              {BMVerdict::rebuilds, true},
                                              {BMVerdict::redownload, true}};
  for (const auto& [verdict, offered] : cases) {
    SCOPED_TRACE(static_cast<int>(verdict));
    FindingDetail pane(trashed, verdict, *model, dates);
    EXPECT_EQ(pane.moveButton() != nullptr, offered);
    EXPECT_NE(pane.revealButton(), nullptr);
  }
}

// The row's detail pane and the selection bar ease open and shut on the
// frame clock, and drop their content once shut; under reduce motion they
// jump.
TEST_F(FindingsViewTest, TheDetailPaneAndTheSelectionBarEaseOpenAndShutUnlessMotionIsReduced) {
  file("Projects/build/out.bin", 12 * kMiB);
  scan();
  double clock = 7000;
  BMFrameClock::shared().setTimeSource([&clock] { return clock; });
  // Puts the normal time source back on every way out, a failed ASSERT included. The shared clock
  // outlives this test and would otherwise keep a lambda that refers to the local clock. Being
  // declared after clock, this object is destroyed before it.
  struct ClockBack {
    ~ClockBack() { BMFrameClock::shared().setTimeSource(nullptr); }
  } clockBack;
  view->show();
  ASSERT_EQ(view->page(), FindingsView::Page::list);
  const Finding* projects = listed("/Projects");
  ASSERT_NE(projects, nullptr);
  const Finding finding = *projects;
  // Tells the two boxes apart by parent: one inside a FindingRow is the detail pane, the other is
  // the selection bar. The last match wins, which suits a home with a single folder.
  auto revealBoxes = [&] {
    BMRevealBox* pane = nullptr;
    BMRevealBox* bar = nullptr;
    for (BMRevealBox* box : view->findChildren<BMRevealBox*>())
      (qobject_cast<FindingRow*>(box->parentWidget()) ? pane : bar) = box;
    return std::pair{pane, bar};
  };
  // Both rounds use these same two boxes. Opening and shutting changes what a box contains, not
  // the box itself.
  auto [pane, bar] = revealBoxes();
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(bar, nullptr);
  for (const bool reduceMotion : {false, true}) {
    SCOPED_TRACE(reduceMotion);
    BMEnvironmentOverride environment;
    environment.reduceMotion = reduceMotion;
    renderContext::set(view.get(), environment);

    model->setExpandedPath(finding.url);
    model->toggleSelection(finding);
    ASSERT_TRUE(test::waitUntil([&] { return pane->isOpen() && bar->isOpen(); }));
    ASSERT_NE(pane->content(), nullptr);
    ASSERT_NE(qobject_cast<BMActionBar*>(bar->content()), nullptr);
    for (BMRevealBox* box : {pane, bar}) {
      // The clock has not moved since the boxes opened, so an eased box is still at 0 and moving,
      // while under reduce motion it is at 1 and at rest.
      EXPECT_EQ(box->fraction(), reduceMotion ? 1.0 : 0.0);
      EXPECT_EQ(box->isMoving(), !reduceMotion);
    }
    // A tenth of a second lands inside the ease, hence strictly between 0 and 1. The full second
    // added next is well past its end.
    clock += 0.1;
    if (!reduceMotion) {
      EXPECT_GT(pane->fraction(), 0);
      EXPECT_LT(pane->fraction(), 1);
    }
    clock += 1;
    EXPECT_EQ(pane->fraction(), 1);
    EXPECT_EQ(bar->fraction(), 1);

    model->setExpandedPath(std::nullopt);
    model->clearSelection();
    ASSERT_TRUE(test::waitUntil([&] { return !pane->isOpen() && !bar->isOpen(); }));
    if (!reduceMotion) {
      // Still on screen, shutting.
      EXPECT_NE(pane->content(), nullptr);
      EXPECT_NE(bar->content(), nullptr);
      EXPECT_EQ(pane->fraction(), 1);
      clock += 1;
    }
    // With motion, the second added above ends the shutting and lets the content go. Under reduce
    // motion the clock was not moved, so the content must go without it.
    ASSERT_TRUE(test::waitUntil([&] { return pane->content() == nullptr && bar->content() == nullptr; }));
    EXPECT_EQ(pane->fraction(), 0);
    EXPECT_EQ(bar->fraction(), 0);
  }
}

// Every row's explanation reads whole, the long one of Downloads included,
// in the page of the tour's window and of the smallest one.
TEST_F(FindingsViewTest, RowExplanationsReadWholeAtEveryPageWidth) {
  file("Downloads/setup.run", 12 * kMiB);
  file("Projects/build/out.bin", 6 * kMiB);
  scan();
  ASSERT_NE(listed("/Downloads"), nullptr);
  view->show();
  ASSERT_EQ(view->page(), FindingsView::Page::list);
  // Pages 1006 and then 790 wide. The rows are looked up again after each resize, so none from the
  // earlier width is used.
  for (int width : {1240 - 234, 1024 - 234}) {
    view->resize(width, 640);
    // The condition comes true on its fourth call, which gives the layout a few rounds to settle
    // at the new width.
    ASSERT_TRUE(test::waitUntil([n = 0]() mutable { return ++n > 3; }));
    const QList<FindingRow*> rows = view->findChildren<FindingRow*>();
    ASSERT_FALSE(rows.isEmpty());
    for (const FindingRow* row : rows) {
      // The expected text is computed from the row's own finding, so the label is found by its
      // full wording whatever the row is about.
      const QString explanation = QString::fromStdString(plainExplanation(row->finding(), model->homeContext()));
      const BMText* shown = nullptr;
      for (const BMText* text : row->findChildren<BMText*>())
        if (text->text() == explanation) shown = text;
      ASSERT_NE(shown, nullptr) << explanation.toStdString();
      EXPECT_EQ(test::whyCut(*shown).toStdString(), "") << width << ": " << explanation.toStdString();
    }
  }
}

TEST_F(FindingsViewTest, TheScanningBarEasesToTheLookedTimeUnlessMotionIsReduced) {
  double clock = 5000;
  BMFrameClock::shared().setTimeSource([&clock] { return clock; });
  struct ClockBack {
    ~ClockBack() { BMFrameClock::shared().setTimeSource(nullptr); }
  } clockBack;
  // Keeps the scan's background work from starting, so the scanning page stays up for the whole
  // test. TearDown runs the held work.
  hold = true;
  view->show();
  model->startScan(DistributionMode::direct, true, 30);
  ASSERT_EQ(view->page(), FindingsView::Page::scanning);
  auto* scanning = qobject_cast<ScanningView*>(view->pageWidget());
  ASSERT_NE(scanning, nullptr);
  auto target = [&] { return ScanningView::fraction(model->elapsed(), model->budgetSeconds()); };

  // The screen takes the model's changes on the frame clock's next tick.
  ASSERT_TRUE(test::waitUntil([&] { return target() > 0 && scanning->targetFraction() == target(); }));
  // The frame clock stood still: the bar has not moved yet.
  EXPECT_DOUBLE_EQ(scanning->shownFraction(), 0);
  clock += 0.15;
  EXPECT_GT(scanning->shownFraction(), 0);
  EXPECT_LT(scanning->shownFraction(), target());
  // Makes 0.35 seconds in all, by which time the bar has reached its target.
  clock += 0.2;
  EXPECT_DOUBLE_EQ(scanning->shownFraction(), target());

  BMEnvironmentOverride reduced;
  reduced.reduceMotion = true;
  renderContext::set(view.get(), reduced);
  const double before = model->elapsed();
  // Waits for a newer elapsed time, so the bar has somewhere to go. The frame clock is not moved
  // again, so it can only match the new target by jumping there.
  ASSERT_TRUE(test::waitUntil([&] { return model->elapsed() > before && scanning->targetFraction() == target(); }));
  EXPECT_DOUBLE_EQ(scanning->shownFraction(), target());

  model->stopScan();
}

}  // namespace
}  // namespace bm
