/*
 * Checks how storageBarPieces splits a volume's capacity into labelled pieces. Each test builds a
 * report and compares the whole vector, so labels, byte counts, roles and order all count: home,
 * apps, system, reserved, free. Used space is total less available, and the expected pieces add up
 * to the capacity. Pieces that come to zero bytes are left out rather than shown empty.
 */
#include <gtest/gtest.h>

#include "disk/StorageReport.h"
#include "model/StorageBar.h"

namespace bm {
namespace {

StorageReport report(uint64_t total, uint64_t important) {
  StorageReport r;
  r.totalCapacity = total;
  r.available = important;
  return r;
}

// Keeps only the pointer, so the report must outlive the returned inputs; this is why callers pass
// a named local and not a temporary.
StorageBarInputs reportOnly(const StorageReport* r) {
  StorageBarInputs inputs;
  inputs.storage = r;
  return inputs;
}

using Pieces = std::vector<StorageBarPiece>;
constexpr auto home = StoragePieceRole::home;
constexpr auto apps = StoragePieceRole::apps;
constexpr auto systemRole = StoragePieceRole::system;

TEST(StorageBarTest, NoReportOrNoCapacityGivesNothing) {
  EXPECT_TRUE(storageBarPieces({}).empty());
  StorageReport empty = report(0, 0);
  EXPECT_TRUE(storageBarPieces(reportOnly(&empty)).empty());
}

TEST(StorageBarTest, WithoutAHomeFigureOnlyUsedAndFree) {
  StorageReport r = report(1000, 400);
  // Set only if the callback runs: with no home figure there is nothing to cap, so the sum of what
  // lies outside the home folder must not be requested.
  bool asked = false;
  Pieces pieces = storageBarPieces({&r, false, false, false, 0, 0, [&] {
                                      asked = true;
                                      return uint64_t{5};
                                    }});
  // Used is 1000 - 400 = 600 and carries the home role, although no home figure is known.
  EXPECT_EQ(pieces, (Pieces{{"Used", 600, home}, {"Free", 400, StoragePieceRole::free, false, true}}));
  EXPECT_FALSE(asked);
}

TEST(StorageBarTest, AvailableAboveCapacity) {
  // Available is clipped to the capacity of 1000, which leaves 0 used and so no Used piece.
  StorageReport over = report(1000, 2000);
  EXPECT_EQ(storageBarPieces(reportOnly(&over)), (Pieces{{"Free", 1000, StoragePieceRole::free, false, true}}));
}

TEST(StorageBarTest, HomeAppsAndTheRest) {
  StorageReport r = report(1000, 200);  // used 800
  // The inner lambda copies bytes because it runs after the outer call has returned; a reference
  // would dangle.
  auto outside = [](uint64_t bytes) { return [bytes] { return bytes; }; };
  struct Case {
    const char* name;
    StorageBarInputs inputs;
    Pieces expected;
  };
  const StorageBarPiece free{"Free", 200, StoragePieceRole::free, false, true};
  // Home is capped at used less apps less outside: in "capped", 900 becomes 800 - 100 - 50 = 650,
  // and the label turns to "about". Apps are capped at used first, so 5000 becomes 800 and leaves
  // home nothing. Swap comes off home and falls to System: 300 - 60 = 240, then 800 - 240 - 100 =
  // 460.
  for (const Case& c : std::vector<Case>{
           {"saved",
            {&r, false, false, true, 300, 100, outside(50)},
            {{"Your home folder, about", 300, home},
             {"Apps", 100, apps},
             {"System & everything else", 400, systemRole},
             free}},
           {"scanned",
            {&r, true, false, false, 300, 0, outside(0)},
            {{"Your home folder", 300, home}, {"System & everything else", 500, systemRole}, free}},
           {"truncated",
            {&r, true, true, true, 300, 0, outside(0)},
            {{"Your home folder, at least", 300, home}, {"System and the unread rest", 500, systemRole}, free}},
           {"capped",
            {&r, true, false, false, 900, 100, outside(50)},
            {{"Your home folder, about", 650, home},
             {"Apps", 100, apps},
             {"System & everything else", 50, systemRole},
             free}},
           {"apps above used", {&r, true, false, false, 300, 5000, outside(0)}, {{"Apps", 800, apps}, free}},
           {"home of zero",
            {&r, true, false, false, 0, 100, outside(0)},
            {{"Apps", 100, apps}, {"System & everything else", 700, systemRole}, free}},
           // A swap file in the home folder: the home scan counts it, System
           // Data too (outside holds what lies outside the home folder).
           {"swap in the home",
            {&r, true, false, false, 300, 100, outside(350), 60},
            {{"Your home folder", 240, home},
             {"Apps", 100, apps},
             {"System & everything else", 460, systemRole},
             free}},
           {"swap above the home figure",
            {&r, true, false, false, 40, 0, outside(0), 60},
            {{"System & everything else", 800, systemRole}, free}},
       })
    EXPECT_EQ(storageBarPieces(c.inputs), c.expected) << c.name;
}

// Root's reserved blocks are neither free nor anyone's files: System keeps
// only what is really used, and the blocks show as their own piece.
TEST(StorageBarTest, ReservedBlocksArePartOfTheirOwn) {
  StorageReport r = report(1000, 200);  // used 800, of which 50 reserved
  r.reservedBytes = 50;
  const StorageBarPiece reserved{"Reserved by the file system", 50, StoragePieceRole::reserved, true, false};
  const StorageBarPiece free{"Free", 200, StoragePieceRole::free, false, true};
  EXPECT_EQ(storageBarPieces(reportOnly(&r)), (Pieces{{"Used", 750, home}, reserved, free}));
  // With a home figure the reserved blocks come out of System: 800 - 300 - 50 = 450.
  EXPECT_EQ(storageBarPieces({&r, true, false, false, 300, 0, [] { return uint64_t{0}; }}),
            (Pieces{{"Your home folder", 300, home}, {"System & everything else", 450, systemRole}, reserved, free}));
  // More reserved than used (a nearly empty volume): never more than what is used.
  StorageReport tiny = report(1000, 990);
  // Used is only 1000 - 990 = 10, so the 50 reserved bytes are clipped to 10 and no Used piece
  // remains.
  tiny.reservedBytes = 50;
  EXPECT_EQ(storageBarPieces(reportOnly(&tiny)),
            (Pieces{{"Reserved by the file system", 10, StoragePieceRole::reserved, true, false},
                    {"Free", 990, StoragePieceRole::free, false, true}}));
}

}  // namespace
}  // namespace bm
