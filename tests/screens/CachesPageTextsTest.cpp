/*
 * Checks the pure functions that word and arrange the All caches page, with no widget involved.
 * Most tests build Target values through two small helpers, hand them to a function of the
 * cachesPage namespace and compare the text, order or number that comes back. The helpers derive
 * how a target comes back and where it is shelved from its risk and tier, so a test that needs
 * another combination overwrites those fields afterwards. Tables of cases hold the edges: empty
 * selections, missing reports, ties, and progress values outside 0 to 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "disk/StorageReport.h"
#include "screens/sweep/CachesPageTexts.h"

namespace bm {
namespace {

using namespace cachesPage;

// Decimal gigabytes. The storage cases compare plain byte counts and format none of them, so the
// unit just keeps the numbers readable.
constexpr uint64_t GB = 1'000'000'000ull;

// Builds a target whose fields agree with one another. A tier, when given, outranks the risk:
// largeRedownload with a safe risk downloads again, while no tier with a disruptive risk does so
// too. Irreplaceable is gone for good, and what remains rebuilds here. The family is left at its
// default, so a test about sections must set it.
Target target(std::string id, std::string title, uint64_t bytes = 20'000'000, RiskLevel risk = RiskLevel::safe,
              std::optional<RiskTier> tier = std::nullopt) {
  Target t;
  t.id = std::move(id);
  t.title = std::move(title);
  t.estimatedBytes = bytes;
  t.risk = risk;
  t.riskTier = tier;
  // The risk counts only when no tier is given. A disruptive target with tier irreplaceable
  // therefore does not become a download.
  const bool downloads = tier == RiskTier::largeRedownload || (!tier && risk == RiskLevel::disruptive);
  t.comesBack = tier == RiskTier::irreplaceable ? ComesBack::goneForGood
                : downloads                     ? ComesBack::downloadsAgain
                                                : ComesBack::rebuildsHere;
  // An irreplaceable target keeps an empty shelf, which stands for a row that no Sweep shows.
  if (tier != RiskTier::irreplaceable) t.shelf = downloads ? SweepShelf::redownloads : SweepShelf::appCaches;
  return t;
}

Target browser(std::string id, std::string title, uint64_t bytes) {
  Target t = target(std::move(id), std::move(title), bytes);
  t.family = CacheFamily::browsers;
  return t;
}

TEST(CachesPageTexts, IdleMessageStartsWithTheCount) {
  EXPECT_EQ(idleMessage(190),
            QString::fromUtf8("190 caches the catalog knows \u2014 browsers, chat apps, developer tools. Sweep, or "
                              "measure just these now: it reads sizes only and takes a few seconds."));
}

TEST(CachesPageTexts, TickedLineCountsGroups) {
  // Sizes are counted in steps of 1024 here: 2048 bytes read as 2.0 KB. The noun is singular for
  // exactly one group, so zero takes the plural.
  EXPECT_EQ(tickedLine(1, 2048), QString::fromUtf8("1 group ticked \u00b7 2.0 KB"));
  EXPECT_EQ(tickedLine(2, 0), QString::fromUtf8("2 groups ticked \u00b7 0 B"));
  EXPECT_EQ(tickedLine(0, 0), QString::fromUtf8("0 groups ticked \u00b7 0 B"));
}

TEST(CachesPageTexts, FeltNoteNamesThreeAndCountsTheRest) {
  // The risk stays safe on purpose, so that the tier alone makes the target one whose loss is
  // felt.
  const auto felt = [](std::string title) {
    return target(title, title, 20'000'000, RiskLevel::safe, RiskTier::largeRedownload);
  };
  const QString tail = " will re-download or sign you out once. Quitting those apps first makes it quicker.";
  // The note follows input order and passes over targets that are not felt: with A, X, B, C
  // ticked, X drops out and three names remain. Five felt targets give three names and 5 - 3 = 2
  // more. P shows that an irreplaceable tier keeps a disruptive target out of the note, and
  // without a single felt target there is no note at all.
  struct Case {
    std::vector<Target> selected;
    std::optional<QString> note;
  } cases[] = {
      {{}, std::nullopt},
      {{target("a", "A"), target("p", "P", 20'000'000, RiskLevel::disruptive, RiskTier::irreplaceable)}, std::nullopt},
      {{felt("A"), target("x", "X"), felt("B"), felt("C")}, "A, B, C" + tail},
      {{felt("A"), felt("B"), felt("C"), felt("D"), felt("E")}, "A, B, C and 2 more" + tail},
      // No tier: a disruptive risk is felt once.
      {{target("d", "D", 20'000'000, RiskLevel::disruptive)}, "D" + tail},
  };
  for (const Case& c : cases) EXPECT_EQ(feltNote(c.selected), c.note);
}

TEST(CachesPageTexts, StoragePiecesNeverAddUpBeyondTheCapacity) {
  // Used is the capacity less what is free: 500 - 120 = 380 GB. When more is reported free than
  // the disk holds, Free is cut to 500 GB and the Used piece, now zero, is left out. With a
  // capacity of zero nothing is drawn, whatever is reported free.
  struct Case {
    uint64_t total, available;
    std::vector<std::pair<std::string, uint64_t>> pieces;
  } cases[] = {
      {500 * GB, 120 * GB, {{"Used", 380 * GB}, {"Free", 120 * GB}}},
      {500 * GB, 900 * GB, {{"Free", 500 * GB}}},
      {0, 120 * GB, {}},
  };
  for (const Case& c : cases) {
    StorageReport report;
    report.totalCapacity = c.total;
    report.available = c.available;
    std::vector<std::pair<std::string, uint64_t>> got;
    for (const StorageBarPiece& piece : storagePieces(report)) {
      got.push_back({piece.label, piece.bytes});
      EXPECT_FALSE(piece.hatched);
      EXPECT_EQ(piece.outlined, piece.label == "Free");
    }
    EXPECT_EQ(got, c.pieces) << c.total << " " << c.available;
  }
  // Without a report there are no pieces, and the free space counts as zero.
  EXPECT_TRUE(storagePieces(std::nullopt).empty());
  EXPECT_EQ(freeNow(std::nullopt), 0u);
}

// A row's section is the family it declares; its words decide nothing.
TEST(CachesPageTexts, GroupsByTheDeclaredFamily) {
  // Several titles are chosen to point at another section than the family does: "Chrome update
  // files" belongs to the system family and must not land under Browsers.
  struct Case {
    std::string title;
    CacheFamily family;
    QString section;
  } cases[] = {
      {"Chrome update files", CacheFamily::system, "System & apps"},
      {"Slide decks", CacheFamily::other, "Everything else"},
      {"Go modules", CacheFamily::developer, "Developer"},
      {"Zoom recordings", CacheFamily::messaging, "Messaging & meetings"},
      {"Spotify", CacheFamily::media, "Media & entertainment"},
      {"Research notes", CacheFamily::browsers, "Browsers"},
  };
  for (const Case& c : cases) {
    Target t = target("x", c.title);
    t.family = c.family;
    const auto sections = groupSections({t});
    ASSERT_EQ(sections.size(), 1u) << c.title;
    EXPECT_EQ(groupTitle(sections.front().first), c.section) << c.title;
  }
}

// The input begins with a target of the other group, yet the browsers section must come first, so
// section order does not follow input order.
TEST(CachesPageTexts, SectionsInGroupOrderTargetsLargestFirstTiesInInputOrder) {
  // The group is the declared family: "Chrome" in a title decides nothing.
  const std::vector<Target> worth = {target("other_a", "Chrome A", 30'000'000), browser("b1", "B1", 10'000'000),
                                     target("other_b", "Plain B", 30'000'000), browser("b2", "B2", 50'000'000)};
  const auto sections = groupSections(worth);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].first, BMCacheGroup::browsers);
  EXPECT_EQ(sections[0].second[0].id, "b2");
  EXPECT_EQ(sections[0].second[1].id, "b1");
  EXPECT_EQ(sections[1].first, BMCacheGroup::other);
  EXPECT_EQ(sections[1].second[0].id, "other_a");
  EXPECT_EQ(sections[1].second[1].id, "other_b");

  // Equal sizes keep their input order, which takes a stable sort: with 1, 5, 1, 5 bytes for a, b,
  // c, d the result is b, d, a, c.
  std::vector<Target> sorted = {target("a", "A", 1), target("b", "B", 5), target("c", "C", 1), target("d", "D", 5)};
  sortTargetsLargestFirst(sorted);
  std::vector<std::string> order;
  for (const Target& t : sorted) order.push_back(t.id);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "d", "a", "c"}));
}

// The pill and the switch read what the row declares: how it comes back and
// whether any Sweep shows it.
TEST(CachesPageTexts, RowVerdictAndSwitchByWhatTheRowDeclares) {
  struct Case {
    ComesBack comesBack;
    std::optional<SweepShelf> shelf;
    std::optional<RiskTier> tier;
    BMVerdict verdict;
    bool sweepSwitch;
  } cases[] = {
      {ComesBack::rebuildsHere, SweepShelf::appCaches, std::nullopt, BMVerdict::rebuilds, true},
      {ComesBack::downloadsAgain, SweepShelf::redownloads, RiskTier::rebuildsInstantly, BMVerdict::redownload, true},
      // A row never reads "Yours — look first": what goes for good is
      // judged by its tier, else its risk (Application logs: disruptive).
      {ComesBack::goneForGood, std::nullopt, std::nullopt, BMVerdict::redownload, false},
      {ComesBack::goneForGood, std::nullopt, RiskTier::rebuildsInstantly, BMVerdict::rebuilds, false},
      {ComesBack::goneForGood, std::nullopt, RiskTier::irreplaceable, BMVerdict::protectedItem, false},
  };
  for (const Case& c : cases) {
    // The risk is disruptive in every case. That is why the row that is gone for good and has no
    // tier reads as a redownload.
    Target t = target("t", "T", 20'000'000, RiskLevel::disruptive, c.tier);
    // These two lines replace what target() derived, which makes pairs possible that the helper
    // would not build, such as a target that downloads again although its tier says it rebuilds
    // instantly. There, how it comes back wins over the tier.
    t.comesBack = c.comesBack;
    t.shelf = c.shelf;
    EXPECT_EQ(rowVerdict(t), c.verdict);
    EXPECT_EQ(showsSweepSwitch(t), c.sweepSwitch);
    // This list goes by how a target comes back, not by its pill: the row that is gone for good
    // with tier rebuildsInstantly shows the rebuilds verdict but is not counted.
    EXPECT_EQ(rebuildingTargets({t}).size(), c.comesBack == ComesBack::rebuildsHere ? 1u : 0u);
  }
  EXPECT_EQ(sweepSwitchHelp(true), "Every Sweep includes it. Switch off to leave it out.");
  EXPECT_EQ(sweepSwitchHelp(false), QString::fromUtf8("Left out of every Sweep \u2014 you can still clean it here."));
}

TEST(CachesPageTexts, MeasuringLineAndFill) {
  EXPECT_EQ(measuringMessage(""), "Reading sizes only. Nothing is moved.");
  // Only an empty message is replaced by the standing sentence; a single space passes through
  // unchanged.
  EXPECT_EQ(measuringMessage(" "), " ");
  const double inf = std::numeric_limits<double>::infinity();
  // Values beyond either end are cut to 0 or 1, infinities included. NaN needs its own handling,
  // because comparisons with it are false and a plain clamp would hand it on; it counts as no
  // progress.
  struct Case {
    double progress, fraction;
  } cases[] = {{0, 0}, {0.5, 0.5}, {1, 1}, {7, 1}, {inf, 1}, {-0.2, 0}, {-inf, 0}, {std::nan(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(measuringFraction(c.progress), c.fraction) << c.progress;
}

}  // namespace
}  // namespace bm
