/*
 * Builds review data for tests directly in memory: suggestions made by the first helper are handed
 * to the second, which wraps them in a folder's result.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "assistant/qt/AIReviewModel.h"

namespace bm::test {

// The ull suffix keeps sizes in 64 bits; 40 of these would not fit in 32.
inline constexpr uint64_t kReviewGiB = 1024ull * 1024 * 1024;

// A verified suggestion of one path below `root`, 1 GiB unless told.
inline VerifiedSuggestion reviewSuggestion(const std::string& root, const std::string& id, const std::string& relative,
                                           std::optional<Refusal> blocked = std::nullopt, uint64_t bytes = kReviewGiB) {
  VerifiedSuggestion s;
  s.root = root;
  s.entryID = id;
  s.relativePath = relative;
  s.title = "Suggestion " + id;
  s.reason = "Old.";
  // Root must come without a trailing slash, since one is added here.
  s.paths = {root + "/" + relative};
  s.bytes = bytes;
  s.blocked = blocked;
  return s;
}

// A finished review of a 40 GiB folder.
inline AIFolderResult reviewResult(const std::string& root, std::vector<VerifiedSuggestion> suggestions,
                                   std::vector<KeptEntry> kept = {}) {
  AIFolderResult r;
  r.root = root;
  r.rootBytes = 40 * kReviewGiB;
  r.suggestions = std::move(suggestions);
  r.kept = std::move(kept);
  return r;
}

}  // namespace bm::test
