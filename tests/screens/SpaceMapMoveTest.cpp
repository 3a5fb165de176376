/*
 * Drives the space map screen against a scan of a fixture home: a test selects a node, reads or
 * presses what the inspector shows, then checks the model, the disk and the journal. The fixture
 * joins one scan harness, one map model that follows the harness's model, and one view over both,
 * and finishes a scan before a test body starts. The screen may settle after a call returns, so
 * tests poll with waitUntil and fetch the inspector again inside the poll. The map's background
 * work is queued and runs only where a test drains the queue.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <chrono>
#include <deque>
#include <filesystem>

#include "cleanup/Catalog.h"
#include "kit/BMButton.h"
#include "kit/BMResultView.h"
#include "kit/BMText.h"
#include "kit/ConfirmTrashSheet.h"
#include "model/FixtureHome.h"
#include "model/ScanModelHarness.h"
#include "model/SpaceMapAssistant.h"
#include "model/SpaceMapModel.h"
#include "screens/assistant/AssistantViewTexts.h"
#include "screens/home/ReclaimViews.h"
#include "screens/map/SpaceMapInspector.h"
#include "screens/map/SpaceMapVerdictPill.h"
#include "screens/map/SpaceMapView.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

using test::MiB;
using test::waitUntil;

// Asks about the entry itself and does not follow a symlink, so a link whose target is gone still
// counts as existing.
bool exists(const std::string& path) {
  return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// The visible button of `root` whose text starts with `text`.
QAbstractButton* buttonStartingWith(QWidget* root, const QString& text) {
  // A null root gives null, so callers can pass the current inspector or sheet straight in and
  // check only the button.
  if (!root) return nullptr;
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
    if (button->isVisibleTo(root) && button->text().startsWith(text)) return button;
  return nullptr;
}

// Puts every file and folder below `root` a day back, so the map does not
// hold them back as still changing.
void ageTree(const std::string& root) {
  // One timestamp is taken up front, so the whole tree gets the same age.
  const auto dayAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    std::filesystem::last_write_time(entry.path(), dayAgo);
  // The recursive iterator visits what is below the root but not the root itself, so the root is
  // set separately.
  std::filesystem::last_write_time(root, dayAgo);
}

// The map screen over the real scan model of a fixture home, its vault and
// journal; the map's own background work (owners, frees) waits unrun.
struct SpaceMapMoveTest : ::testing::Test {
  // Declared first and so destroyed last: the map and the view are built over this harness's
  // model.
  test::ScanModelHarness h;
  std::deque<std::function<void()>> background;
  std::unique_ptr<SpaceMapModel> map;
  std::unique_ptr<SpaceMapView> view;
  std::string project;
  // What the vault's plan of one path refuses, by path.
  std::map<std::string, Refusal> refusals;

  // The files must exist and be aged before the scan, and the map and view must be in place before
  // it starts, so that they go through its stages with it.
  void SetUp() override {
    // The project holds 5 MiB in two files, one of them nested, so a move has to carry a subtree.
    // The album lies outside it and must stay where it is.
    h.file("Projects/render/frames.bin", 3 * MiB);
    h.file("Projects/render/audio/mix.bin", 2 * MiB);
    h.file("Music/album/track.bin", 2 * MiB);
    project = h.path("Projects/render");
    ageTree(h.path("Projects"));

    SpaceMapModel::Environment env;
    env.paths = test::fixtureHomePaths();
    env.home = h.home;
    // Stores the work instead of running it; whatever depends on it stays pending until a test
    // pops the queue.
    env.runInBackground = [this](std::function<void()> work) { background.push_back(std::move(work)); };
    // Gives a plan of one item for the path, refused only when the path is in `refusals`. The
    // table is read at call time, so a test can fill it after SetUp.
    env.planOne = [this](const std::string& path, const VaultMeterRef&) {
      VaultPlanItem item;
      item.requestedPath = item.resolvedPath = path;
      if (const auto refused = refusals.find(path); refused != refusals.end()) item.denied = refused->second;
      return VaultPlan{{item}, "nonce"};
    };
    env.catalogTargets = [](DistributionMode distribution) { return catalogTargets(distribution); };
    env.volumeName = [] { return std::string("Fixture"); };
    env.now = [] { return Date::now().secondsSince1970; };
    map = std::make_unique<SpaceMapModel>(env);
    map->follow(*h.model);

    view = std::make_unique<SpaceMapView>(*map, *h.model, SpaceMapView::Hooks{});
    view->resize(1100, 760);
    view->show();
    ASSERT_TRUE(h.scan());
    // Waits for the inspector as well as the map state, because the tests go on to use both.
    ASSERT_TRUE(waitUntil([&] { return view->state() == SpaceMapView::State::map && view->inspector(); }));
  }

  // The view goes before the map it was built on, and both go while the harness is still alive.
  void TearDown() override {
    view.reset();
    map.reset();
  }

  // Selects the project folder and presses the inspector's Move to Trash.
  void moveProjectFromInspector() {
    // Nodes for paths are keyed "p:" plus the full path; the lookup is empty when the map has no
    // such node.
    const std::optional<int64_t> index = map->nodeIndex("p:" + project);
    ASSERT_TRUE(index);
    map->select(*index);
    QAbstractButton* move = nullptr;
    // The button is looked up again on every poll, so the pointer clicked below comes from the
    // check that succeeded.
    ASSERT_TRUE(waitUntil([&] {
      move = buttonStartingWith(view->inspector(), QStringLiteral("Move to Trash"));
      return move && move->isEnabled();
    }));
    move->click();
    ASSERT_TRUE(waitUntil([&] { return view->isConfirming(); }));
    ASSERT_EQ(h.model->stage(), ScanStage::confirming);
    ASSERT_EQ(h.model->confirmItems().size(), 1u);
    EXPECT_EQ(h.model->confirmItems()[0].requestedPath, project);
    EXPECT_TRUE(qobject_cast<ConfirmTrashSheet*>(view->confirmationSheet()));
  }
};

TEST_F(SpaceMapMoveTest, AFolderMovesThroughTheVaultIntoTheJournalAndComesBack) {
  moveProjectFromInspector();
  QAbstractButton* confirm = buttonStartingWith(view->confirmationSheet(), QStringLiteral("Move to Trash"));
  ASSERT_TRUE(confirm);
  confirm->click();
  ASSERT_TRUE(waitUntil([&] { return view->state() == SpaceMapView::State::reclaimResult; }));
  EXPECT_FALSE(view->isConfirming());

  // The model's stage alone would not prove a move, so the disk is checked too: the project is
  // gone and its neighbour is untouched.
  EXPECT_FALSE(exists(project));
  EXPECT_TRUE(exists(h.path("Music/album/track.bin")));
  ASSERT_TRUE(h.model->reclaimEntryID());
  // This copy dates from before the put-back. It supplies the trash path and the id later, while
  // the restored flag needs a fresh read.
  const std::optional<JournalEntry> entry = h.journal.entry(*h.model->reclaimEntryID());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->title, "spaceMap");
  // Two files moved, but the journal has one item, because the folder moves as a unit and keeps
  // its inner layout in the Trash.
  ASSERT_EQ(entry->items.size(), 1u);
  EXPECT_EQ(entry->items[0].originalPath, project);
  EXPECT_TRUE(exists(entry->items[0].trashPath + "/audio/mix.bin"));
  // The moved folder leaves the map's tree.
  EXPECT_TRUE(waitUntil([&] { return !map->nodeIndex("p:" + project); }));

  auto* result = qobject_cast<ReclaimResultView*>(view->content());
  ASSERT_TRUE(result);
  BMResultView* card = result->card();
  ASSERT_TRUE(card->putBackButton()->isVisibleTo(card));
  // The running state is checked right after this click with no wait between, so the put-back must
  // still be in progress when click() returns.
  card->putBackButton()->click();
  // While it runs the card takes no input, and none of its buttons looks as
  // if it would.
  ASSERT_TRUE(h.model->isPuttingBack());
  for (QAbstractButton* button : {card->openTrashButton(), card->putBackButton(), card->doneButton()})
    EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
  // Both conditions matter: the put-back has ended and the model has left the result for browsing.
  ASSERT_TRUE(waitUntil([&] { return !h.model->isPuttingBack() && h.model->stage() == ScanStage::browsing; }));
  EXPECT_TRUE(exists(project + "/frames.bin"));
  EXPECT_TRUE(exists(project + "/audio/mix.bin"));
  EXPECT_FALSE(exists(entry->items[0].trashPath));
  const std::optional<JournalEntry> after = h.journal.entry(entry->id);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->items[0].restored);
  // The files are back on disk already; the map's tree may follow later, so this one polls.
  EXPECT_TRUE(waitUntil(
      [&] { return view->state() == SpaceMapView::State::map && map->nodeIndex("p:" + project).has_value(); }));
}

TEST_F(SpaceMapMoveTest, CancelInTheSheetMovesNothing) {
  moveProjectFromInspector();
  QAbstractButton* cancel = buttonStartingWith(view->confirmationSheet(), QStringLiteral("Cancel"));
  ASSERT_TRUE(cancel);
  cancel->click();
  ASSERT_TRUE(waitUntil([&] { return h.model->stage() == ScanStage::browsing; }));
  EXPECT_FALSE(view->isConfirming());
  EXPECT_TRUE(exists(project + "/frames.bin"));
  // A cancelled move leaves no journal entry at all, not even an empty one.
  EXPECT_TRUE(h.journal.entries().empty());
  EXPECT_EQ(view->state(), SpaceMapView::State::map);
}

// The home folder itself: the vault never moves it whole, and the pill and
// the sentence beside it say the same, once.
TEST_F(SpaceMapMoveTest, TheHomeFolderReadsAsAPlaceThatNeverMovesWhole) {
  const std::optional<int64_t> index = map->nodeIndex("p:" + h.home);
  ASSERT_TRUE(index);
  map->select(*index);
  SpaceMapInspector* inspector = nullptr;
  // Matching the index keeps the test from reading an inspector that still shows another node.
  ASSERT_TRUE(waitUntil([&] {
    inspector = view->inspector();
    return inspector && inspector->index() == *index;
  }));
  std::vector<BMVerdict> pills;
  std::vector<QString> texts;
  // What the inspector shows once its content is on screen.
  ASSERT_TRUE(waitUntil([&] {
    // The lists are rebuilt on every poll; otherwise texts from earlier polls would add up and
    // break the exact count below.
    pills.clear();
    texts.clear();
    for (const SpaceMapVerdictPill* pill : inspector->findChildren<SpaceMapVerdictPill*>())
      if (pill->isVisibleTo(inspector)) pills.push_back(pill->verdict());
    for (const BMText* text : inspector->findChildren<BMText*>())
      if (text->isVisibleTo(inspector)) texts.push_back(text->text());
    return !texts.empty();
  }));
  auto shows = [&](const QString& sentence) { return std::count(texts.begin(), texts.end(), sentence) > 0; };

  // Comparing the whole list also rules out a second pill.
  EXPECT_EQ(pills, std::vector<BMVerdict>{BMVerdict::protectedItem});
  const QString place = QStringLiteral(
      "A folder Linux and your apps rely on, so Brindlemoor never moves it whole. Zoom in to see what's inside.");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), place), 1);
  EXPECT_FALSE(shows(QStringLiteral("A folder Brindlemoor doesn't recognise \u2014 open it before deciding.")));
  EXPECT_EQ(buttonStartingWith(inspector, QStringLiteral("Move to Trash")), nullptr);
}

// A folder whose plan the vault refuses (a Git project) says that reason
// once, beside its "Protected", never a reason it was not refused for nor
// "a folder Brindlemoor doesn't recognise".
TEST_F(SpaceMapMoveTest, ARefusedFolderSaysTheVaultsOwnReason) {
  // Set before the selection, so the plan made for this path already finds the refusal.
  refusals[project] = VersionControl::git;
  const std::optional<int64_t> index = map->nodeIndex("p:" + project);
  ASSERT_TRUE(index);
  map->select(*index);
  // The queue is drained inside the poll because work may be queued later, by the selection or by
  // other work. Each job is taken off before it runs, so one that queues more is followed by the
  // new one in the same loop.
  ASSERT_TRUE(waitUntil([&] {
    while (!background.empty()) {
      auto work = std::move(background.front());
      background.pop_front();
      work();
    }
    const auto found = map->frees().find(project);
    return found != map->frees().end() && found->second.kind == SpaceFreesState::Kind::refused;
  }));
  SpaceMapInspector* inspector = nullptr;
  std::vector<BMVerdict> pills;
  std::vector<QString> texts;
  // The refusal is now in the map, but the inspector still has to show it, so this waits until its
  // only visible pill is the protected one.
  ASSERT_TRUE(waitUntil([&] {
    inspector = view->inspector();
    if (!inspector || inspector->index() != *index) return false;
    pills.clear();
    texts.clear();
    for (const SpaceMapVerdictPill* pill : inspector->findChildren<SpaceMapVerdictPill*>())
      if (pill->isVisibleTo(inspector)) pills.push_back(pill->verdict());
    for (const BMText* text : inspector->findChildren<BMText*>())
      if (text->isVisibleTo(inspector)) texts.push_back(text->text());
    return pills == std::vector<BMVerdict>{BMVerdict::protectedItem};
  }));
  const QString reason =
      QStringLiteral("Part of a Git project, so Brindlemoor never moves it. Clean it with the project's own tools.");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), reason), 1)
      << QStringList(texts.begin(), texts.end()).join('\n').toStdString();
  for (const QString& text : texts) {
    EXPECT_FALSE(text.contains(QStringLiteral("personal data"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("doesn't recognise"))) << text.toStdString();
  }
  EXPECT_EQ(buttonStartingWith(inspector, QStringLiteral("Move to Trash")), nullptr);
}

// An assistant that never answers; the test sets what it said.
class SilentAssistant final : public SpaceMapAssistant {
 public:
  std::optional<std::string> assistantName() const override { return std::string("Claude Code"); }
  // Drops the request and its callback, so no outcome arrives to replace the state a test sets by
  // hand.
  void explain(const ExplainRequest&, std::stop_token, std::function<void(ExplainOutcome)>) override {}
};

// "Why is this here?" that failed says so in the same sentence as the
// assistant's folder review does.
TEST_F(SpaceMapMoveTest, AFailedExplanationReadsAsEveryAssistantFailureDoes) {
  SilentAssistant assistant;
  map->setAssistant(&assistant);
  // Explanations are keyed by the plain path, without the "p:" that node keys carry.
  map->setExplanations({{project, SpaceExplainState{SpaceExplainState::Kind::failed, std::nullopt, "It timed out."}}});
  const std::optional<int64_t> index = map->nodeIndex("p:" + project);
  ASSERT_TRUE(index);
  map->select(*index);
  const QString sentence = QStringLiteral("Claude Code couldn't answer: It timed out.");
  // Ties the shared helper to the literal sentence, which the inspector must then show word for
  // word.
  EXPECT_EQ(assistantText::couldNotAnswer(QStringLiteral("Claude Code"), "It timed out."), sentence);
  QStringList texts;
  EXPECT_TRUE(waitUntil([&] {
    SpaceMapInspector* inspector = view->inspector();
    if (!inspector || inspector->index() != *index) return false;
    texts.clear();
    for (const BMText* text : inspector->findChildren<BMText*>())
      if (text->isVisibleTo(inspector)) texts << text->text();
    return texts.contains(sentence);
  })) << texts.join('\n').toStdString();
  EXPECT_NE(buttonStartingWith(view->inspector(), QStringLiteral("Try again")), nullptr);
  // The assistant lives on this test's stack, while the map lives until TearDown, so the pointer
  // is cleared first.
  map->setAssistant(nullptr);
}

}  // namespace
}  // namespace bm
