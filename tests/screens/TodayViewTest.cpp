/*
 * Drives the Today page and its cards through their public methods and checks what they then show.
 * The fixture runs a real sweep model over a small fixture home and gives the page callbacks: one
 * starts the model, the others only record that they were called. The page catches up with its
 * sources through queued work, so a test makes a change, settles, and then reads the widgets. Some
 * tests reach a state by sweeping, while others hand the page ready-made facts and need no sweep.
 * The tests outside the fixture build one card, row or capacity panel directly to check that its
 * texts fit.
 */
#include <QAbstractButton>
#include <QLayout>

#include "base/ByteFormat.h"
#include "disk/qt/LeftoverAppsSource.h"
#include "kit/BMButton.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMPalette.h"
#include "kit/BMSweepOrb.h"
#include "kit/BMText.h"
#include "kit/BMTransitions.h"
#include "model/FixtureHome.h"
#include "screens/sweep/BMStageCards.h"
#include "screens/today/TodayCapacity.h"
#include "screens/today/TodayCards.h"
#include "screens/today/TodayParts.h"
#include "screens/today/TodaySweepCard.h"
#include "screens/today/TodayView.h"
#include "support/FixturePaths.h"
#include "support/ShownTexts.h"
#include "support/WidgetInput.h"
#include "support/WidgetSnapshot.h"
#include "sweep/qt/SweepModelFixture.h"
#include "tour/TodayTour.h"
#include "vault/qt/PutBack.h"

namespace bm {
namespace {

using test::waitUntil;
using StagePhase = BMSweepStages::Phase;

// Setting app changes only the answer to the next leftoverApp() call. The page learns of it when
// the test emits changed(), so the two go together.
class FakeDeparted : public LeftoverAppsSource {
 public:
  std::optional<LeftoverApp> app;
  std::optional<LeftoverApp> leftoverApp() const override { return app; }
  bool isWatching() const override { return true; }
};

// Flattens the card's rows into one string each for comparison, with muted rows marked by a
// leading "* ". A muted row titled "Logs" with bytes "5 KB" becomes "* Logs 5 KB".
QStringList rowTexts(const TodaySweepCard& card) {
  QStringList texts;
  for (TodayListRow* row : card.listRows()) texts << (row->muted() ? "* " : "") + row->title() + " " + row->bytes();
  return texts;
}

// The page over a real Sweep model of a fixture home (fake catalogue
// measuring), a journal, a departed-app source and the window's actions.
class TodayViewTest : public test::SweepModelFixture {
 protected:
  // The base set-up comes first because the file helpers and the tree used here are inherited from
  // it. The files are in place before the model is made, so a sweep started by a test finds the
  // home complete.
  void SetUp() override {
    SweepModelFixture::SetUp();
    cacheFile("ide_caches", ".cache/zed/db/state.bin", 65536);
    cacheFile("browser_caches", ".cache/google-chrome/Default/Cache/blob", 32768);
    tree.sizedFile("home/.local/share/Trash/files/old.bin", 4096);
    model = makeModel();
  }
  // The page holds raw pointers to the model, the journal and the departed source, so it has to go
  // first. The reset must be explicit: departed is declared after page, and plain member
  // destruction would take it away while the page still existed.
  void TearDown() override {
    page.reset();
    model.reset();
    SweepModelFixture::TearDown();
  }

  // Builds and shows the page, so that isVisible() checks mean something. The returned reference
  // lasts until TearDown or another call to open(), which replaces the page.
  TodayView& open(std::vector<QWidget*> extras = {}) {
    TodayInputs inputs;
    inputs.sweep = model.get();
    inputs.journal = &journal;
    inputs.departed = &departed;
    // Reads the member at the time of the call, so a later change to movable reaches the page
    // without reopening it.
    inputs.movableSuggestionBytes = [this] { return movable; };
    inputs.onSweep = [this] { model->start(); };
    inputs.onReclaim = [this] { ++reclaims; };
    // Only counts the press. The model is not told, so a sweep goes on to its results after Stop
    // is clicked in these tests.
    inputs.onStop = [this] { ++stops; };
    inputs.onOpen = [this](BMSection section) { opened.push_back(section); };
    inputs.extraCards = std::move(extras);
    page = std::make_unique<TodayView>(inputs);
    page->resize(1000, 820);
    page->show();
    return *page;
  }
  // Lets the queued reads of the page run.
  void settle() {
    // The predicate counts its own calls: it answers false for 1, 2 and 3 and true on the fourth,
    // which makes waitUntil go round several times. Each settle() starts again from 0. A failed
    // assertion here returns from settle() only, and the calling test carries on.
    ASSERT_TRUE(waitUntil([n = 0]() mutable { return ++n > 3; }));
  }

