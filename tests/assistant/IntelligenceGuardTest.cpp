/*
 * Checks the search for size figures in free text and the comparison of an answer's figures with
 * those in the facts. Both texts are turned into bytes with steps of 1024, so unit and spelling
 * don't matter. A figure without a close enough partner is returned as it was written.
 */
#include <gtest/gtest.h>

#include "assistant/IntelligenceGuard.h"

namespace bm {
namespace {

using Texts = std::vector<std::string>;
using IntelligenceGuard::unmatchedFigures;

TEST(IntelligenceGuardTest, FindsFiguresInEveryWrittenForm) {
  struct Case {
    std::string text;
    double bytes;  // of the one figure expected; 0: none
  };
  const double KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024, TiB = GiB * 1024;
  // A comma before exactly three digits groups thousands, so "1,500" is 1500; otherwise it is a
  // decimal comma, so "1,5000" is 1.5. A lone unit letter must be a capital B. The unit must end
  // where the word ends, and spaces may stand before it but a line break may not.
  const Case cases[] = {
      {"12 GB", 12 * GiB},
      {"12GB", 12 * GiB},
      {"12 gb", 12 * GiB},
      {"12 GiB", 12 * GiB},
      {"12 gigabytes", 12 * GiB},
      {"12 Gigabyte", 12 * GiB},
      {"12GBs", 12 * GiB},
      {"1.5 TB", 1.5 * TiB},
      {"1,5 TB", 1.5 * TiB},
      {"1,500 GB", 1500 * GiB},
      {"12,345,678 bytes", 12345678},
      {"1,500.5 MB", 1500.5 * MiB},
      {"1,5000 KB", 1.5 * KiB},
      {"512 B", 512},
      {"3 kib", 3 * KiB},
      {"7 mebibytes", 7 * MiB},
      {"12\u00a0GB", 12 * GiB},
      {"12\u202fGB", 12 * GiB},
      {"\u0661\u0662 GB", 12 * GiB},  // Arabic-Indic digits
      {"12 GBfoo", 0},
      {"12 GB2", 0},
      {"Plan 9 b", 0},
      {"12  GB", 12 * GiB},
      {"12\nGB", 0},
      {"no figures", 0},
  };
  for (const Case& c : cases) {
    auto found = IntelligenceGuard::figures(c.text);
    // Zero bytes marks a row without a figure, so this table can't hold a real "0 GB".
    if (c.bytes == 0) {
      EXPECT_TRUE(found.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.text;
    EXPECT_DOUBLE_EQ(found[0].bytes, c.bytes) << c.text;
    EXPECT_EQ(found[0].text, c.text) << c.text;
  }
}

TEST(IntelligenceGuardTest, MatchesWithinTheTolerance) {
  struct Case {
    std::string answer;
    std::string facts;
    Texts unmatched;
  };
  // The tolerance isn't one flat percentage: 1.2 against 1.23 is 2.4% off and passes, while 500 MB
  // against 0.5 GB, which is 512 MB, is 2.3% off and fails. Repeated figures are reported each
  // time. A figure in the question counts as known, since the question follows the JSON in the
  // facts text.
  const Case cases[] = {
      {"It holds 10 GB.", R"({"size":"9.8 GB"})", {"10 GB"}},
      {"It holds 10 GB.", R"({"size":"9.9 GB"})", {}},
      {"About 1.2 GB.", R"({"size":"1.23 GB"})", {}},
      {"About 500 MB.", R"({"size":"0.5 GB"})", {"500 MB"}},
      {"Only 12 KB.", R"({"size":"12.4 KB"})", {"12 KB"}},
      {"It is 12 gb.", R"({"size":"465 GB"})", {"12 gb"}},
      {"It is 12 GiB.", R"({"size":"465 GB"})", {"12 GiB"}},
      {"It is 12 gigabytes.", R"({"size":"465 GB"})", {"12 gigabytes"}},
      {"It is 12GBs.", R"({"size":"465 GB"})", {"12GBs"}},
      {"It is 1,500 GB.", R"({"size":"1.5 GB"})", {"1,500 GB"}},
      {"It is 12\u00a0GB.", R"({"size":"465 GB"})", {"12\u00a0GB"}},
      {"The whole 465 gigabytes.", R"({"size":"465 GB"})", {}},
      {"Twice 3 TB and 3 TB.", R"({"size":"1.0 TB"})", {"3 TB", "3 TB"}},
      {"No sizes at all.", R"({"size":"1.0 TB"})", {}},
      {"It is 4 GB.", "{}", {"4 GB"}},
      {"The question said 12 GB.", R"({} how is 12 GB used?)", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(unmatchedFigures(c.answer, c.facts), c.unmatched) << c.answer;
}

}  // namespace
}  // namespace bm
