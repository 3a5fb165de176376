/*
 * Gets usable text out of what an assistant's program prints. claudeCodeAnswer unwraps the
 * program's report into an answer text, answerObject finds the JSON object in such a text, and
 * plainSentence cleans one member of it for display. Parsing goes through parseProgramJson, which
 * reports bad input as nothing; the callers turn that into an IntelligenceError carrying the
 * provider's display name.
 */
#include "assistant/AnswerReading.h"

#include "assistant/AssistantText.h"
#include "assistant/IntelligenceError.h"
#include "assistant/JsonText.h"
#include "platform/BoundedJson.h"

namespace bm {
namespace {

// The search resumes where the cut was made, so "****" disappears in two steps while "***" leaves
// one star.
std::string removingAll(std::string text, std::string_view marker) {
  size_t at = 0;
  while ((at = text.find(marker, at)) != std::string::npos) text.erase(at, marker.size());
  return text;
}

}  // namespace

std::optional<nlohmann::json> parseProgramJson(std::string_view text) {
  return parseBoundedJson(text);
}

std::string claudeCodeAnswer(std::string_view output, IntelligenceProvider provider) {
  const std::string name(displayName(provider));
  auto parsed = parseProgramJson(output);
  if (!parsed) throw IntelligenceError::invalidResponse(name);
  const nlohmann::json* report = nullptr;
  if (parsed->is_object()) {
    report = &*parsed;
  } else if (parsed->is_array()) {
    // Checked for the whole array first, because the search below looks up a key in each element
    // it visits. One stray string rejects the report even if a result is present.
    for (const auto& element : *parsed)
      if (!element.is_object()) throw IntelligenceError::invalidResponse(name);
    for (auto it = parsed->rbegin(); it != parsed->rend(); ++it) {
      auto type = it->find("type");
      if (type != it->end() && type->is_string() && *type == "result") {
        report = &*it;
        break;
      }
    }
  }
  if (report == nullptr) throw IntelligenceError::invalidResponse(name);

  auto result = report->find("result");
  auto isError = report->find("is_error");
  // Tested before any answer is taken, so that the "result" of a failed report becomes the error's
  // detail and is not mistaken for an answer.
  if (isError != report->end() && isError->is_boolean() && isError->get<bool>()) {
    std::string detail = result != report->end() && result->is_string() ? errorDetail(result->get<std::string>()) : "";
    throw IntelligenceError::providerFailed(detail.empty() ? name + " reported an error." : name + ": " + detail);
  }
  // A structured answer that is not an object or array is passed over: every
  // answer schema describes an object.
  auto structured = report->find("structured_output");
  if (structured != report->end() && (structured->is_object() || structured->is_array()))
    return compactJson(*structured);
  // An empty result counts as no answer and falls through to the throw.
  if (result != report->end() && result->is_string() && !result->get_ref<const std::string&>().empty())
    return result->get<std::string>();
  throw IntelligenceError::invalidResponse(name);
}

std::string errorDetail(std::string_view text) {
  std::vector<std::string> lines;
  for (const std::string& line : nonEmptyLines(utf8WithReplacement(text))) {
    // A line may hold nothing visible once shownText and trimming are done, so emptiness is tested
    // again here.
    std::string shown(trimmedOfSpaces(shownText(line)));
    if (!shown.empty()) lines.push_back(std::move(shown));
  }
  if (lines.empty()) return {};
  const std::string* chosen = &lines.back();
  // Walks backwards so the latest match wins. It matches substrings, so a line saying "login"
  // counts as well.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (containsIgnoringCase(*it, "error") || containsIgnoringCase(*it, "log")) {
      chosen = &*it;
      break;
    }
  }
  return firstCharacters(*chosen, 200);
}

nlohmann::json answerObject(std::string_view text, IntelligenceProvider provider) {
  if (auto whole = parseProgramJson(text); whole && whole->is_object()) return *whole;
  const size_t open = text.find('{');
  // Spans from the first "{" to the last "}": `Here: {"a":1} done` yields `{"a":1}`. Two separate
  // objects give a span that does not parse, and so the error.
  const size_t close = text.rfind('}');
  if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
    if (auto inner = parseProgramJson(text.substr(open, close - open + 1)); inner && inner->is_object()) return *inner;
  }
  throw IntelligenceError::invalidResponse(std::string(displayName(provider)));
}

std::string plainSentence(const nlohmann::json* value, size_t limit, IntelligenceProvider provider) {
  auto invalid = [&] { return IntelligenceError::invalidResponse(std::string(displayName(provider))); };
  if (value == nullptr || !value->is_string()) throw invalid();
  std::string text = value->get<std::string>();
  // Stars and underscores go only in pairs, so the single underscore in a name like my_file
  // survives; backticks and hash signs all go.
  for (std::string_view marker : {"**", "__", "`", "#"}) text = removingAll(std::move(text), marker);
  const std::string shown = shownText(text);
  std::string sentence;
  for (std::string_view piece : whitespaceSeparated(shown)) {
    if (!sentence.empty()) sentence += ' ';
    sentence += piece;
  }
  // The limit applies after cleaning, so removed markup and extra white space do not count. A
  // sentence that is too long is refused, not cut.
  if (sentence.empty() || sentence.find_first_of("{}") != std::string::npos || characterCount(sentence) > limit)
    throw invalid();
  return sentence;
}

}  // namespace bm