  std::unique_ptr<SweepModel> model;
  std::unique_ptr<TodayView> page;
  FakeDeparted departed;
  uint64_t movable = 0;
  int reclaims = 0;
  int stops = 0;
  // Sections in the order the page asked for them, duplicates kept, so tests can check both the
  // target and the number of requests.
  std::vector<BMSection> opened;
};

TEST_F(TodayViewTest, FollowsTheSweepFromFirstStartToResults) {
  TodayView& view = open();
  TodaySweepCard& card = *view.sweepCard();
  EXPECT_EQ(card.heading(), QString::fromUtf8("See what\u2019s filling this computer"));
  EXPECT_FALSE(card.showsList());
  EXPECT_FALSE(card.showsButtons());
  EXPECT_EQ(view.bottomKind(), TodayBottomKind::orb);
  EXPECT_TRUE(view.orb()->isVisible());
  EXPECT_TRUE(view.cardsRow()->isVisible());
  // Rejects only the spinner and the figures showing together. Either one alone passes, so the
  // check holds whether or not the storage figures have arrived yet.
  EXPECT_FALSE(view.capacity()->showsSpinner() && !view.capacity()->centreLines().isEmpty());
  test::snapshotWidget(view, "today-first-start");

  // Holding one kind's measuring keeps the sweep running while the progress state is checked.
  // Without the gate it could reach its results before settle() returns.
  auto gate = holdMeasuring(SweepTile::Kind::developer);
  view.orb()->click();
  settle();
  EXPECT_EQ(view.bottomKind(), TodayBottomKind::stop);
  EXPECT_TRUE(card.showsProgress());
  EXPECT_EQ(card.heading(), "Looking for what can come back");
  EXPECT_EQ(view.stopButton()->text(), QString::fromUtf8("Stop \u2014 keep what\u2019s found so far"));
  view.stopButton()->click();
  EXPECT_EQ(stops, 1);
  gate->open();

  // Waits for idle workers as well as the results stage, so no background job is still changing
  // the figures compared below.
  ASSERT_TRUE(waitUntil([&] { return model->stage() == SweepStage::results && workersIdle(); }));
  settle();
  EXPECT_FALSE(card.showsProgress());
  // The heading counts everything ready to go, while the Reclaim button further down counts only
  // what is selected. They are separate model figures and need not be equal.
  EXPECT_EQ(card.heading().toStdString(), formatByteCount(model->readyBytes()) + " can come back");
  EXPECT_EQ(view.bottomKind(), TodayBottomKind::again);
  ASSERT_TRUE(card.showsButtons());
  EXPECT_TRUE(card.reclaimButton()->isVisible());
  EXPECT_EQ(card.reclaimButton()->text().toStdString(), "Reclaim " + formatByteCount(model->selectedBytes()));

  // Small selections move at once; the list and "Review in Cleanup" open the
  // Sweep page.
  card.reclaimButton()->click();
  EXPECT_EQ(reclaims, 1);
  EXPECT_FALSE(view.confirmShowing());
  card.reviewButton()->click();
  card.list()->activate();
  // One entry comes from the review button and one from the list, which both lead to the same
  // section.
  EXPECT_EQ(opened, (std::vector<BMSection>{BMSection::cleanup, BMSection::cleanup}));
  test::snapshotWidget(view, "today-results");
}

// The bottom control blends into its next kind on the frame clock and a
// done figure fades in; under reduce motion the control changes at once.
TEST_F(TodayViewTest, BottomControlAndDoneFiguresBlendUnlessMotionIsReduced) {
  double clock = 3000;
  // The time source reads the local clock by reference, so it must be removed before that variable
  // dies. ClockBack is declared after clock and so is destroyed before it, even when an ASSERT
  // leaves the test early.
  BMFrameClock::shared().setTimeSource([&clock] { return clock; });
  struct ClockBack {
    ~ClockBack() { BMFrameClock::shared().setTimeSource(nullptr); }
  } clockBack;
  TodayView& view = open();
  settle();
  // Reaches the blending box by its place two parents above the orb. If that nesting changes, the
  // cast gives null and the assertion below stops the test before the pointer is used.
  auto* box = qobject_cast<BMCrossFadeBox*>(view.orb()->parentWidget()->parentWidget());
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->isBlending());

