/*
 * Checks the builders that turn scan results into suggested questions, follow-up chips and the
 * facts an assistant is given. The helpers at the top fill in just the fields a case depends on
 * and leave the rest at their defaults. The Trash and personal checks are passed in as functions,
 * so a case controls them through a path or a flag. A recurring rule is that a value that was not
 * measured stays absent and is never shown as zero.
 */
#include <gtest/gtest.h>

#include "assistant/AskBuilders.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

const std::string H = "/home/ana";
// The static keeps the policy alive between calls, so the returned reference stays valid after the
// function ends, and the policy is built once.
const PathPolicy& paths() {
  static const auto policy = test::pathsOf(H);
  return *policy;
}
// The ull suffix makes the arithmetic 64-bit, so products such as 200 * GB do not overflow. Sizes
// are printed in the same unit: 12 * GB appears as "12.0 GB".
constexpr uint64_t GB = 1024ull * 1024 * 1024;

Finding finding(const std::string& path, uint64_t bytes, bool personal = false) {
  Finding f;
  f.url = path;
  f.physicalBytes = bytes;
  f.isUserData = personal;
  return f;
}

// Personal: a finding marked isUserData; in the Trash: a "/.Trash" path.
AskPathTests pathTests() {
  // The members are filled by position, the Trash test first and the personal one second.
  return {[](std::string_view path) { return path.find("/.Trash") != std::string_view::npos; },
          [](const Finding& f) { return f.isUserData; }};
}

// The findings are taken as already ranked, so a case must list them in the order it wants them
// considered.
AskScanFacts scanned(std::vector<Finding> ranked) {
  AskScanFacts scan;
  scan.hasScanned = true;
  scan.homeBytes = 200 * GB;
  scan.rankedFindings = std::move(ranked);
  return scan;
}

// An empty total stands for a size that could not be measured. The parts get a kind and no size,
// which is enough for the chips.
SystemDataBreakdown breakdown(std::optional<uint64_t> total, std::vector<SystemDataPart::Kind> kinds = {}) {
  SystemDataBreakdown b;
  b.totalBytes = total;
  for (auto kind : kinds) {
    SystemDataPart part;
    part.kind = kind;
    b.parts.push_back(part);
  }
  return b;
}

std::vector<std::string> questions(const std::vector<AskSuggestion>& suggestions) {
  std::vector<std::string> out;
  for (const auto& s : suggestions) out.push_back(s.question);
  return out;
}

// The primary mark is folded into the text, so one list comparison checks wording, order and
// emphasis together.
std::vector<std::string> titles(const std::vector<AskChip>& chips) {
  std::vector<std::string> out;
  for (const auto& c : chips) out.push_back(c.title + (c.isPrimary ? " [primary]" : ""));
  return out;
}

using Texts = std::vector<std::string>;

