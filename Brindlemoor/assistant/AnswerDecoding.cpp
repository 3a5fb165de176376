/*
 * Turns an assistant's answer text into typed answers. Each decoder has answerObject find the JSON
 * object in the text, then runs its members through plainSentence, which cleans a string or
 * throws. For a field the answer cannot do without, that exception goes on to the caller. Optional
 * fields and list entries pass through cleaned instead, which turns the exception into an empty
 * optional, so one bad entry does not cost the whole answer.
 */
#include "assistant/AnswerDecoding.h"

#include <array>
#include <nlohmann/json.hpp>

#include "assistant/AnswerReading.h"
#include "assistant/AssistantText.h"
#include "assistant/IntelligenceError.h"

namespace bm {
namespace {

using nlohmann::json;

// parseAskTopic searches this list and allAskTopics hands out a span over it, so a topic added to
// the enum must be added here too, or its name will not parse.
constexpr std::array<AskTopic, 5> kTopics = {AskTopic::systemData, AskTopic::reclaim, AskTopic::item, AskTopic::space,
                                             AskTopic::other};
constexpr size_t kAskAnswerLimit = 900;
constexpr size_t kSuggestionsLooked = 16;
constexpr size_t kKeepLooked = 6;
constexpr size_t kIdLimit = 8;
constexpr size_t kTitleLimit = 60;
constexpr size_t kReasonLimit = 220;
constexpr size_t kComesBackLimit = 160;
constexpr size_t kKeepReasonLimit = 160;

// The pointer leads into `object` and is good only while that object lives unchanged. An absent
// key gives null, which isListOfObjects and plainSentence both accept.
const json* member(const json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// An empty array passes, so a review without suggestions is still valid; a single element that is
// not an object rejects the whole list.
bool isListOfObjects(const json* value) {
  if (value == nullptr || !value->is_array()) return false;
  for (const auto& element : *value)
    if (!element.is_object()) return false;
  return true;
}

std::optional<std::string> cleaned(const json& object, const char* key, size_t limit, IntelligenceProvider provider) {
  try {
    return plainSentence(member(object, key), limit, provider);
  } catch (const IntelligenceError&) {
    return std::nullopt;
  }
}

// An id is taken as written, but only when it is short.
std::optional<std::string> shortId(const json& object) {
  const json* id = member(object, "id");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  const auto& text = id->get_ref<const std::string&>();
  if (characterCount(text) > kIdLimit) return std::nullopt;
  return text;
}

std::optional<FolderReviewAnswer::Suggestion> decodeReviewSuggestion(const json& object,
                                                                     IntelligenceProvider provider) {
  FolderReviewAnswer::Suggestion suggestion;
  auto id = shortId(object);
  auto title = cleaned(object, "title", kTitleLimit, provider);
  auto reason = cleaned(object, "reason", kReasonLimit, provider);
  if (!id || !title || !reason) return std::nullopt;
  suggestion.id = std::move(*id);
  suggestion.title = std::move(*title);
  suggestion.reason = std::move(*reason);
  // The one text field a suggestion can do without: when missing or too long it becomes empty and
  // the suggestion stays.
  suggestion.comesBack = cleaned(object, "comesBack", kComesBackLimit, provider).value_or("");
  const json* risk = member(object, "risk");
  // Only the exact string "low" gives low. A missing risk, "Low" or "high" all become medium.
  suggestion.risk = risk != nullptr && risk->is_string() && *risk == "low" ? "low" : "medium";
  return suggestion;
}

}  // namespace

std::string_view rawValue(AskTopic topic) {
  switch (topic) {
    case AskTopic::systemData:
      return "systemData";
    case AskTopic::reclaim:
      return "reclaim";
    case AskTopic::item:
      return "item";
    case AskTopic::space:
      return "space";
    case AskTopic::other:
      return "other";
  }
  return "other";
}

std::optional<AskTopic> parseAskTopic(std::string_view text) {
  for (AskTopic topic : kTopics)
    if (rawValue(topic) == text) return topic;
  return std::nullopt;
}

std::span<const AskTopic> allAskTopics() {
  return kTopics;
}

std::string decodeSentenceAnswer(std::string_view text, IntelligenceProvider provider, size_t limit) {
  json object = answerObject(text, provider);
  return plainSentence(member(object, "sentence"), limit, provider);
}

AskAnswer decodeAskAnswer(std::string_view text, IntelligenceProvider provider) {
  json object = answerObject(text, provider);
  AskAnswer answer;
  answer.answer = plainSentence(member(object, "answer"), kAskAnswerLimit, provider);
  const json* topic = member(object, "topic");
  // An absent or unknown topic is no error; the answer then keeps the topic `other`.
  if (topic != nullptr && topic->is_string())
    answer.topic = parseAskTopic(topic->get_ref<const std::string&>()).value_or(AskTopic::other);
  answer.provider = provider;
  return answer;
}

FolderReviewAnswer decodeReviewAnswer(std::string_view text, IntelligenceProvider provider) {
  json object = answerObject(text, provider);
  const json* suggestions = member(object, "suggestions");
  if (object.empty() || !isListOfObjects(suggestions))
    throw IntelligenceError::invalidResponse(std::string(displayName(provider)));
  FolderReviewAnswer answer;
  for (size_t i = 0; i < suggestions->size() && i < kSuggestionsLooked; ++i)
    if (auto suggestion = decodeReviewSuggestion((*suggestions)[i], provider))
      answer.suggestions.push_back(std::move(*suggestion));
  // Entries beyond the first 16 count as dropped along with the unusable ones: of 20 suggestions
  // with 2 bad among the first 16, 14 are kept and 6 reported dropped.
  answer.droppedSuggestions = static_cast<int64_t>(suggestions->size() - answer.suggestions.size());
  const json* keep = member(object, "keep");
  // The keep list is optional. If it is missing or holds anything but objects it stays empty, and
  // its losses are not counted anywhere.
  if (isListOfObjects(keep)) {
    for (size_t i = 0; i < keep->size() && i < kKeepLooked; ++i) {
      const json& entry = (*keep)[i];
      auto id = shortId(entry);
      auto reason = cleaned(entry, "reason", kKeepReasonLimit, provider);
      if (id && reason) answer.keep.push_back({std::move(*id), std::move(*reason)});
    }
  }
  return answer;
}

}  // namespace bm
