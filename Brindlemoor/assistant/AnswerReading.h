#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "assistant/IntelligenceProvider.h"

namespace bm {

// JSON from an assistant's program, or nothing when it is not JSON or nests
// deeper than any answer does (so a hostile output cannot exhaust the stack).
std::optional<nlohmann::json> parseProgramJson(std::string_view text);

// The answer text in Claude Code's JSON report (one object, or the last
// element of type "result" of an array): its "structured_output" written
// back as compact JSON, else its "result". Throws IntelligenceError
// providerFailed when the report says it failed, invalidResponse otherwise.
std::string claudeCodeAnswer(std::string_view output, IntelligenceProvider provider);

// The one line of an error output worth showing: the last that mentions
// "error" or "log", else the last; at most 200 characters; shown text.
std::string errorDetail(std::string_view text);

// The JSON object an answer holds, also when prose or a code fence wraps it.
// Throws IntelligenceError invalidResponse.
nlohmann::json answerObject(std::string_view text, IntelligenceProvider provider);

// One answer member as a plain sentence: mark-up removed, white space
// collapsed, controls and bidi formatting removed; throws invalidResponse
// when it is absent, not a string, empty, longer than `limit` characters or
// holds a brace.
std::string plainSentence(const nlohmann::json* value, size_t limit, IntelligenceProvider provider);

}  // namespace bm
