#include <QAbstractButton>
#include <QLayout>
#include <QVBoxLayout>
#include <cmath>
#include <map>
#include <set>

#include "base/ByteFormat.h"
#include "kit/BMCheckbox.h"
#include "kit/BMPalette.h"
#include "kit/BMSheetHost.h"
#include "kit/BMText.h"
#include "model/FixtureHome.h"
#include "screens/sweep/CleanupView.h"
#include "screens/sweep/ReclaimTexts.h"
#include "screens/sweep/SweepTileView.h"
#include "support/FixturePaths.h"
#include "support/ShownTexts.h"
#include "support/WidgetSnapshot.h"
#include "sweep/SweepRecord.h"
#include "sweep/qt/SweepModelFixture.h"
#include "vault/qt/PutBack.h"
#include "vault/qt/PutBackQueue.h"

namespace bm {
namespace {

using test::lineOf;
using test::waitUntil;

// The Sweep page over a real Sweep model of a fixture home, with fake
// catalogue measuring and moving through the fixture Trash.
class SweepPageTest : public test::SweepModelFixture {
 protected:
  void SetUp() override {
    SweepModelFixture::SetUp();
    cacheFile("ide_caches", ".cache/zed/db/state.bin", 65536);
    cacheFile("browser_caches", ".cache/google-chrome/Default/Cache/blob", 32768);
    cacheFile("javascript_tools", ".npm/_cacache/index", 16384);
    tree.sizedFile("home/.local/share/Trash/files/old.bin", 4096);
    model = makeModel();
  }
  void TearDown() override {
    page.reset();
    model.reset();
    SweepModelFixture::TearDown();
  }

  CleanupView& open() {
    SweepPageInputs inputs;
    inputs.sweep = model.get();
    inputs.journal = &journal;
    inputs.onSweep = [this] { model->start(); };
    inputs.onOpen = [this](BMSection section) { opened.push_back(section); };
    page = std::make_unique<CleanupView>(inputs);
    page->resize(1000, 760);
    page->show();
    return *page;
  }
  void settle() {
    ASSERT_TRUE(waitUntil([n = 0]() mutable { return ++n > 5; }));
  }
  BMSweepTileView* tileView(Kind kind) { return static_cast<BMSweepTileView*>(page->tileView(kind)); }

