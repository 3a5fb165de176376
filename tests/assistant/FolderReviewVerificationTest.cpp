/*
 * Checks the two filters between an assistant's answer and what is offered for moving.
 * verifyFolderReviewAnswer resolves ids to measured entries and drops what is unknown, recent,
 * protected, outside the folder or already claimed. applyVaultPlan then takes the vault's plan and
 * narrows a suggestion to its allowed paths, or marks it blocked. Entries, answers and plans are
 * built by small helpers around a fixed current time, so the age limits can be tested to the
 * second.
 */
#include <gtest/gtest.h>

#include "assistant/FolderReviewVerification.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

const std::string R = "/r/Projects";
constexpr int64_t kNow = 1'700'000'000;
constexpr int64_t kDay = 86'400;
// Thirty days back, well past the seven days an entry must have been quiet.
constexpr int64_t kOld = kNow - 30 * kDay;

// The defaults describe an entry that passes: one member inside the folder and an old time. Each
// test changes only what it is about.
FolderReviewEntry single(int index, const std::string& relative, uint64_t bytes, int64_t newest = kOld,
                         FolderReviewEntry::Kind kind = FolderReviewEntry::Kind::folder) {
  FolderReviewEntry entry;
  entry.id = "e" + std::to_string(index);
  entry.kind = kind;
  entry.relativePath = relative;
  entry.members = {R + "/" + relative};
  entry.physicalBytes = bytes;
  entry.newest = newest;
  return entry;
}

// A group of files "<folder>/f<i>.log", each `bytes`; `times[i]` is the
// newest time of file i (none: not in memberTimes).
FolderReviewEntry group(int index, const std::string& folder, const std::vector<std::optional<int64_t>>& times,
                        uint64_t bytes = 100) {
  FolderReviewEntry entry;
  entry.id = "e" + std::to_string(index);
  entry.kind = FolderReviewEntry::Kind::group;
  entry.relativePath = folder + "/*.log";
  for (size_t i = 0; i < times.size(); ++i) {
    const std::string path = R + "/" + folder + "/f" + std::to_string(i) + ".log";
    entry.members.push_back(path);
    // A missing key, not a zero, is how a member without a known time is written.
    if (times[i]) entry.memberTimes[path] = *times[i];
    // Sizes rise by one per file, so a sum also shows which members were counted.
    entry.memberBytes[path] = bytes + i;
    entry.physicalBytes += bytes + i;
  }
  // The group as a whole looks old even when members are recent, so the outcome rests on the times
  // of the single members.
  entry.newest = kOld;
  return entry;
}

FolderReviewAnswer::Suggestion says(const std::string& id, const std::string& title = "Old stuff") {
  return {id, title, "Nobody opened it.", "Rebuilds on the next build.", "low"};
}

// Puts the arguments in short form and fixes the clock at kNow, so results don't depend on the day
// the test runs.
VerifiedAnswer verify(const std::vector<FolderReviewAnswer::Suggestion>& suggestions,
                      const std::vector<FolderReviewEntry>& entries,
                      const std::vector<FolderReviewAnswer::Keep>& keep = {}) {
  return verifyFolderReviewAnswer(suggestions, keep, R, entries, *test::processPaths(), Date::fromSeconds(kNow));
}

std::vector<std::string> ids(const std::vector<VerifiedSuggestion>& suggestions) {
  std::vector<std::string> out;
  for (const auto& s : suggestions) out.push_back(s.entryID);
  return out;
}

using Ids = std::vector<std::string>;

