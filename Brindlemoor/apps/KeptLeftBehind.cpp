/*
 * Reads the list of kept app IDs from a JSON preference into a set, so duplicates collapse.
 */
#include "apps/KeptLeftBehind.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/PreferenceStore.h"

namespace bm {

std::set<std::string> readKeptLeftBehind(const PreferenceStore& preferences) {
  std::set<std::string> kept;
  const std::optional<std::string> stored = preferences.jsonValue(kKeptLeftBehindKey);
  if (!stored) return kept;
  // With exceptions off, malformed text gives a discarded value, which is not an array. A single
  // element that is not a string voids the whole list.
  const nlohmann::json parsed = nlohmann::json::parse(*stored, nullptr, false);
  if (!parsed.is_array() ||
      !std::all_of(parsed.begin(), parsed.end(), [](const auto& each) { return each.is_string(); }))
    return kept;
  for (const auto& each : parsed) kept.insert(each.template get<std::string>());
  return kept;
}

}  // namespace bm