  std::unique_ptr<SweepModel> model;
  std::unique_ptr<CleanupView> page;
  std::vector<BMSection> opened;
};

TEST_F(SweepPageTest, FollowsTheSweepFromIdleToResults) {
  CleanupView& view = open();
  EXPECT_EQ(view.shown(), CleanupView::Shown::idle);
  model->start();
  settle();
  EXPECT_TRUE(view.shown() == CleanupView::Shown::sweeping || model->stage() != SweepStage::sweeping);
  ASSERT_TRUE(waitUntil([&] { return model->stage() == SweepStage::results && workersIdle(); }));
  settle();
  EXPECT_EQ(view.shown(), CleanupView::Shown::results);
  ASSERT_NE(tileView(Kind::developer), nullptr);
  ASSERT_NE(tileView(Kind::trash), nullptr);
  EXPECT_EQ(view.headerTitle().toStdString(), formatByteCount(model->readyBytes()) + " can come back");

  // The leftovers and Trash tiles carry their own actions; the others review.
  EXPECT_EQ(tileView(Kind::trash)->trailingButton()->accessibleName(), QString::fromUtf8("Empty\u2026"));
  EXPECT_EQ(tileView(Kind::developer)->trailingButton()->accessibleName(), "Review");

  view.setShowsCatalog(true);
  EXPECT_EQ(view.shown(), CleanupView::Shown::catalog);
  EXPECT_EQ(view.headerTitle(), "All caches");
  view.setShowsCatalog(false);
  EXPECT_EQ(view.shown(), CleanupView::Shown::results);
  test::snapshotWidget(view, "sweep-page-results");
}

// A Sweep stopped part-way says so and names what it left unread; the next
// whole Sweep reads as a finished one again.
TEST_F(SweepPageTest, AStoppedSweepSaysWhatItLeftUnread) {
  auto developer = holdMeasuring(Kind::developer);
  auto redownloads = holdMeasuring(Kind::redownloads);
  CleanupView& view = open();
  model->start();
  ASSERT_TRUE(waitUntil([&] { return model->finishedKinds().size() == 4; }));
  model->stop();
  settle();
  ASSERT_EQ(model->stage(), SweepStage::results);
  EXPECT_EQ(model->unreadKinds(), (std::vector<Kind>{Kind::developer, Kind::redownloads}));
  EXPECT_EQ(view.shown(), CleanupView::Shown::results);
  EXPECT_EQ(view.headerDetail().toStdString(),
            "Stopped part-way: Developer junk and Downloads apps fetch again went unread. Sweep again to read "
            "everything.");
  test::snapshotWidget(view, "sweep-page-stopped");

  {
    std::lock_guard lock(work->mutex);
    work->measureGates.clear();
  }
  developer->open();
  redownloads->open();
  model->start();
  ASSERT_TRUE(waitUntil([&] { return model->stage() == SweepStage::results && workersIdle(); }));
  settle();
  EXPECT_TRUE(model->unreadKinds().empty());
  EXPECT_EQ(view.headerDetail().toStdString().find("Stopped"), std::string::npos) << view.headerDetail().toStdString();
}

// A cache the Sweep could not read is not left out without a word: the line
// under the tiles names it, whether or not its kind found anything else.
TEST_F(SweepPageTest, ACacheItCouldNotReadIsSaidToBeLeftOut) {
  {
    std::lock_guard lock(work->mutex);
    work->unreadRoots["system_quicklook"] = home + "/.cache/thumbnails";
  }
  CleanupView& view = open();
  auto unreadText = [&]() -> const BMText* {
    for (const BMText* text : view.findChildren<BMText*>())
      if (text->isVisibleTo(&view) && text->text().startsWith("Left out of this Sweep")) return text;
    return nullptr;
  };
  auto unreadLine = [&] { return unreadText() ? unreadText()->text() : QString(); };
  sweep(*model);
  settle();
  ASSERT_EQ(view.shown(), CleanupView::Shown::results);
  EXPECT_EQ(unreadLine().toStdString(),
            "Left out of this Sweep because Brindlemoor couldn\u2019t read it: Thumbnails (~/.cache/thumbnails).");
  const BMText* text = unreadText();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(test::whyCut(*text).isEmpty()) << test::whyCut(*text).toStdString();
  test::snapshotWidget(view, "sweep-page-unread-cache");

  {
    std::lock_guard lock(work->mutex);
    work->unreadRoots.clear();
  }
  sweep(*model);
  settle();
  EXPECT_TRUE(unreadLine().isEmpty()) << unreadLine().toStdString();
}

// The sweeping panel has no "Biggest so far" block while nothing is found;
// it comes with the first finished kind that found a target.
TEST_F(SweepPageTest, BiggestSoFarWaitsForTheFirstFind) {
  auto appCaches = holdMeasuring(Kind::appCaches);
  auto developer = holdMeasuring(Kind::developer);
  auto redownloads = holdMeasuring(Kind::redownloads);
  CleanupView& view = open();
  model->start();
  settle();
  ASSERT_EQ(view.shown(), CleanupView::Shown::sweeping);
  ASSERT_TRUE(model->highlights().empty());
  const auto shown = [&](const QString& text) {
    for (BMText* found : page->findChildren<BMText*>())
      if (found->text() == text && found->isVisibleTo(page.get())) return true;
    return false;
  };
  EXPECT_FALSE(shown("Biggest so far"));
  // The headline's two lines sit 3 points closer than their own height.
  BMText* first = nullptr;
  BMText* second = nullptr;
  for (BMText* found : page->findChildren<BMText*>()) {
    if (found->text() == "Reading everything once,") first = found;
    if (found->text() == "in parallel.") second = found;
  }
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->mapTo(page.get(), QPoint()).y(), first->mapTo(page.get(), QPoint()).y() + first->height() - 3);