TEST(AskBuildersTest, TopicsAreGuessedFromPlainSubstrings) {
  struct Case {
    const char* question;
    std::optional<AskTopic> topic;
  };
  // Case and word boundaries are ignored: "ecosystem" contains "system", "backup" contains "back"
  // and "freezer" contains "free", so all three questions get a topic. These looser hits are
  // expected results, and stricter matching would fail here.
  const Case cases[] = {
      {"Why is SYSTEM DATA so big?", AskTopic::systemData},
      {"what about my ecosystem folder", AskTopic::systemData},
      {"How do I free some space?", AskTopic::reclaim},
      {"what is in my backup folder", AskTopic::reclaim},
      {"is my freezer log big", AskTopic::reclaim},
      {"Can I run cleanup", AskTopic::reclaim},
      {"What is ~/Projects?", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(guessAskTopic(c.question), c.topic) << c.question;
}

TEST(AskBuildersTest, SuggestionsAskAboutWhatMayBeNamed) {
  const AskPathTests tests = pathTests();
  EXPECT_EQ(questions(makeAskSuggestions({}, std::nullopt, paths(), tests)),
            (Texts{"What is System Data on this computer?", "What can I safely remove to get 20 GB back?",
                   "Where did my space go?"}));
  // The size enters the question only when the total is known; the next check has a breakdown
  // without a total and gets the general wording.
  EXPECT_EQ(makeAskSuggestions({}, breakdown(12 * GB), paths(), tests)[0].question, "Why is System Data 12.0 GB?");
  EXPECT_EQ(makeAskSuggestions({}, breakdown(std::nullopt), paths(), tests)[0].question,
            "What is System Data on this computer?");

  // Photos is larger but personal, so the question moves on to the 30 GB pip cache. The suggestion
  // also carries that path next to its text.
  const auto picked =
      makeAskSuggestions(scanned({finding(H + "/Photos", 90 * GB, true), finding(H + "/.cache/pip", 30 * GB)}),
                         std::nullopt, paths(), tests);
  EXPECT_EQ(picked[2], (AskSuggestion{"Is ~/.cache/pip safe to remove?", "~/.cache/pip"}));

  // None of the three may be named: one is in the Trash, and the Documents and .ssh paths are
  // passed over although their findings are not marked personal. The third question then falls
  // back to the general one, without a path.
  const auto none = makeAskSuggestions(
      scanned({finding(H + "/.Trash/x", 90 * GB), finding(H + "/Documents/y", 10 * GB), finding(H + "/.ssh", GB)}),
      std::nullopt, paths(), tests);
  EXPECT_EQ(none[2], (AskSuggestion{"Where did my space go?", std::nullopt}));
}

TEST(AskBuildersTest, ChipsFollowTheTopic) {
  using K = SystemDataPart::Kind;
  struct Case {
    const char* name;
    std::optional<AskTopic> topic;
    std::optional<SystemDataBreakdown> breakdown;
    std::optional<uint64_t> ready;
    bool scanned;
    Texts chips;
  };
  // For System Data, a snapshots part replaces "Open Storage" with "Show the snapshots", and space
  // that is ready adds a primary chip with its size. Zero bytes ready adds no such chip, so
  // reclaim without a scan gives an empty list. The item topic gets no cleanup chip even with 2 GB
  // ready.
  const Case cases[] = {
      {"system data, nothing known", AskTopic::systemData, std::nullopt, std::nullopt, false, {"Open Storage"}},
      {"system data without snapshots, 3 GB ready",
       AskTopic::systemData,
       breakdown(10 * GB, {K::updates, K::otherAccounts}),
       3 * GB,
       true,
       {"Open Storage", "What can I reclaim instead? 3.0 GB [primary]"}},
      // Found by its kind alone: snapper's count without sizes is enough.
      {"system data with snapshots, 3 GB ready",
       AskTopic::systemData,
       breakdown(10 * GB, {K::developerTools, K::snapshots}),
       3 * GB,
       true,
       {"Show the snapshots", "What can I reclaim instead? 3.0 GB [primary]"}},
      {"reclaim, nothing ready, no scan", AskTopic::reclaim, std::nullopt, 0, false, {}},
      {"no topic, ready and scanned",
       std::nullopt,
       breakdown(10 * GB, {K::snapshots}),
       2 * GB,
       true,
       {"Review in Cleanup \u00b7 2.0 GB [primary]", "See the biggest items"}},
      {"an item", AskTopic::item, std::nullopt, 2 * GB, true, {"See the biggest items", "Open Storage"}},
      {"space, not scanned", AskTopic::space, std::nullopt, std::nullopt, false, {"Open Storage"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(titles(makeAskChips(c.topic, c.breakdown, c.ready, c.scanned)), c.chips) << c.name;
  // Titles alone would not show where a chip leads, so the actions are checked separately from
  // here on.
  const auto chips = makeAskChips(AskTopic::other, std::nullopt, std::nullopt, true);
  EXPECT_EQ(chips[0].action, AskChipAction::open(BMSection::findings));
  EXPECT_EQ(chips[1].action, AskChipAction::open(BMSection::overview));  // Today with the System Data sheet
  EXPECT_EQ(makeAskChips(AskTopic::systemData, std::nullopt, std::nullopt, false)[0].action,
            AskChipAction::open(BMSection::overview));
  // The snapshots review, over the System Data sheet it opens from.
  const AskChipAction snapshots =
      makeAskChips(AskTopic::systemData, breakdown(std::nullopt, {K::snapshots}), std::nullopt, false)[0].action;
  EXPECT_EQ(snapshots, AskChipAction::snapshots());
  EXPECT_EQ(snapshots.section, BMSection::overview);
}

// comesBack follows from the tile's kind: targets of a redownloads tile download again, and those
// of the other kinds rebuild here. Without perTarget the tile has bytes but no targets.
SweepTile tile(SweepTile::Kind kind, uint64_t bytes, std::map<std::string, uint64_t> perTarget = {}) {
  SweepTile t;
  t.kind = kind;
  t.bytes = bytes;
  for (const auto& [id, measured] : perTarget) {
    Target target;
    target.id = id;
    target.comesBack = kind == SweepTile::Kind::redownloads ? ComesBack::downloadsAgain : ComesBack::rebuildsHere;
    t.targets.push_back(target);
  }
  // The move has to come after the loop, which still reads the map.
  t.perTarget = std::move(perTarget);
  return t;
}

TEST(AskBuildersTest, FactsHoldOnlyWhatWasMeasured) {
  const AskPathTests tests = pathTests();
  // With no scan, no tiles and no breakdown, the result must equal a default Ask, so no field may
  // be filled with a placeholder.
  const IntelligenceFacts::Ask nothing = makeAskFacts({}, nullptr, std::nullopt, paths(), tests);
  EXPECT_EQ(nothing, IntelligenceFacts::Ask{});

  AskScanFacts scan = scanned({finding(H + "/.cache", 3 * GB)});
  // A truncated scan still reports the home folder's size, but homeFolderComplete becomes false so
  // the figure is not taken as the whole.
  scan.wasTruncated = true;
  StorageReport report;
  report.totalCapacity = 500 * GB;
  report.available = 10 * GB;
  report.snapshots.availability = SnapshotAvailability::measured;
  report.snapshots.count = 3;
  scan.storage = report;
  // Zero is treated as not measured, so apps stays empty here; 9 GB further down does appear.
  scan.applicationsBytes = 0;
  const auto facts = makeAskFacts(scan, nullptr, breakdown(5 * GB), paths(), tests);
  ASSERT_TRUE(facts.disk);
  // Larger sizes drop the decimal and smaller ones keep it: "500 GB" beside "10.0 GB".
  EXPECT_EQ(facts.disk->capacity, "500 GB");
  EXPECT_EQ(facts.disk->free, "10.0 GB");
  EXPECT_EQ(facts.localSnapshots, 3);
  EXPECT_EQ(facts.homeFolder, "200 GB");
  EXPECT_EQ(facts.homeFolderComplete, false);
  EXPECT_EQ(facts.apps, std::nullopt) << "the scan measured 0";
  EXPECT_TRUE(facts.systemData);
  // The tiles pointer is null in this call, so nothing can be said about reclaimable space.
  EXPECT_EQ(facts.reclaimable, std::nullopt);

  scan.applicationsBytes = 9 * GB;
  EXPECT_EQ(makeAskFacts(scan, nullptr, std::nullopt, paths(), tests).apps, "9.0 GB");
}

TEST(AskBuildersTest, ReclaimableGroupsNameEveryTile) {
  const std::vector<SweepTile> tiles = {
      tile(SweepTile::Kind::developer, 2 * GB),
      tile(SweepTile::Kind::installers, 0),
      tile(SweepTile::Kind::redownloads, GB, {{"local_llm_models", GB}, {"other", 0}}),
      tile(SweepTile::Kind::trash, 0),
  };
  const auto facts = makeAskFacts({}, &tiles, std::nullopt, paths(), pathTests());
  ASSERT_TRUE(facts.reclaimable);
  // The tiles add up to 3 GB, but the total is 2.0 GB: the 1 GB of models to download again is
  // listed as a group and left out of the sum. Empty tiles are still listed, as "0 B".
  EXPECT_EQ(facts.reclaimable->total, "2.0 GB");
  EXPECT_EQ(facts.reclaimable->groups,
            (std::vector<IntelligenceFacts::Group>{{"Developer junk", "2.0 GB", "rebuilds on this machine"},
                                                   {"Installers already used", "0 B", "downloads again"},
                                                   {"AI models you can re-download", "1.0 GB", "downloads again"},
                                                   {"Already in your Trash", "0 B", "gone for good"}}));
  // The narrower AI models name needs local_llm_models to be the only target with bytes. A single
  // byte in "other" brings back the general name, while "other" at zero above did not, and a tile
  // whose models measure zero gets the general name too.
  EXPECT_EQ(askTileName(tile(SweepTile::Kind::redownloads, GB, {{"local_llm_models", GB}, {"other", 1}})),
            "Downloads apps fetch again");
  EXPECT_EQ(askTileName(tile(SweepTile::Kind::redownloads, 0, {{"local_llm_models", 0}})),
            "Downloads apps fetch again");
}

TEST(AskBuildersTest, BiggestItemsAreExaminedSixteenAndSentTwelve) {
  std::vector<Finding> ranked;
  // The sizes fall from 100 GB to 81 GB, so the list is already in ranked order.
  for (int i = 0; i < 20; ++i) ranked.push_back(finding(H + "/big" + std::to_string(i), (100 - i) * GB));
  // This replaces big2, and must happen before the inserts below shift the positions.
  ranked[2].url = H + "/.ssh/keys";  // never named
  ranked.insert(ranked.begin(), finding(H + "/Photos", 200 * GB, true));
  Finding trashed = finding(H + "/.Trash/old", 150 * GB, true);
  // Position 1 keeps the order by size: 200, 150, then 100 GB, for 22 findings in all. Among the
  // first sixteen, Photos and the .ssh path cannot be named, which leaves fourteen, and twelve of
  // those are sent.
  ranked.insert(ranked.begin() + 1, trashed);
  const auto facts = makeAskFacts(scanned(ranked), nullptr, std::nullopt, paths(), pathTests());
  ASSERT_TRUE(facts.biggestItems);
  ASSERT_EQ(facts.biggestItems->size(), 12u);
  EXPECT_EQ((*facts.biggestItems)[0].path, "~/.Trash/old");
  EXPECT_EQ((*facts.biggestItems)[0].verdict, "Yours already") << "personal, yet in the Trash";
  EXPECT_EQ((*facts.biggestItems)[1].path, "~/big0");
  EXPECT_EQ((*facts.biggestItems)[1].verdict, "Yours \u2014 look first");

  Finding cache = finding(H + "/.cache/x", GB);
  cache.verdict = CatalogVerdict::catalogued;
  cache.comesBack = ComesBack::rebuildsHere;
  cache.risk = RiskLevel::disruptive;  // the risk never decides the words
  cache.catalogTitle = "Caches";
  // The copies differ from cache only in comesBack, so any difference in the wording comes from
  // that field.
  Finding models = cache;
  models.comesBack = ComesBack::downloadsAgain;
  Finding logs = cache;
  logs.comesBack = ComesBack::goneForGood;
  const auto verdicts = makeAskFacts(scanned({cache, models, logs}), nullptr, std::nullopt, paths(), pathTests());
  EXPECT_EQ((*verdicts.biggestItems)[0].verdict, "Rebuilds itself");
  EXPECT_EQ((*verdicts.biggestItems)[0].title, "Caches");
  EXPECT_EQ((*verdicts.biggestItems)[1].verdict, "Will re-download");
  // Even a catalogued item gets the cautious wording when it would be gone for good.
  EXPECT_EQ((*verdicts.biggestItems)[2].verdict, "Yours \u2014 look first");
  // An empty ranking leaves the field absent; it does not become an empty list.
  EXPECT_EQ(makeAskFacts(scanned({}), nullptr, std::nullopt, paths(), pathTests()).biggestItems, std::nullopt);
}

}  // namespace
}  // namespace bm
