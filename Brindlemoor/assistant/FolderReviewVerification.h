#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assistant/FolderReviewEntries.h"
#include "assistant/FolderReviewRecords.h"
#include "platform/Date.h"
#include "vault/Refusal.h"
#include "vault/VaultPlanItem.h"

namespace bm {

class PathPolicy;

// A suggestion of the assistant checked against what was measured: only
// paths of the named entry, inside the folder, not protected, unchanged for
// seven days and claimed by no other suggestion.
struct VerifiedSuggestion {
  std::string root;  // the reviewed folder as measured
  std::string entryID;
  std::string relativePath;
  std::string title;
  std::string reason;
  std::string comesBack;
  std::vector<std::string> paths;  // what would move; never empty
  uint64_t bytes = 0;
  int64_t leftOutRecent = 0;  // a group's members left out as recent or undated
  std::optional<Refusal> blocked;

  // root + "#" + entryID: what the selection holds.
  std::string id() const { return root + "#" + entryID; }
  bool isMovable() const { return !blocked.has_value(); }
  bool operator==(const VerifiedSuggestion&) const = default;
};

// An entry the assistant advises to keep.
struct KeptEntry {
  std::string relativePath;
  std::string reason;
  uint64_t bytes = 0;
  bool operator==(const KeptEntry&) const = default;
};

struct VerifiedAnswer {
  std::vector<VerifiedSuggestion> suggestions;  // largest first
  std::vector<KeptEntry> kept;                  // in the answer's order
  int64_t leftOut = 0;                          // the assistant's suggestions that did not pass
  bool operator==(const VerifiedAnswer&) const = default;
};

// Seven days: anything that changed more recently is never suggested.
inline constexpr int64_t kReviewQuietSeconds = 604'800;

// Checks the answer's suggestions and keep items against the entries of the
// review; nothing `paths` protects is suggested. Every surviving suggestion
// leaves unblocked.
VerifiedAnswer verifyFolderReviewAnswer(const std::vector<FolderReviewAnswer::Suggestion>& suggestions,
                                        const std::vector<FolderReviewAnswer::Keep>& keep, const std::string& root,
                                        const std::vector<FolderReviewEntry>& entries, const PathPolicy& paths,
                                        Date now);

// Narrows each suggestion to the paths the vault allows (bytes as the vault
// measured them), or blocks it with the first refusal (`unreadable` when a
// path has no plan item); movable suggestions first, each part largest first.
std::vector<VerifiedSuggestion> applyVaultPlan(std::vector<VerifiedSuggestion> suggestions,
                                               const std::vector<VaultPlanItem>& planItems);

}  // namespace bm
