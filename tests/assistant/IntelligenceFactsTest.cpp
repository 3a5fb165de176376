/*
 * Checks what an assistant may be told about a computer and how those facts are written as JSON. A
 * path is first judged against the policy of one home folder; a refused path throws, so no facts
 * object exists for it. Accepted paths are shortened to "~", sizes become rounded text, and the
 * encoders write the result with sorted keys and without unset fields. The expected JSON is
 * compared as exact text, so a change in key order, rounding or wording fails here.
 */
#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "assistant/FolderReviewRecords.h"
#include "assistant/IntelligenceError.h"
#include "assistant/IntelligenceFacts.h"
#include "disk/SystemDataBreakdown.h"
#include "platform/Home.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

std::string home() {
  return HomePaths::ofProcess().home;
}

// 8912896 / 1048576 is exactly 8.5, so the facts below read "8.5 MB": units step by 1024.
ExplainRequest request(const std::string& path) {
  ExplainRequest r;
  r.displayPath = path;
  r.physicalBytes = 8912896;
  return r;
}

TEST(IntelligenceFactsTest, SharesOnlyWhatMayBeNamed) {
  struct Case {
    std::string path;
    bool shareable;
  };
  // Protected folders inside the home match in any letter case, and the home itself ends at a
  // folder boundary, not at a shared prefix. An absolute path outside the home may be named; a
  // relative or empty one may not, because it can't be placed.
  const Case cases[] = {
      {"~", true},
      {home(), true},
      {home() + "/.cache/x", true},
      {"~/.cache/pip", true},
      {"/opt/tools", true},
      {home() + "a/x", true},  // a sibling of the home folder, not inside it
      {home() + "/Documents/a.txt", false},
      {"~/Desktop/b", false},
      {home() + "/documents/x", false},
      {home() + "/DOWNLOADS", false},
      {"~/.ssh/id_ed25519", false},
      {"~/.aws", false},
      {".cache/pip", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isShareableWithAssistant(c.path, *test::processPaths()), c.shareable) << c.path;
}

// Another home folder is judged by its own policy: its places are hidden,
// "~" is its home, and the process's home is no longer special.
TEST(IntelligenceFactsTest, AnotherHomeIsJudgedByItsOwnPolicy) {
  const std::string other = "/srv/fixture-homes/ann";
  // The last row needs two different homes: if they were the same, its Documents folder would be a
  // protected one.
  ASSERT_NE(home(), other);
  const auto paths = test::pathsOf(other);
  struct Case {
    std::string path;
    bool shareable;
  };
  const Case cases[] = {
      {other + "/projects/build", true},
      {other + "/Documents/a.txt", false},
      {other + "/downloads/x.iso", false},
      {"~/Desktop/b", false},
      {"~/.cache/pip", true},
      {other + "/.ssh/id_ed25519", false},
      {home() + "/Documents/a.txt", true},  // outside this home: not one of its places
  };
  for (const Case& c : cases) EXPECT_EQ(isShareableWithAssistant(c.path, *paths), c.shareable) << c.path;
  EXPECT_EQ(IntelligenceFacts::Explain(request(other + "/projects/build"), *paths).path, "~/projects/build");
  EXPECT_THROW(IntelligenceFacts::Explain(request(other + "/Music/x"), *paths), IntelligenceError);
}

TEST(IntelligenceFactsTest, ExplainFactsOfAnItem) {
  ExplainRequest r = request(home() + "/.cache/org.example");
  r.isDirectory = true;
  r.catalogVerdict = "Rebuilds itself";
  r.ownerBundleID = "org.example.App";
  // Five of the first eight markers pass. The empty one, the one of 65 letters and the one that
  // speaks of credentials are dropped, while 64 letters still fit. The ninth is left out although
  // it is short and harmless in form.
  r.markers = {"", "cache", std::string(64, 'm'), std::string(65, 'n'), "aws-credentials", "a", "b", "c", "ninth"};
  IntelligenceFacts::Explain facts(r, *test::processPaths());
  EXPECT_EQ(facts.path, "~/.cache/org.example");
  EXPECT_EQ(facts.size, "8.5 MB");
  ASSERT_TRUE(facts.markers);
  EXPECT_EQ(*facts.markers, (std::vector<std::string>{"cache", std::string(64, 'm'), "a", "b", "c"}));
  EXPECT_EQ(encodeExplainFactsJSON(facts),
            R"({"kind":"folder","markers":["cache",")" + std::string(64, 'm') +
                R"(","a","b","c"],"owner":"org.example.App","path":"~/.cache/org.example","size":"8.5 MB",)"
                R"("verdict":"Rebuilds itself"})");

  ExplainRequest bare = request(home() + "/notes.bin");
  bare.physicalBytes = 0;
  // When no marker survives, the field is left out and not written as an empty list.
  bare.markers = {"", ""};
  EXPECT_EQ(encodeExplainFactsJSON(IntelligenceFacts::Explain(bare, *test::processPaths())),
            R"({"kind":"file","path":"~/notes.bin","size":"0 B"})");

  for (const std::string& path : {home() + "/Documents/a.txt", std::string("relative/x")}) {
    try {
      // The constructor itself must throw; reaching the next line is the failure. ADD_FAILURE
      // doesn't return, so the second path is tried as well.
      IntelligenceFacts::Explain refused(request(path), *test::processPaths());
      ADD_FAILURE() << path;
    } catch (const IntelligenceError& error) {
      EXPECT_EQ(error, IntelligenceError::protectedLocation());
    }
  }
}