  appCaches->open();
  ASSERT_TRUE(waitUntil([&] { return !model->highlights().empty(); }));
  ASSERT_EQ(model->highlights().front().title, "Browser caches");
  EXPECT_TRUE(waitUntil([&] { return shown("Biggest so far") && shown("Browser caches"); }));
  EXPECT_EQ(view.shown(), CleanupView::Shown::sweeping);
  developer->open();
  redownloads->open();
}

// A target left out while All caches showed is applied as soon as the tiles
// come back, so their figures never include it.
TEST_F(SweepPageTest, TargetsLeftOutElsewhereApplyWhenTheResultsShowAgain) {
  CleanupView& view = open();
  sweep(*model);
  settle();
  const uint64_t before = model->tileForKind(Kind::developer)->bytes;
  ASSERT_GT(before, 0u);
  view.setShowsCatalog(true);
  SweepModel::saveSkippedTargets({"ide_caches"}, prefs);
  view.setShowsCatalog(false);
  settle();
  EXPECT_LT(model->tileForKind(Kind::developer)->bytes, before);
  EXPECT_TRUE(model->tileForKind(Kind::developer)->leftOut.contains("ide_caches"));
}

// Cells are kept by kind: a review stays with its tile when another tile
// leaves the grid.
TEST_F(SweepPageTest, ReviewStaysWithItsTileWhenTheTrashTileGoes) {
  CleanupView& view = open();
  sweep(*model);
  settle();
  BMSweepTileView* developer = tileView(Kind::developer);
  ASSERT_NE(developer, nullptr);
  static_cast<QAbstractButton*>(developer->trailingButton())->click();
  ASSERT_NE(developer->review(), nullptr);
  EXPECT_EQ(developer->review()->isVisible(), true);

  view.emptyTrash();
  ASSERT_TRUE(waitUntil([&] { return view.trashNote().has_value(); }));
  settle();
  EXPECT_EQ(*view.trashNote(), "The Trash was emptied.");
  EXPECT_EQ(view.tileView(Kind::trash), nullptr);
  EXPECT_EQ(tileView(Kind::developer), developer);
  ASSERT_NE(developer->review(), nullptr);
  EXPECT_EQ(BMSweepTileReview::listedTargets(developer->tile()).front().id, "ide_caches");
}

// A tile's review ticks its rows only while the tile itself is ticked: the
// rows of an unticked tile move nothing, and their boxes wait for its tick.
TEST_F(SweepPageTest, TheRowsOfAnUntickedTileShowNoTick) {
  open();
  sweep(*model);
  settle();
  BMSweepTileView* developer = tileView(Kind::developer);
  ASSERT_NE(developer, nullptr);
  ASSERT_TRUE(model->selection().count(Kind::developer));
  static_cast<QAbstractButton*>(developer->trailingButton())->click();
  ASSERT_NE(developer->review(), nullptr);
  const auto boxes = [&] {
    settle();
    std::vector<std::pair<bool, bool>> states;  // ticked, pressable
    for (BMCheckbox* box : developer->review()->findChildren<BMCheckbox*>())
      states.emplace_back(box->isOn(), box->parentWidget()->isEnabled());
    return states;
  };
  ASSERT_FALSE(boxes().empty());
  for (const auto& [on, pressable] : boxes()) EXPECT_TRUE(on && pressable);
  // Each row's explanation shows whole, however many lines it takes.
  for (BMText* text : developer->review()->findChildren<BMText*>()) {
    const BMText whole(text->text(), text->textFont(), BMPalette::ink());
    EXPECT_GE(text->height() + 1, whole.heightForLineWidth(text->width())) << text->text().toStdString();
  }
  model->toggleKind(Kind::developer);
  for (const auto& [on, pressable] : boxes()) EXPECT_FALSE(on || pressable);
  model->toggleKind(Kind::developer);
  for (const auto& [on, pressable] : boxes()) EXPECT_TRUE(on && pressable);
}

// In a narrow window the tiles go two to a row rather than cut a title.
TEST_F(SweepPageTest, NarrowPagesPutFewerTilesInARow) {
  CleanupView& view = open();
  sweep(*model);
  settle();
  const auto rowsOfTiles = [&] {
    std::map<int, int> rows;
    for (QWidget* cell : view.gridCells()) ++rows[cell->y()];
    return rows;
  };
  EXPECT_EQ(rowsOfTiles().begin()->second, 3);
  view.resize(1024 - 234, 760);
  settle();
  EXPECT_EQ(rowsOfTiles().begin()->second, 2);
  for (QWidget* cell : view.gridCells()) {
    if (auto* tile = qobject_cast<BMSweepTileView*>(cell)) {
      EXPECT_LE(tile->wholeTitleWidth(), tile->width());
    }
  }
}

// Tiles side by side share one height, whatever their detail lines take.
TEST_F(SweepPageTest, TilesInARowShareOneHeight) {
  CleanupView& view = open();
  sweep(*model);
  settle();
  for (int width : {1000, 1024 - 234}) {
    view.resize(width, 760);
    settle();
    std::map<int, std::set<int>> heights;
    for (QWidget* cell : view.gridCells())
      if (qobject_cast<BMSweepTileView*>(cell)) heights[cell->y()].insert(cell->height());
    ASSERT_FALSE(heights.empty());
    for (const auto& [y, row] : heights) EXPECT_EQ(row.size(), 1u) << "the row at " << y << " at " << width;
  }
}

// The last sweep's title reads whole on the idle page: at the size the
// snapshot tour draws it, and in the page of the smallest window.
TEST_F(SweepPageTest, IdleTitleReadsWholeDownToTheSmallestWindow) {
  SweepRecord record;
  record.date = Date::fromSeconds(Date::now().secondsSince1970 - 26 * 3600);
  record.tiles = {{"developer", "Developer junk", 228'000'000, true}, {"trash", "Already in your Trash", 4096, false}};
  prefs.setData(SweepModel::lastRecordKey, *encodeSweepRecord(record));
  model = makeModel();
  const QString title = QString::fromStdString("Last Sweep: " + formatByteCount(228'000'000) + " could come back");

  struct Size {
    int width;
    int height;  // 0: as tall as the page asks at that width
  };
  for (const Size size : {Size{1000, 0}, Size{1024 - 234, 640}, Size{1024 - 234, 0}}) {
    SweepPageInputs inputs;
    inputs.sweep = model.get();
    // Framed as the tour frames a picture.
    QWidget frame;
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* view = new CleanupView(inputs);
    layout->addWidget(view);
    frame.ensurePolished();
    layout->activate();
    const int width = size.width + 48;
    frame.resize(width, size.height > 0               ? size.height + 48
                        : layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                      : frame.sizeHint().height());
    test::renderWidget(frame);
    layout->activate();
    ASSERT_EQ(view->shown(), CleanupView::Shown::idle);
    const BMText* shown = nullptr;
    for (const BMText* text : view->findChildren<BMText*>())
      if (text->text() == title) shown = text;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(test::whyCut(*shown).toStdString(), "") << size.width << " x " << size.height;
    EXPECT_EQ(test::cutTexts(*view).join(" / ").toStdString(), "") << size.width << " x " << size.height;
  }
}

// A Put Back from Activity leaves the Sweep's figures as they were; the
// header reads the journal and says what came back, as Today's card does.
TEST_F(SweepPageTest, HeaderSaysWhatPutBackFromActivityBroughtHome) {
  CleanupView& view = open();
  sweep(*model);
  settle();
  reclaim(*model);
  model->returnToResults();
  settle();
  const uint64_t moved = model->reclaimedBytes();
  ASSERT_GT(moved, 0u);
  ASSERT_EQ(model->readyBytes(), 0u);
  EXPECT_EQ(view.headerTitle().toStdString(), formatByteCount(moved) + " went to the Trash");
  const Uuid entry = *model->journalEntryID();
  const std::vector<std::string> groups = journal.entry(entry)->groups();
  ASSERT_GE(groups.size(), 2u);

  const auto putBackFromActivity = [&](const std::optional<std::string>& group) {
    std::optional<PutBackSummary> back;
    bm::putBack(
        journal, entry, group, [&](const PutBackSummary& summary) { back = summary; }, center, *trash,
        test::pathsOf(home), workers);
    ASSERT_TRUE(waitUntil([&] { return back.has_value(); }));
    ASSERT_GT(back->restoredCount, 0);
    settle();
  };
  putBackFromActivity(groups.front());
  const uint64_t still = journal.entry(entry)->remainingBytes();
  ASSERT_GT(still, 0u);
  EXPECT_EQ(view.headerTitle().toStdString(), formatByteCount(still) + " is still in the Trash");
  EXPECT_EQ(view.headerDetail().toStdString().rfind(formatByteCount(moved) + " went to the Trash; " +
                                                        formatByteCount(moved - still) +
                                                        " came back. Put the rest back from Activity at any time.",
                                                    0),
            0u);

  putBackFromActivity(std::nullopt);
  EXPECT_EQ(view.headerTitle().toStdString(), formatByteCount(moved) + " moved \u00b7 all came back");
  EXPECT_EQ(view.headerDetail().toStdString().rfind("All put back: nothing of it is in the Trash now.", 0), 0u);
  EXPECT_EQ(model->reclaimedBytes(), moved);
}

TEST_F(SweepPageTest, EmptyingWaitsForPutBackAndRunsOnce) {
  CleanupView& view = open();
  sweep(*model);
  settle();
  reclaim(*model);
  std::optional<PutBackSummary> back;
  model->putBack(journal, [&](const PutBackSummary& summary) { back = summary; });
  ASSERT_TRUE(model->isPuttingBack());
  std::optional<std::optional<std::string>> refused;
  model->emptyTrash([&](const std::optional<EmptyingFailure>& failure) { refused = lineOf(failure); });
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->has_value());
  ASSERT_TRUE(waitUntil([&] { return back.has_value(); }));
  EXPECT_GT(back->restoredCount, 0);
  EXPECT_FALSE(model->isPuttingBack());

