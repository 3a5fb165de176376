#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bm {

struct FolderReviewFacts;
namespace IntelligenceFacts {
struct Ask;
}

// One request to an assistant.
struct IntelligenceTask {
  // Selects the time limit of a run; no `narrate` task is ever built.
  enum class Kind { explain, ask, narrate, test, review };

  Kind kind = Kind::explain;
  std::string system;  // the system prompt
  std::string prompt;  // the user prompt, which carries the facts JSON
  std::string schema;  // the JSON Schema text the answer object must satisfy
  std::string facts;   // what the answer guard reads measured figures from

  bool operator==(const IntelligenceTask&) const = default;

  // The explain task over an Explain facts text (encodeExplainFactsJSON).
  static IntelligenceTask explain(const std::string& factsText);
  static IntelligenceTask ask(const std::string& question, const IntelligenceFacts::Ask& facts);
  static IntelligenceTask review(const FolderReviewFacts& facts);
  static IntelligenceTask connectionTest();
};

// "explain", "ask", ...: the case names.
std::string_view rawValue(IntelligenceTask::Kind kind);

// How long a run of this kind may take: explain 60 s, ask 120 s, narrate
// 90 s, test 60 s, review 150 s.
std::chrono::milliseconds taskTimeLimit(IntelligenceTask::Kind kind);

// The two system prompts and the three answer schemas, word for word.
extern const std::string_view kExplainSystemPrompt;
extern const std::string_view kReviewSystemPrompt;
extern const std::string_view kSentenceAnswerSchema;
extern const std::string_view kReviewAnswerSchema;
// Built from the Ask topics on each call.
std::string askAnswerSchema();

}  // namespace bm

template <>
struct std::hash<bm::IntelligenceTask> {
  size_t operator()(const bm::IntelligenceTask& task) const noexcept;
};
