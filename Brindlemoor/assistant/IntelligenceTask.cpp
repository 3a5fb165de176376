/*
 * Builds each request to an assistant as a finished value: a system prompt, a user prompt with any
 * facts written into it, the JSON Schema for the reply, and the facts text once more on its own.
 * The builders encode the facts and hand the pieces to makeTask; nothing here runs an assistant.
 * Each user prompt ends by showing the shape of the reply, so that example and the schema must be
 * changed together. The raw names and time limits depend on a task's kind alone, while the hash
 * covers the whole task.
 */
#include "assistant/IntelligenceTask.h"

#include "assistant/AnswerDecoding.h"
#include "assistant/AssistantText.h"
#include "assistant/FolderReviewRecords.h"
#include "assistant/IntelligenceFacts.h"

namespace bm {
namespace {

using namespace std::chrono_literals;

constexpr size_t kQuestionLimit = 400;

// The prompts name the computer the way every screen does.
const std::string& explainSystemPrompt() {
  // Built on the first call and kept until the program ends. The explain, ask and connection test
  // tasks all copy this one text.
  static const std::string prompt =
      "You explain disk usage on a computer in one or two plain sentences. You never decide whether something is safe "
      "to delete; the verdict given is "
      "authoritative. Answer only from the facts given. Do not run commands, read files or browse \u2014 you have no "
      "tools and need none. Use only the figures that appear in the facts, written exactly as given; never add, "
      "subtract or estimate sizes. Plain text, no markdown. Reply with one JSON object and nothing else.";
  return prompt;
}

// Entries are named by id alone, which is why the review schema requires an id in both of its
// lists and the facts must give each entry one.
const std::string& reviewSystemPrompt() {
  static const std::string prompt =
      "You help the owner of a computer decide what they could remove from one big folder, judging only from names, "
      "sizes, file counts and dates "
      "\u2014 you never see what is inside a file. You suggest; the app checks every path and the person decides. "
      "Answer only from the entries given, and name them only by their id. Suggest an entry only when its name and "
      "dates make it clearly something that is made again or no longer needed: build output, caches, test or "
      "benchmark artefacts, scratch copies, old logs, downloaded installers, superseded duplicates. Never suggest "
      "source code, documents, configuration, databases, keys or anything you can't place; when unsure, leave it "
      "out. Put entries that look disposable but are needed \u2014 fixtures, base images others are copied from "
      "\u2014 under keep. Write each reason in one plain sentence of at most 160 characters, using dates and counts "
      "from the entries but no sizes. Plain text, no markdown. Reply with one JSON object and nothing else.";
  return prompt;
}

// The parameters come in another order than the struct's fields: the prompt is last here but third
// there. The fields are filled by position and most are strings, so a swapped pair would still
// compile.
IntelligenceTask makeTask(IntelligenceTask::Kind kind, const std::string& system, std::string_view schema,
                          std::string facts, std::string prompt) {
  return IntelligenceTask{kind, system, std::move(prompt), std::string(schema), std::move(facts)};
}

// White space and line breaks trimmed from both ends.
std::string trimmedQuestion(const std::string& question) {
  const std::string text = utf8WithReplacement(question);
  auto pieces = whitespaceSeparated(text);
  // An empty question, or one of nothing but white space, has no pieces; front() and back() would
  // be undefined on it.
  if (pieces.empty()) return {};
  // Copies everything from the start of the first piece to the end of the last, so spacing inside
  // the question stays: "  why  so big? " becomes "why  so big?". This needs the pieces to point
  // into `text`, which must outlive them.
  const char* begin = pieces.front().data();
  const char* end = pieces.back().data() + pieces.back().size();
  return std::string(begin, end);
}

}  // namespace

// These two views look into the strings held by the functions above and are set during static
// initialization. Code that runs that early in another source file could still find them empty, so
// the builders here call the functions instead.
const std::string_view kExplainSystemPrompt = explainSystemPrompt();
const std::string_view kReviewSystemPrompt = reviewSystemPrompt();
const std::string_view kSentenceAnswerSchema =
    R"({"type":"object","properties":{"sentence":{"type":"string"}},"required":["sentence"],"additionalProperties":false})";
// The limits hold a reply to 16 suggestions and 6 kept entries, and risk to the two words the
// review prompt explains.
const std::string_view kReviewAnswerSchema =
    R"({"type":"object","properties":{"suggestions":{"type":"array","maxItems":16,"items":{"type":"object","properties":{"id":{"type":"string"},"title":{"type":"string"},"reason":{"type":"string"},"comesBack":{"type":"string"},"risk":{"type":"string","enum":["low","medium"]}},"required":["id","title","reason","comesBack","risk"],"additionalProperties":false}},"keep":{"type":"array","maxItems":6,"items":{"type":"object","properties":{"id":{"type":"string"},"reason":{"type":"string"}},"required":["id","reason"],"additionalProperties":false}}},"required":["suggestions","keep"],"additionalProperties":false})";

// The topics come from allAskTopics, so a new one enters the schema by itself. The sentence in ask
// that describes the topics is written by hand and has to be extended too.
std::string askAnswerSchema() {
  std::string schema = R"({"type":"object","properties":{"answer":{"type":"string"},"topic":{"type":"string","enum":[)";
  bool first = true;
  for (AskTopic topic : allAskTopics()) {
    // The comma goes before each topic but the first, as JSON allows none after the last: two
    // topics a and b give "a","b". Raw values are not escaped, so they must hold no quote or
    // backslash.
    if (!first) schema += ',';
    first = false;
    schema += '"';
    schema += rawValue(topic);
    schema += '"';
  }
  schema += R"(]}},"required":["answer","topic"],"additionalProperties":false})";
  return schema;
}

std::string_view rawValue(IntelligenceTask::Kind kind) {
  using Kind = IntelligenceTask::Kind;
  switch (kind) {
    case Kind::explain:
      return "explain";
    case Kind::ask:
      return "ask";
    case Kind::narrate:
      return "narrate";
    case Kind::test:
      return "test";
    case Kind::review:
      return "review";
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers can warn
  // when a new kind is left out.
  return "explain";
}

// The seconds convert to milliseconds without loss: 150s is returned as 150000 ms.
std::chrono::milliseconds taskTimeLimit(IntelligenceTask::Kind kind) {
  using Kind = IntelligenceTask::Kind;
  switch (kind) {
    case Kind::explain:
      return 60s;
    case Kind::ask:
      return 120s;
    case Kind::narrate:
      return 90s;
    case Kind::test:
      return 60s;
    case Kind::review:
      return 150s;
  }
  return 60s;
}

IntelligenceTask IntelligenceTask::explain(const std::string& factsText) {
  return makeTask(Kind::explain, explainSystemPrompt(), kSentenceAnswerSchema, factsText,
                  std::string("In one or two sentences, say what this item on a computer is and why it takes the space "
                              "it does. If a verdict is given, stay consistent with it.\nFacts: ") +
                      factsText + "\nReply as {\"sentence\": \"...\"}.");
}

IntelligenceTask IntelligenceTask::connectionTest() {
  // Uses the explain prompt and schema, so the test asks for a reply of the same form as a real
  // explanation. The facts "{}" hold no figures.
  return makeTask(Kind::test, explainSystemPrompt(), kSentenceAnswerSchema, "{}",
                  std::string("This is a connection test from a Linux") + " app. Reply as {\"sentence\": \"Ready.\"}");
}

IntelligenceTask IntelligenceTask::ask(const std::string& question, const IntelligenceFacts::Ask& facts) {
  // Trimmed before it is cut, so leading blanks don't use up the limit.
  const std::string q = firstCharacters(trimmedQuestion(question), kQuestionLimit);
  const std::string f = encodeAskFactsJSON(facts);
  // The question is added to the facts the answer guard reads, so a size the person wrote, such as
  // "50 GB", counts as a known figure when the answer repeats it. In the prompt the question
  // stands apart from the measured facts, as a JSON value.
  return makeTask(
      Kind::ask, explainSystemPrompt(), askAnswerSchema(), f + " " + q,
      std::string("The person asks about their computer's disk: ") + encodeStringMapJSON({{"question", q}}) +
          "\nAnswer in at most three plain sentences from these measured facts: " + f +
          "\nIf the facts don't cover the question, say what Brindlemoor would need to look at instead of guessing. "
          "Never say something is safe to remove unless a verdict in the facts says so." +
          "\nPick the topic that fits: systemData (System Data / what Linux keeps), reclaim (what can be freed), item "
          "(one file or folder), space (where space went overall), other." +
          "\nReply as {\"answer\": \"...\", \"topic\": \"...\"}.");
}

IntelligenceTask IntelligenceTask::review(const FolderReviewFacts& facts) {
  // Encoded once and used twice, so the guard reads exactly the figures the assistant was shown.
  const std::string f = encodeFactsJSON(facts);
  return makeTask(
      Kind::review, reviewSystemPrompt(), kReviewAnswerSchema, f,
      "This is one folder on the owner's computer and the biggest things in it. Paths are relative to the folder; a "
      "path ending in \"*.ext\" is a group of "
      "that many files of one kind, with a few of their names under \"examples\". \"finderShows\" is the larger "
      "size Files reports for sparse disk images.\nFacts: " +
          f +
          "\nWhich entries could go? For each: its id, a short title of at most six words (like \"One benchmark run's "
          "disk images\"), why it is safe in one sentence, and how it comes back if it is needed again (like \"Running "
          "the benchmark again makes them again\"). Risk is low when it is made again on its own, medium when someone "
          "would have to re-run or re-download something." +
          "\nReply as {\"suggestions\": [{\"id\": \"...\", \"title\": \"...\", \"reason\": \"...\", \"comesBack\": "
          "\"...\", \"risk\": \"low\"}], \"keep\": [{\"id\": \"...\", \"reason\": \"...\"}]}.");
}

}  // namespace bm

// Mixes in the same five fields that operator== compares, so equal tasks hash alike. The shifts
// make the result depend on the order of the parts. A field that equality ignores must not be
// added here.
size_t std::hash<bm::IntelligenceTask>::operator()(const bm::IntelligenceTask& task) const noexcept {
  size_t seed = static_cast<size_t>(task.kind);
  for (const std::string* part : {&task.system, &task.prompt, &task.schema, &task.facts})
    seed ^= std::hash<std::string>{}(*part) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
  return seed;
}