  // Two callers share one emptying.
  int answers = 0;
  model->emptyTrash([&](const std::optional<EmptyingFailure>&) { ++answers; });
  model->emptyTrash([&](const std::optional<EmptyingFailure>&) { ++answers; });
  EXPECT_TRUE(model->isEmptyingTrash());
  std::optional<PutBackSummary> during;
  model->putBack(journal, [&](const PutBackSummary& summary) { during = summary; });
  ASSERT_TRUE(during.has_value());
  EXPECT_EQ(during->restoredCount, 0);
  ASSERT_TRUE(waitUntil([&] { return answers == 2; }));
  EXPECT_FALSE(model->isEmptyingTrash());
  int emptyingJobs = 0;
  for (const WorkCenter::Job& job : center.jobs())
    if (job.title == "Emptying the Trash") ++emptyingJobs;
  EXPECT_EQ(emptyingJobs, 1);
  (void)view;
}

// Emptying waits for every Put Back of the work center, not only the
// Sweep's own: one from Activity (or Apps, or a review) refuses it with the
// same words, and the page says so under the Trash tile's Empty button.
TEST_F(SweepPageTest, APutBackFromAnotherPageHoldsTheEmptyingBack) {
  CleanupView& view = open();
  sweep(*model);
  settle();
  ASSERT_NE(tileView(Kind::trash), nullptr);
  QWidget* empty = tileView(Kind::trash)->trailingButton();
  ASSERT_TRUE(empty->isEnabled());
  const QString words = "Put Back is still running; empty the Trash when it has finished.";
  auto shown = [&] {
    for (const BMText* text : view.findChildren<BMText*>())
      if (text->text() == words && text->isVisibleTo(&view)) return true;
    return false;
  };
  EXPECT_FALSE(model->emptyTrashRefusal());
  EXPECT_FALSE(shown());

  int changes = 0;
  QObject::connect(model.get(), &SweepModel::emptyTrashRefusalChanged, [&] { ++changes; });
  // Two Put Backs of other entries, held where the journal would work.
  PutBackQueue& putBacks = PutBackQueue::of(center);
  std::vector<std::function<void()>> finish;
  for (int i = 0; i < 2; ++i)
    putBacks.run(Uuid::random(), [&](std::function<void()> finished) { finish.push_back(std::move(finished)); });
  ASSERT_EQ(finish.size(), 2u);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(model->emptyTrashRefusal(), words);
  settle();
  EXPECT_FALSE(empty->isEnabled());
  EXPECT_TRUE(shown());

  std::optional<std::optional<std::string>> refused;
  model->emptyTrash([&](const std::optional<EmptyingFailure>& failure) { refused = lineOf(failure); });
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(*refused, words.toStdString());
  EXPECT_FALSE(model->isEmptyingTrash());
  EXPECT_TRUE(test::pathExists(home + "/.local/share/Trash/files/old.bin"));
  for (const WorkCenter::Job& job : center.jobs()) EXPECT_NE(job.title, "Emptying the Trash");

  // Until the last one ends.
  finish[0]();
  EXPECT_EQ(model->emptyTrashRefusal(), words);
  finish[1]();
  EXPECT_FALSE(model->emptyTrashRefusal());
  EXPECT_EQ(changes, 2);
  settle();
  EXPECT_TRUE(empty->isEnabled());
  EXPECT_FALSE(shown());
  refused.reset();
  model->emptyTrash([&](const std::optional<EmptyingFailure>& failure) { refused = lineOf(failure); });
  ASSERT_TRUE(waitUntil([&] { return refused.has_value(); }));
  EXPECT_EQ(*refused, std::nullopt);
  EXPECT_FALSE(test::pathExists(home + "/.local/share/Trash/files/old.bin"));
}

