/*
 * Checks the words and figures shown for System Data, on the card, in the sheet and in the bar,
 * without creating a widget. Each test builds a breakdown by hand, passes it or the parts picked
 * from it to the functions in SystemDataWords, and compares the resulting text, order or widths
 * exactly. Totals and named bytes are set apart from the list of parts, so a test can combine
 * states freely, and the numbers in a breakdown need not add up. The tests share only the small
 * builders at the top and no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <map>

#include "screens/systemdata/SystemDataWords.h"

namespace bm {
namespace {

using Kind = SystemDataPart::Kind;
using Completeness = SystemDataBreakdown::Completeness;
using namespace SystemDataWords;

// Binary gigabytes, as in the expected texts: 3 * GB must read "3.0 GB", and 1536 bytes "1.5 KB".
// The ull suffix keeps the products in 64 bits.
constexpr uint64_t GB = 1024ull * 1024 * 1024;

SystemDataPart sized(Kind kind, uint64_t bytes) {
  return SystemData::sizedPart(kind, bytes);
}

// Takes the total and the named bytes as given and never sums the parts, so callers must pass
// figures that suit their case. An empty total stands for a home folder or disk that could not be
// measured, and then the unexplained bytes keep their default.
SystemDataBreakdown breakdownOf(std::vector<SystemDataPart> parts, std::optional<uint64_t> total, uint64_t named,
                                Completeness completeness = Completeness::complete) {
  SystemDataBreakdown breakdown;
  breakdown.parts = std::move(parts);
  breakdown.totalBytes = total;
  breakdown.namedBytes = named;
  // The bytes are unsigned, so named above total would wrap to a huge number; it is held at 0
  // instead. For example, 17 GB with 11 GB named leaves 6 GB, and a total of 0 with GB named
  // leaves 0.
  if (total) breakdown.unexplainedBytes = *total > named ? *total - named : 0;
  breakdown.completeness = completeness;
  return breakdown;
}

// Reduces parts to their kinds so one comparison checks both which parts were picked and their
// order. Sizes are lost, so two parts of the same kind can only be told apart by position.
std::vector<Kind> kindsOf(const std::vector<SystemDataPart>& parts) {
  std::vector<Kind> kinds;
  for (const SystemDataPart& part : parts) kinds.push_back(part.kind);
  return kinds;
}

TEST(SystemDataCardWords, EveryKindHasItsPhrase) {
  EXPECT_EQ(SystemDataWords::phrase(SystemDataPart::Kind::updates), "package downloads");
  EXPECT_EQ(SystemDataWords::phrase(SystemDataPart::Kind::sharedLibrary), "shared app files");
  EXPECT_EQ(SystemDataWords::phrase(SystemDataPart::Kind::snapshots), "snapshots");
  EXPECT_EQ(SystemDataWords::phrase(SystemDataPart::Kind::virtualMemory), "swap");
  EXPECT_EQ(SystemDataWords::phrase(SystemDataPart::Kind::startup), "startup files");
  // Runs over the full list of kinds, so a kind that is listed there but given no phrase fails
  // here.
  for (SystemDataPart::Kind kind : allSystemDataPartKinds()) EXPECT_FALSE(SystemDataWords::phrase(kind).isEmpty());
  // The system itself by its distribution's name, else as Linux.
  SystemDataPart system = SystemData::sizedPart(SystemDataPart::Kind::operatingSystem, 1);
  EXPECT_EQ(SystemDataWords::phrase(system), "Linux");
  system.systemName = "Fedora Linux";
  EXPECT_EQ(SystemDataWords::phrase(system), "Fedora Linux");
  // The system has 1 byte and still comes first: names follow the order of the parts, not their
  // size. 3 of 10 GB named makes 30%, which leaves 7.0 GB.
  const SystemDataBreakdown named =
      breakdownOf({system, sized(Kind::virtualMemory, GB), sized(Kind::startup, GB)}, 10 * GB, 3 * GB);
  EXPECT_EQ(cardSummary(named).toStdString(),
            "30% named: Fedora Linux, swap, startup files. 7.0 GB unexplained. \u2192");
}

TEST(SystemDataCardWords, HeadlineAndSummaryByState) {
  // An empty breakdown stands for a first measurement that has not come in yet.
  struct Case {
    std::optional<SystemDataBreakdown> breakdown;
    std::string headline, summary;
  };
  const SystemDataPart unexplained = SystemData::unexplainedPart(6 * GB, Completeness::complete);
  // Four named parts, one more than the summary lists when no number is asked for. The shared
  // files are left out although they are the biggest at 5 GB, because they come fourth.
  const std::vector<SystemDataPart> four = {sized(Kind::systemCaches, 3 * GB), sized(Kind::updates, 1 * GB),
                                            sized(Kind::developerTools, 2 * GB), sized(Kind::sharedLibrary, 5 * GB),
                                            unexplained};
  // Has 2 GB named, yet the limited build must still read "Not measurable here": that state
  // outranks whatever was named.
  SystemDataBreakdown snapshotsOnly =
      breakdownOf({sized(Kind::snapshots, 2 * GB)}, std::nullopt, 2 * GB, Completeness::limitedBuild);
  // With a total the headline is the total; without one it is the named bytes. The share is
  // rounded down: 11 of 17 GB is 64.7% and reads 64%. A total of 0 has no share to state, so the
  // summary opens with the first name, capitalised as the start of the sentence. An incomplete
  // home scan reads the same here as a complete one; only the sheet tells them apart.
  for (const Case& c : {
           Case{std::nullopt, "Measuring\u2026",
                "Naming what fills the disk outside your home folder and apps. Reads only."},
           Case{breakdownOf(four, 17 * GB, 11 * GB), "17.0 GB",
                "64% named: system caches, package downloads, added software. 6.0 GB unexplained. \u2192"},
           Case{breakdownOf(four, 17 * GB, 11 * GB, Completeness::homeIncomplete), "17.0 GB",
                "64% named: system caches, package downloads, added software. 6.0 GB unexplained. \u2192"},
           Case{breakdownOf({sized(Kind::developerTools, GB), sized(Kind::updates, GB)}, std::nullopt, 2 * GB,
                            Completeness::homeNotMeasured),
                "2.0 GB named", "Added software, package downloads. Scan your home folder to size the rest. \u2192"},
           Case{breakdownOf({sized(Kind::systemCaches, GB)}, 0, 0, Completeness::complete), "0 B named",
                "System caches. 0 B unexplained. \u2192"},
           Case{breakdownOf({unexplained}, 6 * GB, 0), "6.0 GB", "0% named: 6.0 GB unexplained. \u2192"},
           Case{snapshotsOnly, "Not measurable here",
                "The Flatpak build can\u2019t look outside your home folder. \u2192"},
           Case{breakdownOf({}, std::nullopt, 0, Completeness::limitedBuild), "Not measurable here",
                "The Flatpak build can\u2019t look outside your home folder. \u2192"},
       }) {
    EXPECT_EQ(cardHeadline(c.breakdown).toStdString(), c.headline);
    EXPECT_EQ(cardSummary(c.breakdown).toStdString(), c.summary);
  }
}

// A narrow card names fewer parts, keeping their order and the close.
TEST(SystemDataCardWords, FewerNamesKeepTheirOrderAndTheClose) {
  const std::vector<SystemDataPart> parts = {sized(Kind::systemCaches, 3 * GB), sized(Kind::updates, 1 * GB),
                                             sized(Kind::developerTools, 2 * GB)};
  // The parts hold no unexplained one, yet the summary must say 11.0 GB unexplained: the card
  // takes that figure from the breakdown's own field, here 17 − 6 GB.
  const SystemDataBreakdown measured = breakdownOf(parts, 17 * GB, 6 * GB);
  const SystemDataBreakdown unsized = breakdownOf(parts, std::nullopt, 6 * GB, Completeness::homeNotMeasured);
  struct Case {
    SystemDataBreakdown breakdown;
    size_t names;
    std::string summary;
  };
  // Zero names drops the list but keeps the share and the close, and 5 asks for more names than
  // there are and gets the three. Without a total there is no share either, so zero names leaves
  // only the sentence about scanning.
  for (const Case& c : {
           Case{measured, 2, "35% named: system caches, package downloads. 11.0 GB unexplained. \u2192"},
           Case{measured, 1, "35% named: system caches. 11.0 GB unexplained. \u2192"},
           Case{measured, 0, "35% named: 11.0 GB unexplained. \u2192"},
           Case{measured, 5,
                "35% named: system caches, package downloads, added software. 11.0 GB unexplained. \u2192"},
           Case{unsized, 1, "System caches. Scan your home folder to size the rest. \u2192"},
           Case{unsized, 0, "Scan your home folder to size the rest. \u2192"},
       })
    EXPECT_EQ(cardSummary(c.breakdown, c.names).toStdString(), c.summary) << c.names;
}

TEST(SystemDataCardWords, TheShareNeverClaimsAllWhileSomethingIsUnexplained) {
  // The card and the sheet have separate rules for the share, so each case carries both expected
  // percentages.
  struct Case {
    uint64_t total, named;
    std::optional<uint64_t> unexplained;
    int card, sheet;
  };
  // Both shares round down and stop at 100: 999 of 1000 gives 99, and 150 of 100 gives 100 in the
  // sheet. The card also stays at 99 while even one byte is unexplained, so 100 of 100 with 1 left
  // reads 99 there and 100 in the sheet. An unknown unexplained figure does not hold the card
  // back.
  for (const Case& c : {Case{100, 100, 0, 100, 100}, Case{100, 100, std::nullopt, 100, 100}, Case{100, 100, 1, 99, 100},
                        Case{100, 150, 1, 99, 100}, Case{1000, 999, 1, 99, 99}, Case{3, 1, 2, 33, 33}}) {
    SystemDataBreakdown breakdown = breakdownOf({}, c.total, c.named);
    // Replaces what breakdownOf worked out, to reach states it cannot produce, such as 100 of 100
    // named with 1 byte still unexplained.
    breakdown.unexplainedBytes = c.unexplained;
    EXPECT_EQ(cardNamedShare(breakdown), c.card) << c.named << "/" << c.total;
    EXPECT_EQ(sheetNamedShare(breakdown), c.sheet) << c.named << "/" << c.total;
  }
}

TEST(SystemDataSheetWords, TitleAndSummaryByState) {
  struct Case {
    std::optional<SystemDataBreakdown> breakdown;
    std::string title, summary;
  };
  const std::string what = "What fills the disk outside your home folder and apps.";
  // A swap file Linux uses in the home folder counts here, and the sheet
  // says so.
  SystemDataBreakdown withSwap = breakdownOf({}, 4 * GB, GB);
  // Changes only the opening sentence: the title stays at 4.0 GB and the share at 25%, as in the
  // case without a swap file.
  withSwap.systemInHomeBytes = GB / 4;
  // The title carries a size whenever a total is known, even 0 B, where the card's headline falls
  // back to the named bytes. With a total of 0, or none after an incomplete scan, the share reads
  // 0%.
  for (const Case& c : {
           Case{std::nullopt, "System Data", what},
           Case{breakdownOf({}, 0, 0), "System Data \u00b7 0 B", what + " Brindlemoor names 0% of it."},
           Case{breakdownOf({}, std::nullopt, 5, Completeness::homeIncomplete), "System Data",
                what + " Brindlemoor names 0% of it."},
           Case{breakdownOf({}, 4 * GB, GB), "System Data \u00b7 4.0 GB", what + " Brindlemoor names 25% of it."},
           Case{withSwap, "System Data \u00b7 4.0 GB",
                "What fills the disk outside your home folder and apps, and Linux\u2019s swap file in your home "
                "folder. Brindlemoor names 25% of it."},
           Case{breakdownOf({}, std::nullopt, 5, Completeness::homeNotMeasured), "System Data",
                what + " The total needs your home folder measured \u2014 the next Sweep does that."},
           Case{breakdownOf({}, std::nullopt, 0, Completeness::limitedBuild), "System Data",
                what + " The Flatpak build can\u2019t look outside your home folder, so most of it stays unnamed "
                       "here."},
       }) {
    EXPECT_EQ(sheetTitle(c.breakdown).toStdString(), c.title);
    EXPECT_EQ(sheetSummary(c.breakdown).toStdString(), c.summary);
  }
}

TEST(SystemDataSheetWords, FiveTellingPartsShownInTheBreakdownsOrder) {
  // With 100 GB the threshold is 5 GB: the parts above it or with a button
  // lead, then the biggest; the rows keep the breakdown's order.
  std::vector<SystemDataPart> listable = {sized(Kind::systemCaches, 4 * GB),  sized(Kind::developerTools, 2 * GB),
                                          sized(Kind::sharedLibrary, 3 * GB), sized(Kind::developerTools, 9 * GB),
                                          sized(Kind::systemCaches, 1 * GB),  sized(Kind::updates, 2 * GB),
                                          SystemData::otherAccountsPart(2)};
  // The 9 GB part is over the threshold, and the updates and other accounts have an action, which
  // fills three of the five places. The 4 GB and 3 GB parts take the other two as the biggest
  // left, so the parts of 2 GB and 1 GB go to the further list, also in the breakdown's order.
  Split split = splitParts(listable, 100 * GB);
  EXPECT_EQ(kindsOf(split.shown), (std::vector<Kind>{Kind::systemCaches, Kind::sharedLibrary, Kind::developerTools,
                                                     Kind::updates, Kind::otherAccounts}));
  EXPECT_EQ(kindsOf(split.further), (std::vector<Kind>{Kind::developerTools, Kind::systemCaches}));
  EXPECT_EQ(moreRowText(split.further).toStdString(), "2 more parts \u2014 added software, system caches");
  EXPECT_EQ(moreRowBytes(split.further), 3 * GB);

  // Exactly five parts fit, so nothing is left over for a "more" row.
  EXPECT_EQ(splitParts({listable.begin(), listable.begin() + 5}, 100 * GB).further.size(), 0u);
}

// A part with a button is among the telling ones whatever its size, and
// whether or not its button is offered on this computer: local snapshots,
// the downloaded packages (the software centre's updates) and other accounts
// (the desktop's users settings). The other system's shared folder and
// developer app have no counterpart.
TEST(SystemDataSheetWords, PartsWithAnActionAreTelling) {
  // The kinds that have an action; a kind missing from this map must have none.
  const std::map<Kind, Action> actions = {{Kind::snapshots, Action::snapshots},
                                          {Kind::updates, Action::softwareUpdate},
                                          {Kind::otherAccounts, Action::users}};
  // Goes through every listed kind, not just the three in the map, so an action given to a further
  // kind fails too.
  for (Kind kind : allSystemDataPartKinds()) {
    const auto found = actions.find(kind);
    // The found action is wrapped in an optional so that both branches of the conditional share a
    // type with nullopt.
    EXPECT_EQ(action(sized(kind, GB)), found == actions.end() ? std::nullopt : std::optional(found->second))
        << rawValue(kind);
  }
  EXPECT_EQ(actionTitle(Action::snapshots).toStdString(), "Show snapshots");
  EXPECT_EQ(actionTitle(Action::softwareUpdate).toStdString(), "Software Update");
  EXPECT_EQ(actionTitle(Action::users).toStdString(), "Users");
  std::vector<SystemDataPart> listable = {sized(Kind::systemCaches, 9 * GB),  sized(Kind::developerTools, 4 * GB),
                                          sized(Kind::sharedLibrary, 4 * GB), sized(Kind::developerTools, 4 * GB),
                                          sized(Kind::updates, 3 * GB),       sized(Kind::snapshots, 2 * GB)};
  // With a 100 GB total the threshold is 5 GB: the 3 GB updates and 2 GB
  // snapshots rank before the 4 GB parts without a button.
  Split split = splitParts(listable, 100 * GB);
  // Six parts compete for five places. The 9 GB part, the updates and the snapshots take three,
  // and three parts of 4 GB tie for the last two. The earlier ones win the tie, so the second
  // added-software part is the one left over.
  EXPECT_EQ(kindsOf(split.shown), (std::vector<Kind>{Kind::systemCaches, Kind::developerTools, Kind::sharedLibrary,
                                                     Kind::updates, Kind::snapshots}));
  EXPECT_EQ(kindsOf(split.further), (std::vector<Kind>{Kind::developerTools}));
  // Unsized, as where snapper's quota groups are off, or other accounts:
  // still telling.
  listable.back() = SystemData::snapshotsPart(6, std::nullopt);
  // The snapshots now have no size. Ranked by bytes they would come last and be the one left over;
  // their action keeps them shown.
  EXPECT_EQ(kindsOf(splitParts(listable, 100 * GB).further), (std::vector<Kind>{Kind::developerTools}));
  listable.back() = SystemData::otherAccountsPart(2);
  EXPECT_EQ(kindsOf(splitParts(listable, 100 * GB).further), (std::vector<Kind>{Kind::developerTools}));
}

TEST(SystemDataSheetWords, MoreRowCountsEveryFurtherPartButAddsOnlyNamedBytes) {
  // Builds the first n parts, 1 GB each. The array below has six kinds, so n must not go above 6.
  auto further = [](size_t n) {
    std::vector<SystemDataPart> parts;
    const Kind kinds[] = {Kind::developerTools, Kind::updates,   Kind::systemCaches,
                          Kind::sharedLibrary,  Kind::snapshots, Kind::developerTools};
    for (size_t i = 0; i < n; ++i) parts.push_back(sized(kinds[i], GB));
    return parts;
  };
  EXPECT_EQ(moreRowText(further(1)).toStdString(), "1 more part \u2014 added software");
  EXPECT_EQ(moreRowText(further(4)).toStdString(),
            "4 more parts \u2014 added software, package downloads, system caches, shared app files");
  // Four names are the most the row lists. A fifth part raises the count to 5 but shows up only as
  // the ellipsis.
  EXPECT_EQ(moreRowText(further(5)).toStdString(),
            "5 more parts \u2014 added software, package downloads, system caches, shared app files\u2026");
  std::vector<SystemDataPart> mixed = further(2);
  mixed.push_back(SystemData::otherAccountsPart(3));
  // The other accounts have no size, so they count as the third part in the text but add nothing
  // to the 2 GB.
  EXPECT_EQ(moreRowBytes(mixed), 2 * GB);
  EXPECT_EQ(moreRowText(mixed).toStdString(), "3 more parts \u2014 added software, package downloads, other accounts");
}

TEST(SystemDataSheetWords, ListableLeavesOutUnexplainedAndEmptyPartsButKeepsUnsizedOnes) {
  SystemDataBreakdown breakdown =
      breakdownOf({sized(Kind::developerTools, GB), sized(Kind::updates, 0), SystemData::otherAccountsPart(2),
                   SystemData::unexplainedPart(GB, Completeness::complete)},
                  2 * GB, GB);
  // An unknown size is not an empty one: the updates go because their size is known to be 0, while
  // the other accounts have none and stay. The unexplained part goes although it holds 1 GB.
  EXPECT_EQ(kindsOf(listableParts(breakdown)), (std::vector<Kind>{Kind::developerTools, Kind::otherAccounts}));
}

// Each part's name and detail line, as the sheet shows them.
TEST(SystemDataSheetWords, EachPartIsWorded) {
  const std::string others = " Linux doesn't let apps measure other people's files.";
  SystemDataPart ubuntu = sized(Kind::operatingSystem, 1);
  ubuntu.systemName = "Ubuntu";
  const std::string system = "The system's programs, libraries and settings in /usr and /etc. Updates change them.";
  // Several kinds appear twice because their words depend on more than the kind: the system on its
  // name, accounts and snapshots on one or many, and snapshots also on whether their size is
  // known. Most sizes are 1 byte since the words do not quote them.
  const struct {
    SystemDataPart part;
    std::string label, detail;
  } cases[] = {
      {ubuntu, "Ubuntu itself", system},
      {sized(Kind::operatingSystem, 1), "Linux itself", system},
      {sized(Kind::virtualMemory, 1), "Virtual memory",
       "The swap file Linux moves memory out to when it runs short. It keeps its full size, used or not."},
      {sized(Kind::startup, 1), "Startup and recovery",
       "The kernels and start-up images in /boot your computer boots and recovers from."},
      {sized(Kind::developerTools, 1), "Added software",
       "Software installed by hand in /usr/local and /opt, and packages that put themselves in /opt."},
      {sized(Kind::updates, 1), "Downloaded packages",
       "What the package manager fetched for installs and updates. It keeps them until its cache is cleaned."},
      {sized(Kind::systemCaches, 1), "System caches and temporary files", "Linux and apps clear these themselves."},
      {sized(Kind::sharedLibrary, 1), "Shared app files",
       "The runtimes and shared files of Flatpak and Snap apps, installed once for every account."},
      {SystemData::otherAccountsPart(1), "Another account on this computer", "Its home folder." + others},
      {SystemData::otherAccountsPart(3), "3 other accounts on this computer", "Their home folders." + others},
      {SystemData::snapshotsPart(3, 4 * GB), "Local snapshots",
       "3 copies of the system snapper keeps, each holding what has changed since it was taken, until it is removed."},
      {SystemData::snapshotsPart(1, std::nullopt), "Local snapshots",
       "1 copy of the system snapper keeps, holding what has changed since it was taken, until it is removed. snapper "
       "tells "
       "their space only where its quota groups are set up."},
      {SystemData::rootOnlySnapshotsPart(), "Timeshift snapshots",
       "Copies of the system Timeshift keeps \u2014 open Timeshift to see and remove them. Only root can measure "
       "them."},
      {SystemData::unexplainedPart(1, Completeness::homeIncomplete), "Unexplained",
       "Brindlemoor couldn't attribute this. It's mostly what Linux keeps to itself \u2014 package databases, "
       "services' data and system state in /var/lib. It includes part of your home folder: the last scan stopped at "
       "its time limit."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(partLabel(c.part).toStdString(), c.label);
    EXPECT_EQ(detailLine(c.part).toStdString(), c.detail) << c.label;
  }
}

TEST(SystemDataSheetWords, FootnotesOnlyForWhatApplies) {
  // Total and named are equal, so nothing is unexplained and no note is due. The part of 0 bytes
  // added next must not bring one either.
  SystemDataBreakdown breakdown = breakdownOf({sized(Kind::developerTools, GB)}, GB, GB);
  EXPECT_TRUE(footnotes(breakdown).empty());
  breakdown.parts.push_back(SystemData::unexplainedPart(0, Completeness::complete));
  EXPECT_TRUE(footnotes(breakdown).empty());

  // Only the part changes: the breakdown itself still says complete, with 0 bytes unexplained.
  // Both the 2.0 GB and the sentence about the time limit in the first note therefore come from
  // the part.
  breakdown.parts.back() = SystemData::unexplainedPart(2 * GB, Completeness::homeIncomplete);
  // Three bytes are enough to bring the second note, which explains the overlap without giving its
  // size.
  breakdown.homeOvercountBytes = 3;
  std::vector<Footnote> notes = footnotes(breakdown);
  // Stops the test when the count is wrong, since the lines below index into the list.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].text.toStdString(),
            "2.0 GB unexplained \u2014 mostly what Linux keeps to itself: package databases, services\u2019 data and "
            "system state in /var/lib. It includes part of your home folder: the last scan stopped at its time limit.");
  EXPECT_FALSE(notes[0].dim);
  // The home folder's footprint counts reflinked copies once: they are
  // never the reason.
  EXPECT_EQ(notes[1].text.toStdString(),
            "Your home folder and the parts named here add up to more than the disk uses \u2014 figures read at "
            "other moments, or files the file system compresses, count more than they take \u2014 so System Data "
            "here is what was measured outside it.");
  EXPECT_EQ(notes[1].text.toStdString().find("reflink"), std::string::npos);
  EXPECT_TRUE(notes[1].dim);
  EXPECT_EQ(notes[1].maxLines, 3);

  // Blocks the file system keeps back are told apart from System Data, named
  // for what they are on the home's file system.
  breakdown.reservedBytes = 25 * GB;
  const struct {
    ReserveKind kind;
    std::string text;
  } reserves[] = {
      {ReserveKind::forRoot,
       "25.0 GB more is reserved by the file system for the administrator. It holds no files and isn\u2019t counted "
       "here or as free space."},
      {ReserveKind::forMetadata,
       "25.0 GB more is set aside by btrfs for its own metadata. It holds no files and isn\u2019t counted here or as "
       "free space."},
      {ReserveKind::unnamed,
       "25.0 GB more is kept back by the file system. It holds no files and isn\u2019t counted here or as free "
       "space."},
  };
  // Only the kind of reserve changes from round to round; the 25 GB and the two earlier reasons
  // for a note stay. The reserve's note comes second of the three, after the unexplained bytes.
  for (const auto& reserve : reserves) {
    breakdown.reserveKind = reserve.kind;
    notes = footnotes(breakdown);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[1].text.toStdString(), reserve.text);
    EXPECT_TRUE(notes[1].dim);
  }
}

TEST(SystemDataBarWords, SegmentsAndTheirWidths) {
  SystemDataBreakdown breakdown =
      breakdownOf({sized(Kind::developerTools, 10 * GB), sized(Kind::updates, 1), SystemData::otherAccountsPart(2),
                   sized(Kind::systemCaches, 0), SystemData::unexplainedPart(10 * GB, Completeness::complete)},
                  20 * GB, 10 * GB);
  // The bar needs a size to draw, so the unsized accounts and the empty caches drop out. The
  // unexplained part stays, unlike in the sheet's list of parts.
  std::vector<SystemDataPart> segments = barSegments(breakdown);
  EXPECT_EQ(kindsOf(segments), (std::vector<Kind>{Kind::developerTools, Kind::updates, Kind::unexplained}));
  // Two gaps of 2 points leave 100 of the 104. Each 10 GB part gets half of that, 50, and the
  // single byte, whose share would be next to nothing, is raised to the least width of 2.
  std::vector<double> widths = segmentWidths(segments, 104);
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_NEAR(widths[0], 50, 0.01);
  EXPECT_EQ(widths[1], 2);  // a sliver, not nothing
  EXPECT_NEAR(widths[2], 50, 0.01);
  EXPECT_EQ(barAccessibilityLabel(segments).toStdString(),
            "Added software 10.0 GB, Downloaded packages 1 B, Unexplained 10.0 GB");

  // No segments means no bytes to share the width by, and the result is an empty list.
  EXPECT_TRUE(segmentWidths({}, 100).empty());
  std::vector<SystemDataPart> ten(10, sized(Kind::developerTools, 1));
  std::vector<double> tight = segmentWidths(ten, 40);  // 18 points of gaps, 2.2 each
  EXPECT_NEAR(tight[0], 2.2, 0.001);
  // A lone segment has no gap beside it and takes the whole width, whatever its bytes.
  EXPECT_EQ(segmentWidths({sized(Kind::unexplained, 5)}, 80), std::vector<double>{80});
}

TEST(SystemDataRowsWords, PinnedRowsStayAndTheRestLineCountsTheOthers) {
  std::vector<SystemDataPart> parts;
  // Rows are told apart by their kind: one part of each.
  for (Kind kind : {Kind::developerTools, Kind::updates, Kind::systemCaches, Kind::sharedLibrary, Kind::snapshots})
    parts.push_back(sized(kind, GB));
  parts.push_back(SystemData::unexplainedPart(GB, Completeness::complete));
  SystemDataBreakdown breakdown = breakdownOf(parts, 6 * GB, 5 * GB);

  // The unexplained part is pinned and uses one of the three places, so only the first two named
  // parts fit. It stays last, as in the breakdown.
  std::vector<SystemDataPart> rows = visibleRows(breakdown, 3);
  EXPECT_EQ(kindsOf(rows), (std::vector<Kind>{Kind::developerTools, Kind::updates, Kind::unexplained}));
  // Five parts are named and two of them shown, which leaves three of 1 GB each. The unexplained
  // part is not a named one and never enters this count.
  EXPECT_EQ(restLine(breakdown, rows).toStdString(),
            "3 more named parts \u00b7 3.0 GB \u2014 all listed under System Data on Today.");
  EXPECT_EQ(restLine(breakdown, visibleRows(breakdown, 5)).toStdString(),
            "1 more named part \u00b7 1.0 GB \u2014 all listed under System Data on Today.");
  // With room for all six parts nothing is left to count, and the line is empty.
  EXPECT_EQ(visibleRows(breakdown, 6).size(), 6u);
  EXPECT_EQ(restLine(breakdown, visibleRows(breakdown, 6)).toStdString(), "");

  breakdown.parts = {SystemData::otherAccountsPart(2), sized(Kind::developerTools, GB),
                     SystemData::unexplainedPart(GB, Completeness::complete)};
  // Both pinned parts stay although only one row was asked for, so the result can be longer than
  // the limit. The sized part between them gives way.
  EXPECT_EQ(kindsOf(visibleRows(breakdown, 1)), (std::vector<Kind>{Kind::otherAccounts, Kind::unexplained}));
  EXPECT_TRUE(visibleRows(breakdownOf({}, std::nullopt, 0), 5).empty());
  // A dash marks a size nobody could measure, as opposed to "0 B" for a known zero.
  EXPECT_EQ(sizeText(SystemData::otherAccountsPart(2)).toStdString(), "\u2014");
  EXPECT_EQ(sizeText(sized(Kind::developerTools, 1536)).toStdString(), "1.5 KB");
  // Snapshots without their space: how many are kept; Timeshift's: unknown.
  EXPECT_EQ(sizeText(SystemData::snapshotsPart(4, std::nullopt)).toStdString(), "4 kept");
  // Once the bytes are known they replace the count: 1536 / 1024 reads "1.5 KB" instead of "4
  // kept".
  EXPECT_EQ(sizeText(SystemData::snapshotsPart(4, 1536)).toStdString(), "1.5 KB");
  EXPECT_EQ(sizeText(SystemData::rootOnlySnapshotsPart()).toStdString(), "\u2014");
}

}  // namespace
}  // namespace bm