// One name that is not UTF-8 must not empty the whole document.
TEST(IntelligenceFactsTest, NamesThatAreNotUtf8AreWrittenWithReplacement) {
  // The byte e9 opens a three-byte UTF-8 sequence that never comes, and ff and fe below can't
  // occur in UTF-8 at all. Each becomes one U+FFFD, and the text around it is kept.
  ExplainRequest r = request(home() + "/build/caf\xe9");
  EXPECT_EQ(encodeExplainFactsJSON(IntelligenceFacts::Explain(r, *test::processPaths())),
            "{\"kind\":\"file\",\"path\":\"~/build/caf\uFFFD\",\"size\":\"8.5 MB\"}");
  FolderReviewFacts facts;
  facts.folder = "~/w";
  facts.size = "1.0 GB";
  facts.files = 3;
  facts.today = "2026-02-01";
  facts.complete = true;
  // The fields are filled by position. The nullopt in the seventh place has no key in the expected
  // text.
  facts.entries.push_back({"e1", "file", "bad\xff.iso", "512 MB", 1, "2026-01-01", std::nullopt, "2.0 GB",
                           std::vector<std::string>{"x\xfe"}});
  EXPECT_EQ(encodeFactsJSON(facts),
            "{\"complete\":true,\"entries\":[{\"examples\":[\"x\uFFFD\"],\"files\":1,\"finderShows\":\"2.0 GB\","
            "\"id\":\"e1\",\"kind\":\"file\",\"newest\":\"2026-01-01\",\"path\":\"bad\uFFFD.iso\",\"size\":\"512 "
            "MB\"}],\"files\":3,\"folder\":\"~/w\",\"size\":\"1.0 GB\",\"today\":\"2026-02-01\"}");
}

TEST(IntelligenceFactsTest, AskFactsAndMaps) {
  EXPECT_EQ(encodeAskFactsJSON({}), "{}");
  IntelligenceFacts::Ask ask;
  ask.disk = IntelligenceFacts::Ask::Disk{"465 GB", "12.0 GB"};
  ask.reclaimable = IntelligenceFacts::Ask::Reclaimable{"3.1 GB", {{"Caches", "2.0 GB", "rebuilds on this machine"}}};
  ask.biggestItems = std::vector<IntelligenceFacts::Item>{{"~/vm/disk.img", "40.0 GB", std::nullopt, "VM"}};
  // Zero and false are answers, not gaps: both are written because they are set. A default Ask has
  // nothing set and gives "{}".
  ask.localSnapshots = 0;
  ask.homeFolderComplete = false;
  EXPECT_EQ(
      encodeAskFactsJSON(ask),
      R"({"biggestItems":[{"path":"~/vm/disk.img","size":"40.0 GB","title":"VM"}],)"
      R"("disk":{"capacity":"465 GB","free":"12.0 GB"},"homeFolderComplete":false,"localSnapshots":0,)"
      R"("reclaimable":{"groups":[{"comesBack":"rebuilds on this machine","name":"Caches","size":"2.0 GB"}],"total":"3.1 GB"}})");
  EXPECT_EQ(encodeStringMapJSON({{"question", "why \"/usr\" \\ big?\n"}}), R"({"question":"why \"/usr\" \\ big?\n"})");
}

// The facts are written directly; every character comes out as a standard
// encoder writes it, "/" unescaped.
TEST(IntelligenceFactsTest, TextsAreEscapedAsJsonWantsThem) {
  // Codes 1 to 127 take in the control characters, the quote and the backslash. The line after the
  // loop adds characters of two, three and four bytes and a text direction mark, which are
  // expected unescaped.
  std::string every;
  for (int c = 1; c < 128; ++c) every += static_cast<char>(c);
  every += "\u00e9\u4e2d\U0001F600\u202E";
  const std::string text = encodeStringMapJSON({{"a/b", every}, {"", ""}});
  // nlohmann reads this list as an object because each inner list is a pair that starts with a
  // string. Its objects sort their keys, so the empty key comes first on both sides.
  EXPECT_EQ(text, nlohmann::json({{"a/b", every}, {"", ""}}).dump());
  // The input can't cause a false hit: in code order the backslash is followed by "]", not by "/".
  EXPECT_EQ(text.find("\\/"), std::string::npos);
}

