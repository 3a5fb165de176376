/*
 * Checks how two observations of a path become one growth result: an increase, a decrease, no
 * change, or unknown with a single reason. Tests edit copies of a comparable default and pass the
 * pair through a local helper to InventoryGrowthComparison. Because a result carries just one
 * reason, several cases break two rules at once to pin which rule is tested first. A missing
 * baseline goes before scope, scope before path, kind before basis, basis before coverage, and
 * coverage before the allocation source.
 */
#include <gtest/gtest.h>

#include <limits>

#include "InventoryTestValues.h"
#include "inventory/InventoryGrowthComparison.h"

namespace bm {
namespace {

using Reason = InventoryGrowthUnknownReason;
using Source = InventoryAllocationSource;
using Coverage = InventorySizeCoverage;
using Basis = InventorySizeBasis;
using Metric = InventoryGrowthMetric;

// Stands for both sides unless a test passes another scope, so the default path has to lie below
// /r.
const InventoryScope kScope = test::scopeAt("/r");

// The defaults describe a complete file measurement, so two untouched sides compare as unchanged
// and any other result comes from a test's own edits. The two counts differ, so mixing up the
// metrics would show.
struct Side {
  std::string path = "/r/f";
  ScanEntryKind kind = ScanEntryKind::regularFile;
  double at = 100;
  std::optional<uint64_t> logical = 10;
  std::optional<uint64_t> allocated = 4096;
  Coverage coverage = Coverage::complete;
  Basis basis = Basis::entry;
  Source source = Source::posixBlocks;

