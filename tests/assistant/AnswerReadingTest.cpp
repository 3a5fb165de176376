/*
 * Exercises the functions that turn an assistant's raw output into something that can be shown:
 * unwrapping a Claude Code report, choosing one line from error output, finding a JSON object
 * inside other text, and reducing one member to a plain sentence. Failures are thrown, so the
 * tests wrap each failing call in errorOf and compare the whole IntelligenceError, provider name
 * included. Table cases carry a name that is printed on a mismatch.
 */
#include <gtest/gtest.h>

#include "FakeAssistants.h"
#include "assistant/AnswerReading.h"
#include "assistant/IntelligenceError.h"

namespace bm {
namespace {

using test::errorOf;

constexpr auto claude = IntelligenceProvider::claudeCode;

TEST(ClaudeCodeAnswerTest, ReadsTheReportInItsShapes) {
  struct Case {
    const char* name;
    std::string output;
    std::string answer;
  };
  // structured_output wins only when it is an object, and then comes back as compact JSON text;
  // null or a string falls back to result. In an array the last element of type result counts, so
  // "second" is returned although a user element follows it.
  const Case cases[] = {
      {"object with result", R"({"type":"result","is_error":false,"result":"{\"sentence\":\"A cache.\"}"})",
       R"({"sentence":"A cache."})"},
      {"structured output wins",
       R"({"type":"result","result":"ignored","structured_output":{"sentence":"From the schema."}})",
       R"({"sentence":"From the schema."})"},
      {"structured null falls back to result", R"({"result":"text answer","structured_output":null})", "text answer"},
      {"structured string falls back to result", R"({"result":"text answer","structured_output":"odd"})",
       "text answer"},
      {"array: the last result",
       R"([{"type":"system"},{"type":"result","result":"first"},{"type":"assistant"},)"
       R"({"type":"result","result":"second"},{"type":"user"}])",
       "second"},
  };
  for (const Case& c : cases) EXPECT_EQ(claudeCodeAnswer(c.output, claude), c.answer) << c.name;
}

TEST(ClaudeCodeAnswerTest, FailsOnErrorsAndUnreadableReports) {
  struct Case {
    const char* name;
    std::string output;
    IntelligenceError error;
  };
  // Of several lines in a failed result, the one naming an error is quoted, not the last. The
  // escape and override characters vanish while the printable "[0m" stays. The 100000 open
  // brackets must end as an ordinary invalidResponse, since a parser recursing once per level
  // could run out of stack.
  const Case cases[] = {
      {"is_error with a detail", R"({"is_error":true,"result":"first line\nAPI Error: 401 invalid key\nlast line"})",
       IntelligenceError::providerFailed("Claude Code: API Error: 401 invalid key")},
      {"is_error without text", R"({"is_error":true,"result":""})",
       IntelligenceError::providerFailed("Claude Code reported an error.")},
      {"is_error with controls", "{\"is_error\":true,\"result\":\"Error: \\u202Egnp.exe\\u001b[0m\"}",
       IntelligenceError::providerFailed("Claude Code: Error: gnp.exe[0m")},
      {"not JSON", "Please run claude login", IntelligenceError::invalidResponse("Claude Code")},
      {"no result element", R"([{"type":"system"}])", IntelligenceError::invalidResponse("Claude Code")},
      {"array with a non-object", R"([1,{"type":"result","result":"x"}])",
       IntelligenceError::invalidResponse("Claude Code")},
      {"empty result", R"({"result":"","structured_output":null})", IntelligenceError::invalidResponse("Claude Code")},
      {"a number", "42", IntelligenceError::invalidResponse("Claude Code")},
      {"nested past any answer", std::string(100000, '['), IntelligenceError::invalidResponse("Claude Code")},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf([&] { claudeCodeAnswer(c.output, claude); }), c.error) << c.name;
}

TEST(ErrorDetailTest, PicksTheLineWorthShowing) {
  // The line with "Error" beats the later "done"; without such a line the last non-blank one is
  // trimmed and used, so "   two  " gives "two".
  EXPECT_EQ(errorDetail("starting\nError: quota\ndone\n"), "Error: quota");
  EXPECT_EQ(errorDetail("one\nPlease run claude login\n"), "Please run claude login");
  EXPECT_EQ(errorDetail("one\n   two  \n"), "two");
  EXPECT_EQ(errorDetail("\n \n\t\n"), "");
  // The detail is cut at 200 characters, not rejected.
  EXPECT_EQ(errorDetail(std::string(300, 'x')), std::string(200, 'x'));
  EXPECT_EQ(errorDetail("warn\x1b[1m LOG\u202E here"), "warn[1m LOG here");
}

TEST(AnswerObjectTest, FindsTheObjectInsideProseOrAFence) {
  EXPECT_EQ(answerObject(R"({"a":1})", claude), nlohmann::json({{"a", 1}}));
  EXPECT_EQ(answerObject("Here you go:\n```json\n{\"a\": {\"b\": 2}}\n```\nThanks", claude),
            nlohmann::json({{"a", {{"b", 2}}}}));
  // Both braces are present here, but the closing one comes first, so they enclose nothing. In the
  // next check "[1,2]" is valid JSON and still refused, because only an object will do.
  EXPECT_EQ(errorOf([] { answerObject("} then {", claude); }), IntelligenceError::invalidResponse("Claude Code"));
  EXPECT_EQ(errorOf([] { answerObject("[1,2]", IntelligenceProvider::codex); }),
            IntelligenceError::invalidResponse("Codex"));
}

TEST(PlainSentenceTest, CleansAndBoundsOneMember) {
  // plainSentence takes a pointer so that an absent member can be passed as null, which a check
  // below does.
  auto sentence = [](const nlohmann::json& value, size_t limit) { return plainSentence(&value, limit, claude); };
  EXPECT_EQ(sentence("## **Big** `cache`\n  of __npm__ ", 100), "Big cache of npm");
  // Removed characters leave no space behind, hence "withhidden".
  EXPECT_EQ(sentence("with\u202Ehidden\u0007 bytes", 100), "withhidden bytes");
  EXPECT_EQ(sentence(std::string(10, 'x'), 10), std::string(10, 'x'));
  const auto invalid = IntelligenceError::invalidResponse("Claude Code");
  // The limit is inclusive: ten characters pass at a limit of ten, and eleven fail instead of
  // being cut.
  EXPECT_EQ(errorOf([&] { sentence(std::string(11, 'x'), 10); }), invalid);
  // Nothing is left once the marks are stripped, and an empty sentence counts as invalid.
  EXPECT_EQ(errorOf([&] { sentence("** ## ``", 10); }), invalid);
  EXPECT_EQ(errorOf([&] { sentence("a {brace}", 100); }), invalid);
  EXPECT_EQ(errorOf([&] { sentence(12, 100); }), invalid);
  EXPECT_EQ(errorOf([] { plainSentence(nullptr, 100, claude); }), invalid);
  // Characters, not bytes: ten accented letters fit a limit of ten.
  std::string accented;
  // Each pass adds three bytes and two code points, so the finished string has 30 bytes and still
  // counts as ten.
  for (int i = 0; i < 10; ++i) accented += "e\u0301";
  EXPECT_EQ(sentence(accented, 10), accented);
}

}  // namespace
}  // namespace bm