TEST(IntelligenceFactsTest, SystemDataSummary) {
  SystemDataBreakdown breakdown;
  breakdown.totalBytes = 3;
  breakdown.namedBytes = 1;
  breakdown.unexplainedBytes = 2;
  // The second part has no size, so it carries a note in place of one. The sizes of the parts
  // needn't add up to the totals above; the summary takes both as given.
  breakdown.parts = {SystemData::sizedPart(SystemDataPart::Kind::systemCaches, 2048), SystemData::otherAccountsPart(2)};
  IntelligenceFacts::Ask ask;
  ask.systemData = IntelligenceFacts::SystemDataSummary(breakdown);
  EXPECT_EQ(encodeAskFactsJSON(ask),
            R"({"systemData":{"named":"1 B","namedPercent":33,"parts":[{"about":"Linux and apps clear these )"
            R"(themselves.","name":"System caches and temporary files","size":"2.0 KB"},{"about":"their home )"
            R"(folders.","name":"2 other accounts on this computer","note":"Linux doesn't let apps measure other )"
            R"(people's files."}],"total":"3 B","unexplained":"2 B"}})");

  struct Case {
    std::optional<uint64_t> total;
    uint64_t named;
    std::optional<int64_t> percent;
  };
  // The percentage is cut down, not rounded: 1 of 3 gives 33, and 999 of 1000 gives 99, so 100
  // doesn't appear while something is still unnamed. More named than total is capped at 100, and a
  // zero or unknown total gives no percentage, which also avoids a division by zero.
  for (const Case& c :
       {Case{0, 5, std::nullopt}, Case{std::nullopt, 5, std::nullopt}, Case{1000, 999, 99}, Case{100, 300, 100}}) {
    breakdown.totalBytes = c.total;
    breakdown.namedBytes = c.named;
    EXPECT_EQ(IntelligenceFacts::SystemDataSummary(breakdown).namedPercent, c.percent);
  }
  using Completeness = SystemDataBreakdown::Completeness;
  breakdown.completeness = Completeness::complete;
  EXPECT_EQ(IntelligenceFacts::SystemDataSummary(breakdown).caveat, std::nullopt);
  breakdown.completeness = Completeness::homeNotMeasured;
  EXPECT_EQ(IntelligenceFacts::SystemDataSummary(breakdown).caveat,
            "The home folder hasn't been measured yet, so the total isn't known.");
  // An incomplete breakdown names its true reason.
  breakdown.completeness = Completeness::homeIncomplete;
  breakdown.homeScanStopped = true;
  EXPECT_EQ(IntelligenceFacts::SystemDataSummary(breakdown).caveat,
            "The home folder scan stopped at its time limit, so 'unexplained' includes part of it.");
  // The completeness is unchanged here; the flag alone moves the blame from the home folder to the
  // system's folders.
  breakdown.homeScanStopped = false;
  EXPECT_EQ(IntelligenceFacts::SystemDataSummary(breakdown).caveat,
            "Measuring the system's folders didn't finish, so 'unexplained' includes part of them.");
}

TEST(IntelligenceFactsTest, DaysAreTheUsersCalendarDay) {
  // The value is copied into a string before the loop because setenv may invalidate the pointer
  // from getenv. After that the pointer only tells whether TZ was set at all.
  const char* saved = std::getenv("TZ");
  const std::string previous = saved ? saved : "";
  for (const char* zone : {"UTC", "America/Los_Angeles", "Pacific/Kiritimati", "Asia/Kolkata"}) {
    setenv("TZ", zone, 1);
    // The C library takes up a changed TZ through tzset, so each setenv is followed by it.
    tzset();
    // tm counts years from 1900 and months from 0, so 11 is December. A tm_isdst of -1 leaves it
    // to mktime to work out summer time.
    tm local{};
    local.tm_year = 2023 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_isdst = -1;
    const time_t when = mktime(&local);
    // One minute before midnight in Los Angeles is already 07:59 on January 1 in UTC, so a date
    // taken in UTC would fail there. EXPECT, unlike ASSERT, lets the test go on to restore the
    // zone.
    EXPECT_EQ(factsDateString(Date::fromSeconds(static_cast<double>(when) + 0.5)), "2023-12-31") << zone;
  }
  // An empty TZ isn't the same as none: it selects UTC. A variable that was unset must be removed
  // again, or later tests in this process would run in another zone.
  if (saved)
    setenv("TZ", previous.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  EXPECT_EQ(factsDateString(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace bm
