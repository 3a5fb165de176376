#include <gtest/gtest.h>

#include <unordered_set>

#include "disk/SystemDataBreakdown.h"

namespace bm {
namespace {

using Kind = SystemDataPart::Kind;

SystemDataPart part(Kind kind, std::optional<uint64_t> bytes, bool counts) {
  SystemDataPart p;
  p.kind = kind;
  p.label = std::string(rawValue(kind));
  p.bytes = bytes;
  p.countsTowardNamed = counts;
  return p;
}

TEST(SystemDataPartKind, ListsFifteenKindsInDeclarationOrder) {
  auto kinds = allSystemDataPartKinds();
  ASSERT_EQ(kinds.size(), 15u);
  EXPECT_EQ(kinds[0], Kind::purgeable);
  EXPECT_EQ(kinds[9], Kind::appleIntelligence);
  EXPECT_EQ(kinds[14], Kind::unexplained);
  EXPECT_EQ(allSystemDataPartKinds().data(), kinds.data());  // one shared list
}

TEST(SystemDataPartKind, RawValuesRoundTripAndParseExactly) {
  std::unordered_set<std::string_view> seen;
  for (Kind kind : allSystemDataPartKinds()) {
    EXPECT_EQ(parseSystemDataPartKind(rawValue(kind)), kind);
    EXPECT_TRUE(seen.insert(rawValue(kind)).second);
  }
  EXPECT_EQ(rawValue(Kind::virtualMemory), "virtualMemory");
  EXPECT_EQ(parseSystemDataPartKind("macOS"), Kind::macOS);
  for (const char* text : {"macos", " macOS", "macOS ", "", "Purgeable"})
    EXPECT_EQ(parseSystemDataPartKind(text), std::nullopt) << text;
  EXPECT_EQ(std::hash<Kind>{}(Kind::updates), std::hash<std::string_view>{}("updates"));
  EXPECT_EQ(part(Kind::sharedFolder, 1, true).id(), "sharedFolder");
}

TEST(SystemDataBreakdown, NamedPartsKeepSizedCountingPartsInOrder) {
  SystemDataBreakdown breakdown;
  EXPECT_TRUE(breakdown.namedParts().empty());

  breakdown.parts = {part(Kind::macOS, 1000, true),     part(Kind::snapshots, std::nullopt, true),
                     part(Kind::updates, 0, true),      part(Kind::purgeable, 500, false),
                     part(Kind::simulators, 200, true), part(Kind::simulators, 300, true)};
  auto named = breakdown.namedParts();
  ASSERT_EQ(named.size(), 3u);
  EXPECT_EQ(named[0], breakdown.parts[0]);
  EXPECT_EQ(named[1], breakdown.parts[4]);
  EXPECT_EQ(named[2], breakdown.parts[5]);  // the same kind twice stays twice
}

TEST(SystemDataBreakdown, NamedFraction) {
  struct Case {
    std::optional<uint64_t> total;
    uint64_t named;
    std::optional<double> fraction;
  };
  for (const Case& c : {Case{std::nullopt, 10, std::nullopt}, Case{0, 5, std::nullopt}, Case{100, 0, 0.0},
                        Case{200, 50, 0.25}, Case{200, 200, 1.0}, Case{200, 300, 1.0}}) {
    SystemDataBreakdown breakdown;
    breakdown.totalBytes = c.total;
    breakdown.namedBytes = c.named;
    EXPECT_EQ(breakdown.namedFraction(), c.fraction) << c.named;
  }
}

}  // namespace
}  // namespace bm
