/*
 * Checks both ends of a talk with an assistant: the task that is sent and the decoding of the
 * reply. A task bundles the system prompt, the user prompt, the answer schema and the facts text,
 * which holds the same JSON as the prompt. The decoders are lenient about what surrounds or
 * decorates an answer but throw invalidResponse when its core is missing or too long. In a review,
 * single entries with unusable fields are dropped and the rest is kept.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FakeAssistants.h"
#include "assistant/AnswerDecoding.h"
#include "assistant/FolderReviewRecords.h"
#include "assistant/IntelligenceError.h"
#include "assistant/IntelligenceFacts.h"
#include "assistant/IntelligenceTask.h"

namespace bm {
namespace {

using test::errorOf;

constexpr auto codex = IntelligenceProvider::codex;

TEST(IntelligenceTaskTest, ExplainAndTestTasks) {
  IntelligenceTask task = IntelligenceTask::explain(R"({"path":"~/x"})");
  EXPECT_EQ(task.kind, IntelligenceTask::Kind::explain);
  EXPECT_EQ(task.system, kExplainSystemPrompt);
  EXPECT_EQ(task.schema, kSentenceAnswerSchema);
  EXPECT_EQ(task.facts, R"({"path":"~/x"})");
  EXPECT_EQ(task.prompt,
            "In one or two sentences, say what this item on a computer is and why it takes the space it does. If a "
            "verdict is given, stay consistent with it.\nFacts: {\"path\":\"~/x\"}\nReply as {\"sentence\": \"...\"}.");
  EXPECT_TRUE(kExplainSystemPrompt.starts_with("You explain disk usage on a computer in one or two plain sentences."));
  EXPECT_NE(kExplainSystemPrompt.find("browse \u2014 you have no tools"), std::string_view::npos);
  // The length stands in for the whole schema text: a character added or lost fails here, though a
  // swap of equal length would not.
  EXPECT_EQ(kSentenceAnswerSchema.size(), 114u);

  IntelligenceTask test = IntelligenceTask::connectionTest();
  EXPECT_EQ(test.kind, IntelligenceTask::Kind::test);
  EXPECT_EQ(test.facts, "{}");
  EXPECT_EQ(test.prompt, "This is a connection test from a Linux app. Reply as {\"sentence\": \"Ready.\"}");
}

TEST(IntelligenceTaskTest, AskTaskCarriesTheQuestionEscapedAndCut) {
  IntelligenceFacts::Ask facts;
  facts.homeFolder = "120 GB";
  IntelligenceTask task = IntelligenceTask::ask("  why is \"/var\" \\ so big?\n", facts);
  EXPECT_EQ(task.kind, IntelligenceTask::Kind::ask);
  EXPECT_EQ(task.schema, R"({"type":"object","properties":{"answer":{"type":"string"},"topic":{"type":"string","enum":)"
                         R"(["systemData","reclaim","item","space","other"]}},"required":["answer","topic"],)"
                         R"("additionalProperties":false})");
  // The facts text is the JSON, a space and the trimmed question in plain form; only the prompt
  // carries the question escaped as JSON. With the question in it, a size the person mentions can
  // count as known when figures are matched.
  EXPECT_EQ(task.facts, R"({"homeFolder":"120 GB"} why is "/var" \ so big?)");
  EXPECT_TRUE(task.prompt.starts_with(
      R"(The person asks about their computer's disk: {"question":"why is \"/var\" \\ so big?"})"
      "\nAnswer in at most three plain sentences from these measured facts: {\"homeFolder\":\"120 GB\"}\n"));
  EXPECT_NE(task.prompt.find("systemData (System Data / what Linux keeps)"), std::string::npos);
  EXPECT_TRUE(task.prompt.ends_with("\nReply as {\"answer\": \"...\", \"topic\": \"...\"}."));

  // A question of nothing but white space isn't refused. The separating space stays, so the facts
  // end in a blank.
  EXPECT_EQ(IntelligenceTask::ask(" \n\t ", {}).facts, "{} ");
  EXPECT_NE(IntelligenceTask::ask(" \n ", {}).prompt.find(R"({"question":""})"), std::string::npos);
  // 500 letters are cut to 400 without an error, unlike a reply that is too long.
  IntelligenceTask longOne = IntelligenceTask::ask(std::string(500, 'q'), {});
  EXPECT_EQ(longOne.facts, "{} " + std::string(400, 'q'));
}

TEST(IntelligenceTaskTest, ReviewTask) {
  FolderReviewFacts facts;
  facts.folder = "~/bench";
  facts.size = "40.0 GB";
  facts.today = "2026-02-01";
  IntelligenceTask task = IntelligenceTask::review(facts);
  EXPECT_EQ(task.kind, IntelligenceTask::Kind::review);
  EXPECT_EQ(task.system, kReviewSystemPrompt);
  EXPECT_EQ(task.schema, kReviewAnswerSchema);
  EXPECT_EQ(kReviewAnswerSchema.size(), 603u);
  // The prompt must quote this very text, as the search below checks, so that the assistant sees
  // the same facts the task keeps.
  EXPECT_EQ(task.facts, encodeFactsJSON(facts));
  EXPECT_TRUE(task.prompt.starts_with("This is one folder on the owner's computer and the biggest things in it."));
  EXPECT_NE(task.prompt.find("\"finderShows\" is the larger size Files reports for sparse disk images.\nFacts: " +
                             task.facts + "\nWhich entries could go?"),
            std::string::npos);
  EXPECT_TRUE(kReviewSystemPrompt.starts_with("You help the owner of a computer decide"));
}

TEST(AnswerDecodingTest, SentenceAnswers) {
  // Bold marks are stripped from the sentence, and the next case shows that chatter before the
  // object is skipped.
  EXPECT_EQ(decodeSentenceAnswer(R"({"sentence":"It is **npm**'s cache."})", codex, 600), "It is npm's cache.");
  EXPECT_EQ(decodeSentenceAnswer("Sure! {\"sentence\": \"Ready.\"}", codex, 600), "Ready.");
  const auto invalid = IntelligenceError::invalidResponse("Codex");
  // 601 letters are one over the limit of 600 passed in. The answer is refused, not shortened.
  EXPECT_EQ(errorOf([] { decodeSentenceAnswer(R"({"sentence":")" + std::string(601, 'a') + "\"}", codex, 600); }),
            invalid);
  // This is valid JSON, but a sentence that contains a brace is refused.
  EXPECT_EQ(errorOf([] { decodeSentenceAnswer(R"({"sentence":"a {b"})", codex, 600); }), invalid);
  EXPECT_EQ(errorOf([] { decodeSentenceAnswer(R"({"answer":"x"})", codex, 600); }), invalid);
  EXPECT_EQ(errorOf([] { decodeSentenceAnswer("no object", codex, 600); }), invalid);
}

TEST(AnswerDecodingTest, AskAnswersNeverFailOnTheTopic) {
  struct Case {
    std::string text;
    AskTopic topic;
  };
  // Topics match by exact spelling. Another case, an unknown word, a number or no topic at all
  // becomes other, because the answer is still worth showing; only a bad answer text throws.
  const Case cases[] = {
      {R"({"answer":"A","topic":"reclaim"})", AskTopic::reclaim},
      {R"({"answer":"A","topic":"Reclaim"})", AskTopic::other},
      {R"({"answer":"A","topic":"weather"})", AskTopic::other},
      {R"({"answer":"A","topic":3})", AskTopic::other},
      {R"({"answer":"A"})", AskTopic::other},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeAskAnswer(c.text, codex), (AskAnswer{"A", c.topic, codex})) << c.text;
  EXPECT_EQ(errorOf([] { decodeAskAnswer(R"({"answer":")" + std::string(901, 'a') + "\"}", codex); }),
            IntelligenceError::invalidResponse("Codex"));
  EXPECT_EQ(parseAskTopic("systemData"), AskTopic::systemData);
  EXPECT_EQ(allAskTopics().size(), 5u);
}

TEST(AnswerDecodingTest, ReviewAnswersDropBadEntriesOneByOne) {
  nlohmann::json suggestions = nlohmann::json::array();
  suggestions.push_back(
      {{"id", "e1"}, {"title", "Old runs"}, {"reason", "Made again."}, {"comesBack", "Run it."}, {"risk", "low"}});
  // The id has 11 characters, which is too long; the next entry fails on a title of 61 letters.
  suggestions.push_back({{"id", "e2-too-long"}, {"title", "x"}, {"reason", "y"}, {"risk", "low"}});
  suggestions.push_back({{"id", "e3"}, {"title", std::string(61, 't')}, {"reason", "y"}, {"risk", "low"}});
  // This entry and e5 survive with repairs: a comesBack that is missing or holds a brace becomes
  // empty, and the risks "high" and "LOW" both come out as medium.
  suggestions.push_back({{"id", "e4"}, {"title", "No way back"}, {"reason", "y"}, {"risk", "high"}});
  suggestions.push_back({{"id", "e5"}, {"title", "Case"}, {"reason", "y"}, {"comesBack", "{"}, {"risk", "LOW"}});
  // These bring the list to 25. The first 16 are the five above and m0 to m10, so m11 to m19 are
  // cut off before their content matters.
  for (int i = 0; i < 20; ++i)
    suggestions.push_back({{"id", "m" + std::to_string(i)}, {"title", "t"}, {"reason", "r"}, {"risk", "low"}});
  nlohmann::json keep = nlohmann::json::array();
  keep.push_back({{"id", "k1"}, {"reason", "A fixture."}});
  keep.push_back({{"id", "k2"}, {"reason", ""}});
  // This makes ten keep entries. The first six are k1, k2 and q0 to q3, and k2 falls out for its
  // empty reason.
  for (int i = 0; i < 8; ++i) keep.push_back({{"id", "q" + std::to_string(i)}, {"reason", "r"}});
  nlohmann::json object = {{"suggestions", suggestions}, {"keep", keep}};

  FolderReviewAnswer answer = decodeReviewAnswer(object.dump(), codex);
  ASSERT_EQ(answer.suggestions.size(), 14u);  // of the first 16: e2 and e3 dropped
  // 25 sent less 14 kept is 11. Losses from the keep list aren't part of this count.
  EXPECT_EQ(answer.droppedSuggestions, 11);   // those two and the 9 past the first 16
  EXPECT_EQ(answer.suggestions[0], (FolderReviewAnswer::Suggestion{"e1", "Old runs", "Made again.", "Run it.", "low"}));
  EXPECT_EQ(answer.suggestions[1], (FolderReviewAnswer::Suggestion{"e4", "No way back", "y", "", "medium"}));
  EXPECT_EQ(answer.suggestions[2], (FolderReviewAnswer::Suggestion{"e5", "Case", "y", "", "medium"}));
  ASSERT_EQ(answer.keep.size(), 5u);  // of the first 6: k2 dropped
  EXPECT_EQ(answer.keep[0], (FolderReviewAnswer::Keep{"k1", "A fixture."}));

  // An empty list of suggestions is a valid answer. A missing keep, or one that isn't a list,
  // counts as empty.
  EXPECT_EQ(decodeReviewAnswer(R"({"suggestions":[]})", codex), FolderReviewAnswer{});
  EXPECT_EQ(decodeReviewAnswer(R"({"suggestions":[],"keep":"none"})", codex), FolderReviewAnswer{});
  // suggestions must be present and be a list of objects. A bad field costs only its own entry,
  // but an entry that isn't an object, like the 1 here, fails the whole answer.
  for (const char* bad : {R"({"keep":[]})", R"({})", R"({"suggestions":[1]})", R"({"suggestions":"x"})"})
    EXPECT_EQ(errorOf([&] { decodeReviewAnswer(bad, codex); }), IntelligenceError::invalidResponse("Codex")) << bad;
}

}  // namespace
}  // namespace bm