  // Two separate gates: app caches can be let through to done while developer still keeps the
  // sweep, and with it the Stop button, in place.
  auto gate = holdMeasuring(SweepTile::Kind::developer);
  auto caches = holdMeasuring(SweepTile::Kind::appCaches);
  view.orb()->click();
  settle();
  EXPECT_EQ(view.bottomKind(), TodayBottomKind::stop);
  // The clock stands at 3000 until the test moves it, so the blend is still under way however long
  // settling took.
  EXPECT_TRUE(box->isBlending());
  // The app caches' row, shown while it waits, then done.
  TodayProgressRow* done = nullptr;
  // Progress rows are found by index: row i of the card belongs to entry i of progressEntries(),
  // so the two must keep the same order.
  for (size_t i = 0; i < TodayRules::progressEntries().size(); ++i)
    if (TodayRules::progressEntries()[i].kind == SweepTile::Kind::appCaches) done = view.sweepCard()->progressRows()[i];
  ASSERT_NE(done, nullptr);
  ASSERT_TRUE(done->isVisible());
  EXPECT_NE(done->phase(), TodayProgressPhase::done);
  caches->open();
  ASSERT_TRUE(waitUntil([&] { return done->phase() == TodayProgressPhase::done; }));
  EXPECT_TRUE(done->findChild<BMCrossFadeBox*>()->isBlending());
  // Moves the clock from 3000 to 3000.3, past the end of both blends. No events run before the
  // next checks, so isBlending() has to answer from the clock itself.
  clock += 0.3;
  EXPECT_FALSE(box->isBlending());
  EXPECT_FALSE(done->findChild<BMCrossFadeBox*>()->isBlending());

