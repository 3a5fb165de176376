#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assistant/FolderReviewRecords.h"
#include "assistant/IntelligenceProvider.h"

namespace bm {

// The answer of an explain task.
struct Explanation {
  std::string sentence;
  IntelligenceProvider provider = IntelligenceProvider::claudeCode;
  bool operator==(const Explanation&) const = default;
};

// What an Ask question was about.
enum class AskTopic { systemData, reclaim, item, space, other };
std::string_view rawValue(AskTopic topic);
std::optional<AskTopic> parseAskTopic(std::string_view text);
std::span<const AskTopic> allAskTopics();

struct AskAnswer {
  std::string answer;
  AskTopic topic = AskTopic::other;
  IntelligenceProvider provider = IntelligenceProvider::claudeCode;
  bool leftOutPlaces = false;  // sentences naming a refused place, or one outside the home, were left out
  bool operator==(const AskAnswer&) const = default;
};

// Decoders of an answer text (as the task run gives it). Each throws
// IntelligenceError invalidResponse naming the provider when the essential
// field is missing or unusable.
std::string decodeSentenceAnswer(std::string_view text, IntelligenceProvider provider, size_t limit);
AskAnswer decodeAskAnswer(std::string_view text, IntelligenceProvider provider);
// Bad suggestions and keep entries are left out one by one.
FolderReviewAnswer decodeReviewAnswer(std::string_view text, IntelligenceProvider provider);

}  // namespace bm