  InventoryObservation observation() const {
    // A kind and basis the observation rules refuse are kept apart by
    // dropping the counts: the comparison must still reach its own tests.
    const bool countable = (kind == ScanEntryKind::regularFile && basis == Basis::entry) ||
                           (kind == ScanEntryKind::directory && basis == Basis::subtree);
    return test::observation(
        path, kind, {countable ? logical : std::nullopt, countable ? allocated : std::nullopt, coverage, basis, source},
        Date{at});
  }
};

// The current side comes first: swapping the arguments turns an increase into a decrease.
InventoryGrowth compare(const Side& current, const Side& baseline, Metric metric = Metric::logical,
                        const InventoryScope& currentScope = kScope, const InventoryScope& baselineScope = kScope) {
  return InventoryGrowthComparison::compare(current.observation(), currentScope, baseline.observation(), baselineScope,
                                            metric);
}

TEST(InventoryGrowthComparisonTest, StatesTheDifferenceExactly) {
  const uint64_t largest = std::numeric_limits<uint64_t>::max();
  Side now, then;
  // 25 against the default 10 is an increase of 15; further down, 3 against 10 is a decrease of 7.
  now.logical = 25;
  EXPECT_EQ(compare(now, then), InventoryGrowth::increased(15));
  now.logical = 3;
  EXPECT_EQ(compare(now, then), InventoryGrowth::decreased(7));
  now.logical = 10;
  EXPECT_EQ(compare(now, then), InventoryGrowth::unchanged());
  // The difference can span all of uint64_t, which a signed 64-bit number could not hold. The
  // result therefore keeps an unsigned amount apart from its direction.
  now.logical = largest;
  then.logical = 0;
  EXPECT_EQ(compare(now, then), InventoryGrowth::increased(largest));
  EXPECT_EQ(compare(then, now), InventoryGrowth::decreased(largest));
  // The logical counts still differ by the largest value here, so 4096 shows that the metric picks
  // the allocated counts.
  now.allocated = 8192;
  then.allocated = 4096;
  EXPECT_EQ(compare(now, then, Metric::allocated), InventoryGrowth::increased(4096));
  // Equal times compare.
  then.at = now.at;
  EXPECT_EQ(compare(now, then, Metric::allocated).kind(), InventoryGrowth::Kind::increased);
}

TEST(InventoryGrowthComparisonTest, MissingBaselineComesFirst) {
  // The absent observation comes with a foreign scope, which would be a changed scope if that were
  // tested first.
  const Side side;
  EXPECT_EQ(InventoryGrowthComparison::compare(side.observation(), kScope, std::nullopt, test::scopeAt("/other"),
                                               Metric::logical),
            InventoryGrowth::unknown(Reason::missingBaseline));
  // An absent baseline scope counts as a missing baseline too, even with an observation at hand.
  EXPECT_EQ(
      InventoryGrowthComparison::compare(side.observation(), kScope, side.observation(), std::nullopt, Metric::logical),
      InventoryGrowth::unknown(Reason::missingBaseline));
}

TEST(InventoryGrowthComparisonTest, FirstReasonInTestOrder) {
  auto unknown = [](Reason reason) { return InventoryGrowth::unknown(reason); };
  Side base;
  // Edits a copy, so no case leaks its change into the next.
  auto with = [&](auto change) {
    Side side = base;
    change(side);
    return side;
  };
  // Scopes: any field differs.
  EXPECT_EQ(compare(base, base, Metric::logical, kScope, test::scopeAt("/r", "grant-2")),
            unknown(Reason::changedScope));
  EXPECT_EQ(compare(base, base, Metric::logical, kScope, test::scopeAt("/r", "grant-1", "policy-2")),
            unknown(Reason::changedScope));
  // A path outside its scope is a scope change, even when the paths differ too.
  EXPECT_EQ(compare(base, with([](Side& s) { s.path = "/rx"; })), unknown(Reason::changedScope));
  // Each side is held against its own scope: above, the baseline lay outside, and here the current
  // side does. /rx shares the text /r but is a sibling, not a child.
  EXPECT_EQ(compare(with([](Side& s) { s.path = "/q/f"; }), base), unknown(Reason::changedScope));
  // The root itself is inside.
  EXPECT_EQ(compare(with([](Side& s) {
                      s.path = "/r";
                      s.kind = ScanEntryKind::directory;
                      s.basis = Basis::subtree;
                    }),
                    with([](Side& s) {
                      s.path = "/r";
                      s.kind = ScanEntryKind::directory;
                      s.basis = Basis::subtree;
                    })),
            InventoryGrowth::unchanged());
  EXPECT_EQ(compare(base, with([](Side& s) { s.path = "/r/g"; })), unknown(Reason::changedPathOrKind));
  // The kind before the basis.
  EXPECT_EQ(compare(with([](Side& s) {
                      // Kind and basis both differ from the file on the other side, and the kind
                      // is what gets reported.
                      s.kind = ScanEntryKind::directory;
                      s.basis = Basis::subtree;
                    }),
                    base),
            unknown(Reason::changedPathOrKind));
  // One moment older.
  EXPECT_EQ(compare(with([](Side& s) { s.at = 99.999; }), base), unknown(Reason::olderObservation));
  // The basis before the coverage.
  EXPECT_EQ(compare(with([](Side& s) {
                      // A file with a subtree basis loses its counts in observation(), so this
                      // also shows the basis being tested before missing counts.
                      s.basis = Basis::subtree;
                      s.coverage = Coverage::partial;
                    }),
                    base),
            unknown(Reason::changedMeasurementBasis));
  EXPECT_EQ(compare(with([](Side& s) { s.coverage = Coverage::unknown; }), base),
            unknown(Reason::incompleteMeasurement));
  EXPECT_EQ(compare(base, with([](Side& s) {
                      // Coverage and source are both unfit here; coverage wins.
                      s.coverage = Coverage::partial;
                      s.source = Source::unknown;
                    }),
                    Metric::allocated),
            unknown(Reason::incompleteMeasurement));
}

TEST(InventoryGrowthComparisonTest, AllocatedBytesNeedOneKnownSource) {
  Side blocks;
  Side allocatedSize;
  // 8192 against 4096 looks like growth, but the numbers come from different sources and are not
  // comparable.
  allocatedSize.source = Source::fileAllocatedSize;
  allocatedSize.allocated = 8192;
  EXPECT_EQ(compare(allocatedSize, blocks, Metric::allocated),
            InventoryGrowth::unknown(Reason::changedAllocationSource));
  // The logical metric ignores the allocation source: 10 against 10 is unchanged.
  EXPECT_EQ(compare(allocatedSize, blocks, Metric::logical), InventoryGrowth::unchanged());
  Side unknownSource;
  // The sources differ and the count is absent as well, yet the unknown source is reported ahead
  // of both.
  unknownSource.source = Source::unknown;
  unknownSource.allocated = std::nullopt;
  EXPECT_EQ(compare(blocks, unknownSource, Metric::allocated),
            InventoryGrowth::unknown(Reason::unknownAllocationSource));
  Side noAllocated;
  // The sources agree here, so only the absent count is left to report. It matters just for the
  // metric that needs it.
  noAllocated.allocated = std::nullopt;
  EXPECT_EQ(compare(noAllocated, blocks, Metric::allocated), InventoryGrowth::unknown(Reason::missingMeasurement));
  EXPECT_EQ(compare(noAllocated, blocks, Metric::logical), InventoryGrowth::unchanged());
  Side noLogical;
  noLogical.logical = std::nullopt;
  EXPECT_EQ(compare(blocks, noLogical, Metric::logical), InventoryGrowth::unknown(Reason::missingMeasurement));
}

TEST(InventoryGrowthComparisonTest, ResultsAndRawValues) {
  // Equality covers the direction as well as the amount, and the reason as well as the unknown
  // state.
  EXPECT_FALSE(InventoryGrowth::increased(1) == InventoryGrowth::decreased(1));
  EXPECT_FALSE(InventoryGrowth::unknown(Reason::changedScope) == InventoryGrowth::unknown(Reason::missingBaseline));
  EXPECT_EQ(parseInventoryGrowthUnknownReason("changedAllocationSource"), Reason::changedAllocationSource);
  EXPECT_FALSE(parseInventoryGrowthUnknownReason("ChangedScope"));
}

}  // namespace
}  // namespace bm