  BMEnvironmentOverride reduced;
  reduced.reduceMotion = true;
  // Set before the gate opens, so that the change from Stop to the next control already happens
  // under reduced motion.
  renderContext::set(&view, reduced);
  gate->open();
  ASSERT_TRUE(waitUntil([&] { return model->stage() == SweepStage::results && workersIdle(); }));
  settle();
  EXPECT_EQ(view.bottomKind(), TodayBottomKind::again);
  EXPECT_TRUE(view.againButton()->isVisible());
  // The clock has not moved since 3000.3, so a blend begun by this change would still be running.
  // False here means that none was started.
  EXPECT_FALSE(box->isBlending());
}

TEST_F(TodayViewTest, NothingTickedLeavesOnlyReviewInCleanup) {
  TodayView& view = open();
  sweep(*model);
  settle();
  // Loops over a copy of the selection, because toggleKind() changes the set itself. Toggling each
  // selected kind once leaves nothing ticked.
  for (SweepTile::Kind kind : std::set<SweepTile::Kind>(model->selection())) model->toggleKind(kind);
  settle();
  TodaySweepCard& card = *view.sweepCard();
  EXPECT_TRUE(card.showsButtons());
  EXPECT_FALSE(card.reclaimButton()->isVisible());
  EXPECT_FALSE(card.showsNote());
  EXPECT_TRUE(card.reviewButton()->isVisible());
}

TEST_F(TodayViewTest, NoteLeavesWhenTheCardIsNarrow) {
  TodayView& view = open();
  sweep(*model);
  settle();
  TodaySweepCard& card = *view.sweepCard();
  EXPECT_TRUE(card.showsNote());
  // Only the width changes, from 1000 to 760. The note gives way while both buttons keep their
  // place.
  view.resize(760, 820);
  settle();
  EXPECT_FALSE(card.showsNote());
  EXPECT_TRUE(card.reclaimButton()->isVisible());
  EXPECT_TRUE(card.reviewButton()->isVisible());
}

TEST_F(TodayViewTest, StagesDecideTheLowerBandAndTheStopButton) {
  TodayView& view = open();
  sweep(*model);
  settle();
  // The stages are set by hand on top of a finished sweep, so the Stop button and its text come
  // from the running full scan and not from the model.
  BMSweepStages stages;
  stages.quick = StagePhase::done();
  stages.full = StagePhase::running(0.4);
  stages.ai = StagePhase::waiting();
  stages.startedAt = Date::now();
  view.setStages(stages);
  settle();
  EXPECT_TRUE(view.showsStageCards());
  EXPECT_TRUE(view.stageCards()->isVisible());
  EXPECT_FALSE(view.cardsRow()->isVisible());
  EXPECT_EQ(view.stopButton()->text(), "Stop the full scan");
  stages.full = StagePhase::done();
  // With quick and full done and the last stage off, nothing is running or waiting, and the
  // ordinary cards take the band back.
  stages.ai = StagePhase::off();
  view.setStages(stages);
  settle();
  EXPECT_FALSE(view.stageCards()->isVisible());
  EXPECT_TRUE(view.cardsRow()->isVisible());
  EXPECT_EQ(view.bottomKind(), TodayBottomKind::again);
}

TEST_F(TodayViewTest, CardsRowFollowsTheJournalAndTheDepartedApps) {
  auto* extraA = new QWidget;
  auto* extraB = new QWidget;
  auto* extraC = new QWidget;
  TodayView& view = open({extraA, extraB, extraC});
  TodayCardsRow& row = *view.cardsRow();
  EXPECT_EQ(row.shownCards(), (std::vector<QWidget*>{extraA, extraB, extraC, row.recentMovesCard()}));
  EXPECT_EQ(row.recentMovesCard()->value(), "0 B");

  departed.app = LeftoverAppsSource::LeftoverApp{"PhotoTool went to the Trash", 4096, 2};
  emit departed.changed();
  settle();
  // The departed card goes in third, ahead of the last extra, and the recent moves card drops out,
  // so the row still shows four cards.
  EXPECT_EQ(row.shownCards(), (std::vector<QWidget*>{extraA, extraB, row.departedCard(), extraC}));

  // An item is added under the ID of an entry that has already been begun. Only the record matters
  // here: no file is created or moved at these paths.
  const Uuid entry = journal.beginEntry("Sweep", JournalEntry::Kind::sweep);
  TrashedItem item;
  item.originalPath = home + "/a";
  item.trashPath = home + "/.local/share/Trash/files/a";
  item.bytes = 5000;
  journal.appendItems({item}, entry);
  departed.app.reset();
  emit departed.changed();
  settle();
  EXPECT_EQ(row.recentMovesCard()->value().toStdString(), formatByteCount(5000));
  EXPECT_EQ(row.recentMovesCard()->footer(), "Every item can go back from Activity.");
  row.recentMovesCard()->activate();
  EXPECT_EQ(opened, (std::vector<BMSection>{BMSection::activity}));
}

// A long title wraps in a quarter of the row instead of losing its end.
TEST(TodayStatCardTest, LongTitleWrapsInFull) {
  TodayStatCard card([] {});
  const QString title = "2 removed apps left files behind";
  card.set(title, BMPalette::assistant(), "1.2 GB", "Matched by app ID, never by name. Review \u2192");
  card.resize(224, 160);
  card.show();
  // Applies the layout now, so the label has its real width when its lines are worked out below.
  card.layout()->activate();
  ASSERT_TRUE(waitUntil([n = 0]() mutable { return ++n > 3; }));
  const BMText* label = nullptr;
  for (const BMText* text : card.findChildren<BMText*>())
    if (text->text() == title) label = text;
  ASSERT_NE(label, nullptr);
  // Joining the wrapped lines with spaces gives the title back only if no word was dropped or
  // shortened.
  EXPECT_EQ(label->visibleLines(label->width()).join(" "), title);
}

// A card title is one line: in the row of the tour's window and in the row
// of the smallest window (where a quarter would cut them, the cards stand
// two by two) the longest titles stay whole on it.
TEST(TodayCardsRowTest, LongTitlesStayWholeOnOneLine) {
  const QStringList titles{"2 removed apps left files behind", "12 removed apps left files behind",
                           "System Data, explained"};
  struct Case {
    int width;
    int columns;
  };
  // Before gaps, 944 over four columns gives each card 236, while 728 would give only 182. Two
  // columns raise that to 364.
  for (const Case& c : {Case{944, 4}, Case{728, 2}}) {
    std::vector<QWidget*> extras;
    for (const QString& title : titles) {
      auto* card = new TodayStatCard([] {});
      card->set(title, BMPalette::assistant(), "1.2 GB", "Matched by app ID, never by name. Review \u2192");
      extras.push_back(card);
    }
    TodayCardsRow row(extras, nullptr, [](BMSection) {});
    row.setFacts(TodayFacts{});
    row.resize(c.width, 400);
    row.show();
    ASSERT_TRUE(waitUntil([n = 0]() mutable { return ++n > 3; }));
    EXPECT_EQ(row.columns(), c.columns);
    // Three extras and the row's own recent moves card. The loop below casts each of them to
    // TodayStatCard, so the row's own card has to be one too.
    ASSERT_EQ(row.shownCards().size(), 4u);
    test::snapshotWidget(row, QString("today-cards-row-%1").arg(c.width));
    for (QWidget* card : row.shownCards()) {
      const QString title = static_cast<TodayStatCard*>(card)->title();
      const BMText* label = nullptr;
      for (const BMText* text : card->findChildren<BMText*>())
        if (text->text() == title) label = text;
      ASSERT_NE(label, nullptr);
      // A list holding just the full title rules out both wrapping and an ellipsis.
      EXPECT_EQ(label->visibleLines(label->width()), QStringList{title}) << c.width << " " << title.toStdString();
    }
  }
}

// Once a Put Back from Activity brought everything of the reclaim back, the
// card keeps what was moved and says, in Activity's words, that it came back.
TEST_F(TodayViewTest, SweepCardSaysWhenEverythingCameBack) {
  TodayView& view = open();
  sweep(*model);
  reclaim(*model);
  model->returnToResults();
  settle();
  TodaySweepCard& card = *view.sweepCard();
  // Read before the put back, because the heading must go on naming this same amount afterwards.
  // The check for more than zero keeps the test from passing on an empty reclaim.
  const uint64_t moved = model->reclaimedBytes();
  ASSERT_GT(moved, 0u);
  EXPECT_EQ(card.heading().toStdString(), formatByteCount(moved) + " went to the Trash");

  // Stays empty until the callback delivers the summary, which is how the wait below knows that
  // the put back has finished.
  std::optional<PutBackSummary> back;
  bm::putBack(
      journal, *model->journalEntryID(), std::nullopt, [&](const PutBackSummary& summary) { back = summary; }, center,
      *trash, test::pathsOf(home), workers);
  ASSERT_TRUE(waitUntil([&] { return back.has_value(); }));
  ASSERT_GT(back->restoredCount, 0);
  settle();
  EXPECT_EQ(card.heading().toStdString(), formatByteCount(moved) + " moved \u00b7 all came back");
  EXPECT_EQ(card.explanation(), "All put back: nothing of it is in the Trash now.");
}

TEST_F(TodayViewTest, LargeReclaimAsksFirst) {
  TodayView& view = open();
  TodayFacts facts = todayTourFacts("confirm");
  view.showFacts(facts);
  // With these facts the press only opens the question. Cancelling leaves the callback uncalled,
  // and a second press followed by confirmMove() calls it exactly once.
  view.reclaimPressed();
  ASSERT_TRUE(view.confirmShowing());
  test::snapshotWidget(view, "today-confirm");
  view.cancelConfirm();
  EXPECT_FALSE(view.confirmShowing());
  EXPECT_EQ(reclaims, 0);
  view.reclaimPressed();
  view.confirmMove();
  EXPECT_EQ(reclaims, 1);
}

TEST_F(TodayViewTest, SuggestionLineOpensTheSweepPage) {
  TodayView& view = open();
  TodayFacts facts = todayTourFacts("done");
  // With the provider cleared, the line speaks of "your assistant".
  facts.provider.reset();
  view.showFacts(facts);
  TodaySweepCard& card = *view.sweepCard();
  ASSERT_TRUE(card.showsSuggestion());
  EXPECT_EQ(card.suggestion()->text().toStdString(),
            formatByteCount(facts.movableSuggestionBytes) + " more suggested by your assistant");
  card.suggestion()->activate();
  EXPECT_EQ(opened, (std::vector<BMSection>{BMSection::cleanup}));
  // Both groups share one muted row that carries their sum: 7,400,000,000 + 1,320,000,000 =
  // 8,720,000,000 bytes.
  EXPECT_EQ(rowTexts(card), (QStringList{QString::fromStdString("* 2 more groups to look at first " +
                                                                formatByteCount(7'400'000'000 + 1'320'000'000))}));
  test::snapshotWidget(view, "today-done");
}

TEST_F(TodayViewTest, CapacityShowsTheStorageReport) {
  TodayView& view = open();
  TodayFacts facts = todayTourFacts("results");
  view.showFacts(facts);
  TodayCapacity& capacity = *view.capacity();
  EXPECT_FALSE(capacity.showsSpinner());
  const QStringList centre = capacity.centreLines();
  ASSERT_EQ(centre.size(), 3);
  EXPECT_EQ(centre[0].toStdString(), formatByteCount(148'000'000'000));
  EXPECT_EQ(centre[1].toStdString(), "free of " + formatByteCount(500'000'000'000));
  EXPECT_TRUE(centre[2].endsWith(" after Reclaim"));
  const std::vector<QStringList> legend = capacity.legendRows();
  // Cells are laid out two to a row, so five segments fill rows of 2, 2 and 1.
  ASSERT_EQ(legend.size(), 3u);  // five segments
  EXPECT_EQ(legend[2].size(), 1);
  // Root's reserved blocks have their own entry instead of swelling System.
  QStringList entries;
  for (const QStringList& row : legend) entries += row;
  EXPECT_TRUE(entries.join('|').contains("Reserved")) << entries.join('|').toStdString();

  // The same panel must drop its old figures and legend and return to the spinner once the report
  // is gone.
  facts.storage.reset();
  facts.segments.clear();
  view.showFacts(facts);
  EXPECT_TRUE(capacity.showsSpinner());
  EXPECT_TRUE(capacity.centreLines().isEmpty());
  EXPECT_TRUE(capacity.legendRows().empty());
}

// After a home scan stopped at its time limit every legend cell reads
// whole, "System + unread" with its bytes included, and none is lost.
TEST(TodayLegendTest, CellsReadWholeAfterAScanStoppedShort) {
  constexpr uint64_t GB = 1'000'000'000;
  StorageReport storage;
  storage.totalCapacity = 251 * GB;
  storage.available = 4'800'000'000;
  storage.reservedBytes = 156 * GB;
  StorageBarInputs inputs;
  // Only a pointer is kept, so storage has to stay alive until storageBarPieces() has run. The
  // facts take their own copy.
  inputs.storage = &storage;
  inputs.hasScanned = true;
  // Together with hasScanned this describes a scan that ran but stopped early, the case that
  // yields the "System + unread" cell.
  inputs.wasTruncated = true;
  inputs.home = 914'000'000;
  inputs.apps = 574'000'000;
  // GB needs no capture, since it is a constexpr local used only for its value.
  inputs.outside = [] { return 31 * GB; };
  TodayFacts facts;
  facts.storage = storage;
  facts.segments = storageBarPieces(inputs);
  ASSERT_EQ(facts.segments.size(), 5u);

  TodayCapacity capacity;
  capacity.setFacts(facts);
  capacity.resize(300, 460);
  test::renderWidget(capacity);
  // Comparing the joined texts with an empty string makes a failure print exactly which ones were
  // cut.
  EXPECT_EQ(test::cutTexts(capacity).join(" / ").toStdString(), "");
  QStringList cells;
  for (const QStringList& row : capacity.legendRows()) cells += row;
  // One cell for each of the five segments, so a cell dropped for lack of room would show up in
  // the count.
  EXPECT_EQ(cells.size(), 5) << cells.join(" | ").toStdString();
  EXPECT_TRUE(cells.join(" | ").contains("System + unread")) << cells.join(" | ").toStdString();
}

}  // namespace
}  // namespace bm