TEST_F(SweepPageTest, EmptyTrashDialogCancelChangesNothing) {
  CleanupView& view = open();
  sweep(*model);
  settle();
  view.confirmEmptyTrash();
  auto* host = view.findChild<BMSheetHost*>();
  ASSERT_TRUE(host && host->isPresenting());
  QAbstractButton* cancel = nullptr;
  for (auto* button : host->sheet()->findChildren<QAbstractButton*>())
    if (button->accessibleName() == "Cancel") cancel = button;
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  settle();
  EXPECT_FALSE(view.trashNote().has_value());
  EXPECT_NE(view.tileView(Kind::trash), nullptr);
}

// Every tile's title reads whole in a third of the page of the tour's
// window, and in any tile as wide as it asks for its whole title.
TEST(SweepTileTitles, NeverCutAtTheTileWidth) {
  using Kind = SweepTile::Kind;
  Target models;
  models.id = "local_llm_models";
  SweepTile modelsOnly;
  modelsOnly.kind = Kind::redownloads;
  modelsOnly.targets = {models};
  modelsOnly.perTarget = {{"local_llm_models", 5}};
  std::vector<SweepTile> tiles{modelsOnly};
  for (Kind kind :
       {Kind::developer, Kind::appCaches, Kind::installers, Kind::redownloads, Kind::leftovers, Kind::trash}) {
    SweepTile tile;
    tile.kind = kind;
    tile.bytes = 9'240'000'000;
    tiles.push_back(tile);
  }
  for (int pageWidth : {1240 - 234}) {
    const int cellWidth = (pageWidth - 2 * 28 - 2 * 12) / 3;
    for (const SweepTile& tile : tiles) {
      BMSweepTileView::Actions actions;
      if (tile.kind == Kind::leftovers) actions.review = [] {};
      if (tile.kind == Kind::trash) actions.empty = [] {};
      BMSweepTileView view(tile, true, "detail", actions);
      view.resize(cellWidth, 140);
      view.show();
      view.layout()->activate();
      const QString title = QString::fromStdString(sweepTileTitle(tile));
      const BMText* shown = nullptr;
      for (const BMText* text : view.findChildren<BMText*>())
        if (text->text() == title) shown = text;
      ASSERT_NE(shown, nullptr) << title.toStdString();
      EXPECT_EQ(shown->visibleLines(shown->width()), QStringList{title}) << title.toStdString() << " at " << cellWidth;
      EXPECT_LE(view.wholeTitleWidth(), cellWidth) << title.toStdString();
      view.resize(view.wholeTitleWidth(), 140);
      view.layout()->activate();
      EXPECT_EQ(shown->visibleLines(shown->width()), QStringList{title}) << title.toStdString() << " whole";
    }
  }
}

}  // namespace
}  // namespace bm