TEST(FolderReviewVerificationTest, OnlyMeasuredQuietEntriesInsideTheFolderPass) {
  struct Case {
    const char* name;
    FolderReviewEntry entry;
    bool passes;
  };
  FolderReviewEntry outside = single(1, "x", 100);
  // /r/Projects2 begins with the text of the reviewed folder's path, so a plain prefix test would
  // let it in.
  outside.members = {"/r/Projects2/x"};
  FolderReviewEntry whole = single(1, "x", 100);
  // A suggestion must lie below the reviewed folder; the folder itself can't be offered.
  whole.members = {R};
  FolderReviewEntry secret = single(1, ".ssh/id", 100);
  FolderReviewEntry credentials = single(1, "old-credentials.zip", 100, kOld, FolderReviewEntry::Kind::file);
  // The newest change must be more than 7 x 86,400 = 604,800 seconds ago: exactly that age fails
  // and one second more passes. A time of 0 means unknown and fails, although as a date it would
  // be very old.
  const Case cases[] = {
      {"old folder", single(1, "build", 100), true},
      {"changed three days ago", single(1, "build", 100, kNow - 3 * kDay), false},
      {"no known time", single(1, "build", 100, 0), false},
      {"exactly seven days", single(1, "build", 100, kNow - 7 * kDay), false},
      {"a second older", single(1, "build", 100, kNow - 7 * kDay - 1), true},
      {"nothing measured", single(1, "build", 0), false},
      {"a sibling folder with a longer name", outside, false},
      {"the reviewed folder itself", whole, false},
      {"under .ssh", secret, false},
      {"a credentials file", credentials, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(verify({says("e1")}, {c.entry}).suggestions.size(), c.passes ? 1u : 0u) << c.name;
}

TEST(FolderReviewVerificationTest, UnknownIdsAndRepeatsGetNothing) {
  // The second e1 is dropped, as its paths are already claimed, and e99 matches no entry in either
  // list. Keep items move nothing, so repeats of them do no harm and stay.
  const std::vector<FolderReviewEntry> entries = {single(1, "a", 100), single(2, "b", 200)};
  const auto answer =
      verify({says("e99"), says("e1"), says("e1")}, entries, {{"e99", "?"}, {"e2", "Yours"}, {"e2", "Again"}});
  EXPECT_EQ(ids(answer.suggestions), Ids{"e1"});
  ASSERT_EQ(answer.kept.size(), 2u) << "a repeated keep item gives a repeated kept entry";
  EXPECT_EQ(answer.kept[0], (KeptEntry{"b", "Yours", 200}));
  EXPECT_EQ(answer.kept[1].reason, "Again");
  EXPECT_TRUE(verify({says("e1")}, {}).suggestions.empty());
}

TEST(FolderReviewVerificationTest, AGroupLeavesOutRecentAndUndatedMembers) {
  // Files 1, 4 and 7 are recent and file 9 has no time, which makes four left out. The remaining
  // six are 0, 2, 3, 5, 6 and 8, with 624 bytes together.
  std::vector<std::optional<int64_t>> times(10, kOld);
  times[1] = kNow - kDay;
  times[4] = kNow - 2 * kDay;
  times[7] = kNow;
  times[9] = std::nullopt;
  const auto answer = verify({says("e1")}, {group(1, "logs", times)});
  ASSERT_EQ(answer.suggestions.size(), 1u);
  const VerifiedSuggestion& s = answer.suggestions[0];
  EXPECT_EQ(s.paths.size(), 6u);
  EXPECT_EQ(s.leftOutRecent, 4);
  EXPECT_EQ(s.bytes, 100u + 102 + 103 + 105 + 106 + 108);
  // The id joins the folder and the entry id, so that e1 of two reviewed folders stays distinct.
  EXPECT_EQ(s.id(), R + "#e1");
  EXPECT_EQ(s.relativePath, "logs/*.log");
  EXPECT_FALSE(s.blocked);

  // With no quiet member left, the suggestion goes away as a whole instead of staying with an
  // empty path list.
  std::vector<std::optional<int64_t>> recent(6, kNow);
  EXPECT_TRUE(verify({says("e1")}, {group(1, "logs", recent)}).suggestions.empty());
}

TEST(FolderReviewVerificationTest, NoPathIsClaimedTwice) {
  // The folder wins in either order. If both stayed, the 400 bytes of the file would be counted
  // twice and its path asked for after its folder had gone.
  const std::vector<FolderReviewEntry> entries = {
      single(2, "Caches", 1000), single(5, "Caches/big.bin", 400, kOld, FolderReviewEntry::Kind::file)};
  EXPECT_EQ(ids(verify({says("e2"), says("e5")}, entries).suggestions), Ids{"e2"})
      << "the file lies within the claimed folder";
  EXPECT_EQ(ids(verify({says("e5"), says("e2")}, entries).suggestions), Ids{"e2"})
      << "the wider suggestion that came later covers the file";
}

TEST(FolderReviewVerificationTest, SuggestionsComeLargestFirst) {
  // b and c tie at 300 bytes and keep the order of the answer.
  const std::vector<FolderReviewEntry> entries = {single(1, "a", 100), single(2, "b", 300), single(3, "c", 300)};
  EXPECT_EQ(ids(verify({says("e1"), says("e2"), says("e3")}, entries).suggestions), (Ids{"e2", "e3", "e1"}));
}

TEST(FolderReviewVerificationTest, ManyLargeGroupsAreVerifiedWithoutPairwiseScans) {
  // Sixteen groups of 5,000 files make 80,000 paths, and comparing each pair would take about 3.2
  // billion steps. The checks look only at the counts; the cost shows in the run time.
  std::vector<FolderReviewEntry> entries;
  std::vector<FolderReviewAnswer::Suggestion> suggestions;
  for (int i = 1; i <= 16; ++i) {
    entries.push_back(group(i, "g" + std::to_string(i), std::vector<std::optional<int64_t>>(5000, kOld)));
    suggestions.push_back(says("e" + std::to_string(i)));
  }
  const auto answer = verify(suggestions, entries);
  ASSERT_EQ(answer.suggestions.size(), 16u);
  for (const auto& s : answer.suggestions) EXPECT_EQ(s.paths.size(), 5000u);
}

VaultPlanItem item(const std::string& path, uint64_t bytes, std::optional<Refusal> denied = std::nullopt) {
  VaultPlanItem i;
  i.requestedPath = path;
  i.physicalBytes = bytes;
  i.denied = denied;
  return i;
}

// The bytes are given apart from the paths, so a test can tell the first measurement from the
// vault's sum.
VerifiedSuggestion suggestion(const std::string& id, std::vector<std::string> paths, uint64_t bytes) {
  VerifiedSuggestion s;
  s.root = R;
  s.entryID = id;
  s.paths = std::move(paths);
  s.bytes = bytes;
  return s;
}

TEST(FolderReviewVerificationTest, TheVaultNarrowsOrBlocks) {
  const std::vector<std::string> three = {R + "/a", R + "/b", R + "/c"};
  struct Case {
    const char* name;
    std::vector<VaultPlanItem> plan;
    std::vector<std::string> paths;
    uint64_t bytes;
    std::optional<Refusal> blocked;
  };
  // Allowed items replace the measured 1000 bytes with the vault's sum, 7 + 8 + 9 = 24, or 7 + 9 =
  // 16 when b is refused. If nothing is allowed, paths and bytes stay as measured and the first
  // refusal is the reason. A path without a plan item blocks the whole suggestion as unreadable,
  // even when the others are allowed.
  const Case cases[] = {
      {"all allowed: the vault's bytes",
       {item(three[0], 7), item(three[1], 8), item(three[2], 9)},
       three,
       24,
       std::nullopt},
      {"one refused: narrowed",
       {item(three[0], 7), item(three[1], 8, RefusalKind::gitWorkingTree), item(three[2], 9)},
       {three[0], three[2]},
       16,
       std::nullopt},
      {"all refused: blocked by the first",
       {item(three[0], 7, Refusal(ProtectionReason::personalPlace)), item(three[1], 8, RefusalKind::gitWorkingTree),
        item(three[2], 9, RefusalKind::symlinkInPath)},
       three,
       1000,
       Refusal(ProtectionReason::personalPlace)},
      {"one not planned: unreadable", {item(three[1], 8), item(three[2], 9)}, three, 1000, RefusalKind::unreadable},
      {"no plan at all", {}, three, 1000, RefusalKind::unreadable},
  };
  for (const Case& c : cases) {
    const auto applied = applyVaultPlan({suggestion("e1", three, 1000)}, c.plan);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].paths, c.paths) << c.name;
    EXPECT_EQ(applied[0].bytes, c.bytes) << c.name;
    EXPECT_EQ(applied[0].blocked, c.blocked) << c.name;
  }
}

TEST(FolderReviewVerificationTest, MovableSuggestionsComeBeforeBlockedOnes) {
  // Size orders only within each part: 50 before 10 among the movable ones, then the blocked one,
  // although its 900 bytes are the most.
  const auto applied = applyVaultPlan(
      {suggestion("e1", {R + "/big"}, 900), suggestion("e2", {R + "/s"}, 10), suggestion("e3", {R + "/m"}, 50)},
      {item(R + "/big", 900, RefusalKind::gitWorkingTree), item(R + "/s", 10), item(R + "/m", 50)});
  EXPECT_EQ(ids(applied), (Ids{"e3", "e2", "e1"}));
}

}  // namespace
}  // namespace bm
