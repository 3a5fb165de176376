/*
 * Checks how the model's state becomes the cards on the page: their captions, figures, and whether
 * each is enabled, waiting or running. The first test hands walkRunning a table of phases and
 * progress directly. The others set answers on a harness's fakes, start the model, and build the
 * cards from it, mostly once it has settled. Answers have to be set before start(), because the
 * fake searches read them while they run.
 */
#include <gtest/gtest.h>

#include "WorthALookHarness.h"
#include "disk/FakeSnapshotRunner.h"
#include "worth/qt/WorthALookCards.h"

namespace bm {
namespace {

using Running = WorthALookCardState::Running;
using Value = WorthALookCardState::Value;
using Stage = ReviewProgress::Stage;

TEST(WorthALookCardsTest, WalkCaptions) {
  struct Case {
    ReviewPhase phase;
    std::optional<ReviewProgress> progress;
    bool comparing;
    std::optional<Running> running;
  };
  // A finished phase gives no caption even with progress left over. While running, no progress
  // means no fraction, and a walk at 0 files still says Starting but keeps its fraction. Counts
  // shorten as they grow: 1234 becomes "1,234", 12000 becomes "12K".
  const std::vector<Case> cases = {
      {ReviewPhase::done(), ReviewProgress{Stage::walking, 5, {}, 0.5}, false, std::nullopt},
      {ReviewPhase::running(), std::nullopt, false, Running{std::nullopt, "Starting"}},
      {ReviewPhase::running(), ReviewProgress{Stage::walking, 0, {}, 0.1}, false, Running{0.1, "Starting"}},
      {ReviewPhase::running(), ReviewProgress{Stage::walking, 1234, {}, 0.2}, false, Running{0.2, "1,234 files read"}},
      {ReviewPhase::running(), ReviewProgress{Stage::walking, 12000, {}, 0.3}, false, Running{0.3, "12K files read"}},
      {ReviewPhase::running(), ReviewProgress{Stage::comparing, 250, {}, 0.4}, true, Running{0.4, "250 compared"}},
  };
  for (const Case& c : cases) EXPECT_EQ(walkRunning(c.phase, c.progress, c.comparing), c.running);
}

class WorthALookCardsModelTest : public testing::Test {
 protected:
  test::WorthALookHarness h;
  WorthALookModel& m() { return h.m(); }
  // Builds the cards anew on each call, so a vector taken earlier does not follow later changes to
  // the model.
  std::vector<WorthALookCardState> cards() { return worthALookCards(m()); }
};

TEST_F(WorthALookCardsModelTest, BeforeTheFirstStartEveryCardWaits) {
  const std::vector<WorthALookCardState> shown = cards();
  // A wrong count has to end the test here, as the loop uses the same index for the three details.
  ASSERT_EQ(shown.size(), 3u);
  const std::vector<QString> details = {"not opened in a year", "byte-identical", "snapper's copies of the system"};
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_FALSE(shown[i].enabled);
    EXPECT_TRUE(shown[i].waiting);
    EXPECT_EQ(shown[i].value, Value{});
    EXPECT_FALSE(shown[i].running);
    EXPECT_EQ(shown[i].detail, details[i]);
  }
  EXPECT_EQ(shown[0].title, "Large & old files");
  EXPECT_EQ(shown[2].tone, WorthALookCardState::Tone::neutral);
}

TEST_F(WorthALookCardsModelTest, DoneCardsShowWhatWasFound) {
  const std::string a = test::makeFile("Cards/a.bin", 8192, 'c');
  const std::string b = test::makeFile("Cards/b.bin", 8192, 'c');
  // groupOf suggests its first path as the keep, so b is the one extra copy behind "1 file" below.
  h.fakes.duplicates = test::reportOf({test::groupOf({a, b})});
  LargeOldReport zero;
  LargeOldItem empty;
  empty.path = "/h/empty";
  zero.items.push_back(empty);
  h.fakes.largeOld = zero;
  h.fakes.runner->answer = {0, test::listingOf({"3", "2", "1"}), ""};
  m().start();
  ASSERT_TRUE(h.settled());
  std::vector<WorthALookCardState> shown = cards();
  EXPECT_TRUE(shown[0].enabled);
  EXPECT_EQ(shown[0].value, (Value{Value::Kind::quiet, "None"}));  // items, but no bytes
  EXPECT_EQ(shown[1].detail, "1 file, byte-identical");
  EXPECT_EQ(shown[1].value.kind, Value::Kind::figure);
  EXPECT_EQ(shown[2].value, (Value{Value::Kind::figure, "3"}));  // unsized: counted

  // No extra copy left.
  m().duplicatesMoved({b});
  // The earlier vector still shows the state before the move. With b gone only the keep is left,
  // so nothing extra remains to show.
  shown = cards();
  EXPECT_EQ(shown[1].detail, "none byte-identical");
  EXPECT_EQ(shown[1].value, (Value{Value::Kind::quiet, "None"}));
}

TEST_F(WorthALookCardsModelTest, FailuresShowTheirTextOnADisabledCard) {
  // Only the large and old search fails; the walk before it succeeds, so the error belongs to that
  // card alone.
  h.fakes.largeOldError = "disk on fire";
  h.fakes.runner->answer = {1, "", "busy"};
  m().start();
  ASSERT_TRUE(h.settled());
  const std::vector<WorthALookCardState> shown = cards();
  EXPECT_EQ(shown[0].detail, "couldn't finish: disk on fire");
  EXPECT_FALSE(shown[0].enabled);
  // Not waiting is what tells a failed card from one that was never started: both are disabled and
  // have no value.
  EXPECT_FALSE(shown[0].waiting);
  EXPECT_EQ(shown[0].value, Value{});
  // The runner's own text, "busy", is not shown; the card has a fixed phrase for a failed listing.
  EXPECT_EQ(shown[2].detail, "snapper's copies of the system · couldn't list them");
}

TEST_F(WorthALookCardsModelTest, SnapshotsShowOnlyWhereTheSystemKeepsThem) {
  struct Case {
    const char* name;
    bool snapper;
    bool timeshift;
    size_t cards;
    QString detail;
    Value value;
    bool enabled;
  };
  // Where both tools are present, snapper decides the card: its one listed snapshot gives the
  // figure "1", and Timeshift is not named.
  const Case cases[] = {
      {"neither", false, false, 2, {}, {}, false},
      {"timeshift", false, true, 3, "managed in Timeshift · read-only", Value{Value::Kind::quiet, "Timeshift"}, true},
      {"snapper", true, true, 3, "snapper's copies of the system", Value{Value::Kind::figure, "1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own harness, so that no result of an earlier start carries over.
    test::WorthALookHarness harness;
    harness.fakes.runner->available = c.snapper;
    harness.fakes.timeshift = c.timeshift;
    harness.fakes.runner->answer = {0, test::listingOf({"4"}), ""};
    harness.m().start();
    ASSERT_TRUE(harness.settled());
    const std::vector<WorthALookCardState> shown = worthALookCards(harness.m());
    ASSERT_EQ(shown.size(), c.cards);
    EXPECT_EQ(shown[1].review, WorthALookReview::duplicates);
    // With two cards there is no shown[2], and the row's last three fields are unused.
    if (c.cards < 3) continue;
    EXPECT_EQ(shown[2].review, WorthALookReview::snapshots);
    EXPECT_EQ(shown[2].detail, c.detail);
    EXPECT_EQ(shown[2].value, c.value);
    EXPECT_EQ(shown[2].enabled, c.enabled);
  }
}

TEST_F(WorthALookCardsModelTest, RunningCardsCaptionTheirWork) {
  // Both searches need the finished walk, so holding it keeps both cards running however fast the
  // worker is. No progress was set to report, hence captions without a fraction.
  h.fakes.walkGate->close();
  m().start();
  const std::vector<WorthALookCardState> shown = cards();
  EXPECT_EQ(shown[0].running, (Running{std::nullopt, "Starting"}));
  EXPECT_EQ(shown[1].running, (Running{std::nullopt, "Starting"}));
  // Without this the walk would stay at its gate and the model could not settle.
  h.fakes.walkGate->release();
  ASSERT_TRUE(h.settled());
  EXPECT_FALSE(cards()[0].running);
}

}  // namespace
}  // namespace bm
