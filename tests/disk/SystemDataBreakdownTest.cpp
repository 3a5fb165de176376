/*
 * Checks how a storage report, a home folder size and a measurement become a breakdown of System
 * Data, and how its parts read in English. Small builders fill a SystemDataInput,
 * SystemData::makeBreakdown turns it into parts and totals, and kindsOf and partOf read the result
 * back. The sizes are small round numbers, so an expected total can be worked by hand: usable
 * capacity less free space, home folder and apps. The tests for the list of kinds and for the
 * fractions build their values directly, without going through makeBreakdown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <unordered_set>

#include "disk/SystemDataBreakdown.h"
#include "disk/SystemDataTexts.h"

namespace bm {
namespace {

using Kind = SystemDataPart::Kind;

SystemDataPart part(Kind kind, std::optional<uint64_t> bytes, bool counts) {
  SystemDataPart p;
  p.kind = kind;
  p.bytes = bytes;
  p.countsTowardNamed = counts;
  return p;
}

// The order matters beyond this list: makeBreakdown falls back on it between parts of equal size,
// so moving a kind changes the order in which tied parts come out.
TEST(SystemDataPartKind, ListsTenKindsInDeclarationOrder) {
  auto kinds = allSystemDataPartKinds();
  ASSERT_EQ(kinds.size(), 10u);
  EXPECT_EQ(kinds[0], Kind::snapshots);
  EXPECT_EQ(kinds[1], Kind::operatingSystem);
  EXPECT_EQ(kinds[2], Kind::virtualMemory);
  EXPECT_EQ(kinds[3], Kind::startup);
  EXPECT_EQ(kinds[6], Kind::systemCaches);
  EXPECT_EQ(kinds[9], Kind::unexplained);
  // The first result is still alive here, so equal addresses mean the second call handed out the
  // same storage rather than a fresh list that landed in the same place.
  EXPECT_EQ(allSystemDataPartKinds().data(), kinds.data());  // one shared list
}

TEST(SystemDataPartKind, RawValuesRoundTripAndParseExactly) {
  std::unordered_set<std::string_view> seen;
  for (Kind kind : allSystemDataPartKinds()) {
    EXPECT_EQ(parseSystemDataPartKind(rawValue(kind)), kind);
    EXPECT_TRUE(seen.insert(rawValue(kind)).second);
  }
  // A round trip would still pass if both directions changed together; the literals pin the
  // spelling itself.
  EXPECT_EQ(rawValue(Kind::systemCaches), "systemCaches");
  EXPECT_EQ(rawValue(Kind::operatingSystem), "operatingSystem");
  EXPECT_EQ(rawValue(Kind::virtualMemory), "virtualMemory");
  EXPECT_EQ(rawValue(Kind::startup), "startup");
  EXPECT_EQ(parseSystemDataPartKind("sharedLibrary"), Kind::sharedLibrary);
  EXPECT_EQ(parseSystemDataPartKind("snapshots"), Kind::snapshots);
  // Near misses: parsing neither folds case nor trims spaces, and a text it does not know gives no
  // kind instead of a default one.
  for (const char* text : {"systemcaches", " updates", "updates ", "", "Purgeable", "Snapshots"})
    EXPECT_EQ(parseSystemDataPartKind(text), std::nullopt) << text;
  EXPECT_EQ(std::hash<Kind>{}(Kind::updates), std::hash<std::string_view>{}("updates"));
  EXPECT_EQ(part(Kind::otherAccounts, 1, true).id(), "otherAccounts");
}

TEST(SystemDataBreakdown, NamedPartsKeepSizedCountingPartsInOrder) {
  SystemDataBreakdown breakdown;
  EXPECT_TRUE(breakdown.namedParts().empty());

  // A part is kept when it has a size above 0 and its flag is set. Index 1 drops out for having no
  // size, index 2 for its 0 and index 3 for its flag, which leaves 0, 4 and 5.
  breakdown.parts = {part(Kind::developerTools, 1000, true), part(Kind::otherAccounts, std::nullopt, true),
                     part(Kind::updates, 0, true),           part(Kind::snapshots, 500, false),
                     part(Kind::sharedLibrary, 200, true),   part(Kind::sharedLibrary, 300, true)};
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
  // No total and a total of 0 both give no fraction, which avoids a division by zero. 50 of 200 is
  // 0.25; 300 of 200 would be 1.5 and is capped at 1. These values are exact in binary, so
  // comparing doubles with EXPECT_EQ holds.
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

namespace bm {
namespace {

using Kind = SystemDataPart::Kind;
using Completeness = SystemDataBreakdown::Completeness;

// The reserve keeps its default, so usable capacity equals capacity until a test sets
// reservedBytes itself.
StorageReport reportOf(uint64_t capacity, uint64_t free) {
  StorageReport report;
  report.totalCapacity = capacity;
  report.available = free;
  return report;
}

// A map holds a key once, so a kind repeated in the braces would lose one of its figures instead
// of adding them up. complete keeps its default, true, which the tests expecting
// Completeness::complete rely on.
SystemDataMeasurement measurementOf(std::map<Kind, uint64_t> locations) {
  SystemDataMeasurement measurement;
  measurement.locations = std::move(locations);
  return measurement;
}

std::vector<Kind> kindsOf(const SystemDataBreakdown& breakdown) {
  std::vector<Kind> kinds;
  for (const SystemDataPart& part : breakdown.parts) kinds.push_back(part.kind);
  return kinds;
}

// Returns the first part of the kind, as a reference into the breakdown, so the breakdown has to
// outlive it. A missing part throws, which ends the test as a failure instead of handing back a
// reference to nothing.
const SystemDataPart& partOf(const SystemDataBreakdown& breakdown, Kind kind) {
  for (const SystemDataPart& part : breakdown.parts)
    if (part.kind == kind) return part;
  throw std::runtime_error("no part " + std::string(rawValue(kind)));
}

// Developer tools 12, updates 4, system caches 2, shared app files 30: 48
// named.
SystemDataInput workedInput(uint64_t remainder) {
  SystemDataInput input;
  // Works the free space backwards from the remainder wanted: 200 gives 1000 - 100 - 200 = 700
  // free, so 300 are used, and taking off the 100 of the home folder leaves the 200.
  input.report = reportOf(1000, 1000 - 100 - remainder);
  input.homeBytes = 100;
  input.measurement = measurementOf(
      {{Kind::developerTools, 12}, {Kind::updates, 4}, {Kind::systemCaches, 2}, {Kind::sharedLibrary, 30}});
  return input;
}

TEST(MakeBreakdown, WorkedFiguresSplitTheTotalIntoNamedAndUnexplained) {
  struct Case {
    uint64_t remainder, overcount, total, unexplained, named;
  };
  // With 20 left over for 48 named, the total is raised to 48 and the 28 missing are reported as
  // home overcount; unexplained stays at 0 rather than wrapping below it. At exactly 48 nothing
  // needs raising.
  for (const Case& c : {Case{200, 0, 200, 152, 48}, Case{48, 0, 48, 0, 48}, Case{20, 28, 48, 0, 48}}) {
    SystemDataBreakdown breakdown = SystemData::makeBreakdown(workedInput(c.remainder));
    EXPECT_EQ(breakdown.homeOvercountBytes, c.overcount) << c.remainder;
    EXPECT_EQ(breakdown.totalBytes, c.total);
    EXPECT_EQ(breakdown.unexplainedBytes, c.unexplained);
    EXPECT_EQ(breakdown.namedBytes, c.named);
    EXPECT_EQ(breakdown.namedBytes + *breakdown.unexplainedBytes, *breakdown.totalBytes);
    EXPECT_EQ(breakdown.completeness, Completeness::complete);
    // Sizes run downwards, 30, 12, 4, 2, but the unexplained part stays last even when its 152 is
    // the largest.
    EXPECT_EQ(kindsOf(breakdown), (std::vector<Kind>{Kind::sharedLibrary, Kind::developerTools, Kind::updates,
                                                     Kind::systemCaches, Kind::unexplained}));
    EXPECT_EQ(partOf(breakdown, Kind::unexplained).bytes, c.unexplained);  // present even at 0
  }
}

TEST(MakeBreakdown, NothingKnownGivesAnEmptyLimitedBreakdown) {
  SystemDataInput input;
  input.report = reportOf(1000, 400);
  SystemDataBreakdown breakdown = SystemData::makeBreakdown(input);
  EXPECT_TRUE(breakdown.parts.empty());
  EXPECT_EQ(breakdown.totalBytes, std::nullopt);
  EXPECT_EQ(breakdown.unexplainedBytes, std::nullopt);
  EXPECT_EQ(breakdown.namedBytes, 0u);
  EXPECT_EQ(breakdown.completeness, Completeness::limitedBuild);
}

TEST(MakeBreakdown, LocationsNameTheirParts) {
  SystemDataInput input;
  input.report = reportOf(1000, 400);
  input.measurement = measurementOf({{Kind::updates, 0}, {Kind::systemCaches, 10}, {Kind::sharedLibrary, 10}});
  SystemDataBreakdown breakdown = SystemData::makeBreakdown(input);
  // Equal sizes keep the order of the kinds; a location of 0 bytes names nothing.
  EXPECT_EQ(kindsOf(breakdown), (std::vector<Kind>{Kind::systemCaches, Kind::sharedLibrary}));
  // Naming does not need a total: homeBytes is unset, so there is neither a total nor an
  // unexplained part, yet 10 + 10 is still summed.
  EXPECT_EQ(breakdown.namedBytes, 20u);
}

// The system itself, its swap file and /boot are named as the other places
// are, the system by its distribution's name; with them the parts and the
// unexplained rest still make the total.
TEST(MakeBreakdown, TheSystemItselfSwapAndStartupAreNamedParts) {
  SystemDataInput input;
  input.report = reportOf(1000, 1000 - 100 - 100);
  input.homeBytes = 100;
  input.measurement = measurementOf(
      {{Kind::operatingSystem, 40}, {Kind::virtualMemory, 8}, {Kind::startup, 2}, {Kind::sharedLibrary, 30}});
  input.measurement->systemName = "Fedora Linux";
  SystemDataBreakdown breakdown = SystemData::makeBreakdown(input);
  EXPECT_EQ(kindsOf(breakdown), (std::vector<Kind>{Kind::operatingSystem, Kind::sharedLibrary, Kind::virtualMemory,
                                                   Kind::startup, Kind::unexplained}));
  EXPECT_EQ(partOf(breakdown, Kind::operatingSystem).systemName, "Fedora Linux");
  EXPECT_EQ(partOf(breakdown, Kind::virtualMemory).systemName, "");
  EXPECT_EQ(breakdown.totalBytes, 100u);
  EXPECT_EQ(breakdown.namedBytes, 80u);
  EXPECT_EQ(breakdown.unexplainedBytes, 20u);
  // The fifth is the unexplained part: namedParts() includes it because it has a size and counts,
  // while namedBytes leaves its 20 out.
  EXPECT_EQ(breakdown.namedParts().size(), 5u);
}

TEST(MakeBreakdown, UnsizedPartsFollowTheSizedOnes) {
  SystemDataInput input;
  input.report = reportOf(1000, 400);
  input.measurement = measurementOf({{Kind::systemCaches, 50}, {Kind::developerTools, 2}});
  input.measurement->otherAccounts = 1;
  SystemDataBreakdown breakdown = SystemData::makeBreakdown(input);
  EXPECT_EQ(kindsOf(breakdown), (std::vector<Kind>{Kind::systemCaches, Kind::developerTools, Kind::otherAccounts}));
  EXPECT_EQ(partOf(breakdown, Kind::otherAccounts).count, 1);
  EXPECT_EQ(partOf(breakdown, Kind::otherAccounts).note, SystemDataPart::Note::othersUnmeasurable);
  EXPECT_EQ(breakdown.namedBytes, 52u);  // the unsized parts never count

  input.measurement->otherAccounts = 2;
  breakdown = SystemData::makeBreakdown(input);
  EXPECT_EQ(kindsOf(breakdown), (std::vector<Kind>{Kind::systemCaches, Kind::developerTools, Kind::otherAccounts}));
  EXPECT_EQ(partOf(breakdown, Kind::otherAccounts).count, 2);
}

TEST(MakeBreakdown, TotalFromUsableCapacityHomeAndApps) {
  SystemDataInput input;
  input.report = reportOf(1000, 200);
  input.report.reservedBytes = 300;  // root's reserve is neither used nor System Data
  input.report.reserveKind = ReserveKind::forRoot;
  input.homeBytes = 250;
  input.applicationsBytes = 40;
  input.measurement = measurementOf({{Kind::systemCaches, 60}});
  SystemDataBreakdown breakdown = SystemData::makeBreakdown(input);
  EXPECT_EQ(breakdown.totalBytes, 1000u - 300 - 200 - 250 - 40);
  EXPECT_EQ(breakdown.unexplainedBytes, 210u - 60);
  EXPECT_EQ(breakdown.reservedBytes, 300u);  // told apart in the sheet, for what it is
  EXPECT_EQ(breakdown.reserveKind, ReserveKind::forRoot);

  // A missing apps figure takes nothing off, where a missing home size would leave no total: 500
  // used less 250 is 250.
  input.applicationsBytes.reset();
  EXPECT_EQ(SystemData::makeBreakdown(input).totalBytes, 250u);

  // Subtracting 800 from the usable 700 would wrap round in unsigned arithmetic, so the total is
  // given up, and the unexplained part with it; what was measured is still listed.
  input.report.available = 800;  // more free than the usable capacity: no total
  breakdown = SystemData::makeBreakdown(input);
  EXPECT_EQ(breakdown.totalBytes, std::nullopt);
  EXPECT_EQ(breakdown.namedBytes, 60u);
  EXPECT_EQ(kindsOf(breakdown), std::vector<Kind>{Kind::systemCaches});
}

// The apps a measurement found outside the home folder are its places'
// less: System is what the used space leaves beside the home folder and
// them, whatever apps figure the caller has (a measurement kept from before
// apps were measured takes the caller's).
TEST(MakeBreakdown, TheMeasurementsAppsLeaveSystemAndWinOverTheCallers) {
  SystemDataInput input;
  input.report = reportOf(1000, 400);  // 600 used
  input.homeBytes = 250;
  input.applicationsBytes = 90;
  input.measurement = measurementOf({{Kind::operatingSystem, 200}, {Kind::sharedLibrary, 60}});
  // The measurement's 40 is used, not the caller's 90. With 90 the total would be 260, exactly the
  // named sum, and the 50 unexplained would vanish.
  input.measurement->applicationsBytes = 40;
  SystemDataBreakdown breakdown = SystemData::makeBreakdown(input);
  EXPECT_EQ(breakdown.totalBytes, 600u - 250 - 40);
  EXPECT_EQ(breakdown.namedBytes, 260u);
  EXPECT_EQ(breakdown.unexplainedBytes, 310u - 260);
  EXPECT_EQ(breakdown.homeOvercountBytes, 0u);

  input.measurement->applicationsBytes.reset();
  EXPECT_EQ(SystemData::makeBreakdown(input).totalBytes, 600u - 250 - 90);
}

TEST(MakeBreakdown, HomeAndAppsBeyondUsedLeaveNoRemainder) {
  SystemDataInput input;
  // 400 are used, yet the home folder alone claims 500, so the remainder stops at 0. The 20 named
  // then raise the total to 20, and the overcount is those 20, not the 100 by which the home
  // folder overshoots.
  input.report = reportOf(1000, 600);
  input.homeBytes = 500;
  input.measurement = measurementOf({{Kind::systemCaches, 20}});
  SystemDataBreakdown breakdown = SystemData::makeBreakdown(input);
  EXPECT_EQ(breakdown.homeOvercountBytes, 20u);
  EXPECT_EQ(breakdown.totalBytes, 20u);

  // With nothing to make room for, there is no overcount to report. The total is 0 and not absent,
  // because the home size is known.
  input.measurement->locations.clear();  // nothing named
  breakdown = SystemData::makeBreakdown(input);
  EXPECT_EQ(breakdown.homeOvercountBytes, 0u);
  EXPECT_EQ(breakdown.totalBytes, 0u);
  EXPECT_EQ(breakdown.namedBytes, 0u);
}

TEST(MakeBreakdown, CompletenessAndTheUnexplainedNote) {
  using Note = SystemDataPart::Note;
  // The cases fix which reason wins: no measurement first, then no home size, then whatever did
  // not finish. When both the home scan and the measurement are unfinished, the note speaks of the
  // home scan.
  struct Case {
    bool measured;
    std::optional<uint64_t> home;
    bool homeComplete, measurementComplete;
    Completeness grade;
    Note note;
  };
  // A home scan that finished is not blamed for a System Data folder that
  // could not be measured in full.
  for (const Case& c : {Case{false, 10, true, true, Completeness::limitedBuild, Note::limitedBuild},
                        Case{true, std::nullopt, false, false, Completeness::homeNotMeasured, Note::none},
                        Case{true, 10, false, true, Completeness::homeIncomplete, Note::homeScanStopped},
                        Case{true, 10, true, false, Completeness::homeIncomplete, Note::systemFoldersUnfinished},
                        Case{true, 10, false, false, Completeness::homeIncomplete, Note::homeScanStopped},
                        Case{true, 10, true, true, Completeness::complete, Note::none}}) {
    SystemDataInput input;
    input.report = reportOf(1000, 400);
    input.homeBytes = c.home;
    input.homeComplete = c.homeComplete;
    if (c.measured) {
      // An empty measurement still counts as one: the grade looks at whether it exists, not at
      // what it found.
      input.measurement = measurementOf({});
      input.measurement->complete = c.measurementComplete;
    }
    SystemDataBreakdown breakdown = SystemData::makeBreakdown(input);
    EXPECT_EQ(breakdown.completeness, c.grade);
    // Tells apart the two causes behind homeIncomplete. It stays false in the second case, where
    // homeComplete is false but no home size exists at all.
    EXPECT_EQ(breakdown.homeScanStopped, c.grade == Completeness::homeIncomplete && !c.homeComplete);
    if (c.home) {
      EXPECT_EQ(partOf(breakdown, Kind::unexplained).note, c.note);
    }
  }
}

// The English the assistant's facts send: a table of parts to exact texts.
TEST(SystemDataTexts, EnglishOfEachPart) {
  const std::string unexplained =
      "Brindlemoor couldn't attribute this. It's mostly what Linux keeps to itself \u2014 package databases, "
      "services' data and system state in /var/lib.";
  SystemDataPart debian = SystemData::sizedPart(Kind::operatingSystem, 1);
  debian.systemName = "Debian GNU/Linux";
  const std::string system = "the system's programs, libraries and settings in /usr and /etc. Updates change them.";
  const char* others = "Linux doesn't let apps measure other people's files.";
  // A null note means the part has none. Counts of 1 and 12 cover singular and plural wording, and
  // the last argument of unexplainedPart chooses which of the two unfinished notes is given.
  const struct {
    SystemDataPart part;
    std::string label, explanation;
    const char* note;
  } cases[] = {
      {SystemData::sizedPart(Kind::systemCaches, 1), "System caches and temporary files",
       "Linux and apps clear these themselves.", nullptr},
      {debian, "Debian GNU/Linux itself", system, nullptr},
      {SystemData::sizedPart(Kind::operatingSystem, 1), "Linux itself", system, nullptr},
      {SystemData::sizedPart(Kind::virtualMemory, 1), "Virtual memory",
       "the swap file Linux moves memory out to when it runs short. It keeps its full size, used or not.", nullptr},
      {SystemData::sizedPart(Kind::startup, 1), "Startup and recovery",
       "the kernels and start-up images in /boot your computer boots and recovers from.", nullptr},
      {SystemData::sizedPart(Kind::updates, 1), "Downloaded packages",
       "what the package manager fetched for installs and updates. It keeps them until its cache is cleaned.", nullptr},
      {SystemData::sizedPart(Kind::developerTools, 1), "Added software",
       "software installed by hand in /usr/local and /opt, and packages that put themselves in /opt.", nullptr},
      {SystemData::sizedPart(Kind::sharedLibrary, 1), "Shared app files",
       "the runtimes and shared files of Flatpak and Snap apps, installed once for every account.", nullptr},
      {SystemData::otherAccountsPart(1), "Another account on this computer", "its home folder.", others},
      {SystemData::otherAccountsPart(12), "12 other accounts on this computer", "their home folders.", others},
      {SystemData::unexplainedPart(1, Completeness::limitedBuild), "Unexplained", unexplained,
       "The Flatpak build can't look outside your home folder, so most of it stays unnamed here."},
      {SystemData::unexplainedPart(1, Completeness::homeIncomplete, true), "Unexplained", unexplained,
       "It includes part of your home folder: the last scan stopped at its time limit."},
      {SystemData::unexplainedPart(1, Completeness::homeIncomplete, false), "Unexplained", unexplained,
       "It includes part of the system's folders: measuring them didn't finish."},
      {SystemData::unexplainedPart(1, Completeness::complete), "Unexplained", unexplained, nullptr},
      {SystemData::snapshotsPart(1, 4096), "Local snapshots",
       "1 copy of the system snapper keeps, holding what has changed since it was taken, until it is removed.",
       nullptr},
      {SystemData::snapshotsPart(12, std::nullopt), "Local snapshots",
       "12 copies of the system snapper keeps, each holding what has changed since it was taken, until it is removed.",
       "snapper tells their space only where its quota groups are set up."},
      {SystemData::rootOnlySnapshotsPart(), "Timeshift snapshots",
       "copies of the system Timeshift keeps \u2014 open Timeshift to see and remove them.",
       "Only root can measure them."},
  };
  for (const auto& c : cases) {
    const SystemData::PartTexts texts = SystemData::partTexts(c.part);
    EXPECT_EQ(SystemData::englishLabel(c.part), c.label);
    EXPECT_EQ(SystemData::englishExplanation(c.part), c.explanation) << c.label;
    // Null becomes an empty string on both sides first, since std::string can't be built from a
    // null pointer, and comparing the raw pointers would compare addresses instead of text.
    EXPECT_EQ(texts.note ? std::string(texts.note) : "", c.note ? std::string(c.note) : "") << c.label;
  }
}

}  // namespace
}  // namespace bm
