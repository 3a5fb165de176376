#include "assistant/FolderReviewVerification.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

#include "base/SaturatingAdd.h"
#include "cleanup/Target.h"
#include "fs/PathPolicy.h"

namespace bm {
namespace {

// Calls `visit` with each folder of the path from the top down, then with
// the path itself; stops as soon as `visit` says true.
template <typename Visit>
bool anyAncestorOrSelf(const std::string& path, Visit visit) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    if (visit(std::string_view(path).substr(0, slash))) return true;
  return visit(std::string_view(path));
}

struct ClaimedPaths {
  std::set<std::string, std::less<>> paths;

  bool covers(const std::string& path) const {
    return anyAncestorOrSelf(path, [&](std::string_view prefix) { return paths.contains(prefix); });
  }
};

bool mayBeSuggested(const std::string& path, const std::string& root, const ClaimedPaths& claimed) {
  return path != root && pathIsWithin(path, root) && !isProtectedPath(path, true) && !claimed.covers(path);
}

std::optional<VerifiedSuggestion> verifyOne(const FolderReviewAnswer::Suggestion& suggestion,
                                            const FolderReviewEntry& entry, const std::string& root, int64_t cutoff,
                                            ClaimedPaths& claimed) {
  std::vector<std::string> candidates;
  uint64_t bytes = 0;
  int64_t leftOutRecent = 0;
  const bool group = entry.kind == FolderReviewEntry::Kind::group;
  if (group) {
    for (const std::string& member : entry.members) {
      auto time = entry.memberTimes.find(member);
      if (time == entry.memberTimes.end() || time->second >= cutoff) continue;
      candidates.push_back(member);
      if (auto found = entry.memberBytes.find(member); found != entry.memberBytes.end())
        bytes = saturatingAdd(bytes, found->second);
    }
    leftOutRecent = static_cast<int64_t>(entry.members.size() - candidates.size());
  } else {
    if (entry.newest <= 0 || entry.newest >= cutoff) return std::nullopt;
    candidates = entry.members;
    bytes = entry.physicalBytes;
  }

  std::vector<std::string> paths;
  for (std::string& candidate : candidates)
    if (mayBeSuggested(candidate, root, claimed)) paths.push_back(std::move(candidate));
  if (paths.empty() || bytes == 0) return std::nullopt;
  if (group) {
    bytes = 0;
    for (const std::string& path : paths)
      if (auto found = entry.memberBytes.find(path); found != entry.memberBytes.end())
        bytes = saturatingAdd(bytes, found->second);
  }
  claimed.paths.insert(paths.begin(), paths.end());
  return VerifiedSuggestion{root,
                            entry.id,
                            entry.relativePath,
                            suggestion.title,
                            suggestion.reason,
                            suggestion.comesBack,
                            std::move(paths),
                            bytes,
                            leftOutRecent,
                            std::nullopt};
}

// Drops each suggestion whose every path lies within paths of one other
// suggestion (a file suggested before the folder that holds it).
void dropCoveredSuggestions(std::vector<VerifiedSuggestion>& suggestions) {
  std::unordered_map<std::string_view, size_t> owner;
  for (size_t i = 0; i < suggestions.size(); ++i)
    for (const std::string& path : suggestions[i].paths) owner.emplace(path, i);
  std::vector<bool> covered(suggestions.size(), false);
  for (size_t i = 0; i < suggestions.size(); ++i) {
    std::optional<std::set<size_t>> common;
    for (const std::string& path : suggestions[i].paths) {
      std::set<size_t> holders;
      anyAncestorOrSelf(path, [&](std::string_view prefix) {
        auto found = owner.find(prefix);
        if (found != owner.end() && suggestions[found->second].id() != suggestions[i].id())
          holders.insert(found->second);
        return false;
      });
      if (common) {
        std::erase_if(*common, [&](size_t other) { return !holders.contains(other); });
      } else {
        common = std::move(holders);
      }
      if (common->empty()) break;
    }
    covered[i] = common && !common->empty();
  }
  std::vector<VerifiedSuggestion> kept;
  for (size_t i = 0; i < suggestions.size(); ++i)
    if (!covered[i]) kept.push_back(std::move(suggestions[i]));
  suggestions = std::move(kept);
}

void sortLargestFirst(std::vector<VerifiedSuggestion>& suggestions) {
  std::stable_sort(suggestions.begin(), suggestions.end(),
                   [](const VerifiedSuggestion& a, const VerifiedSuggestion& b) { return a.bytes > b.bytes; });
}

}  // namespace

VerifiedAnswer verifyFolderReviewAnswer(const std::vector<FolderReviewAnswer::Suggestion>& suggestions,
                                        const std::vector<FolderReviewAnswer::Keep>& keep, const std::string& root,
                                        const std::vector<FolderReviewEntry>& entries, Date now) {
  std::unordered_map<std::string_view, const FolderReviewEntry*> byID;
  for (const FolderReviewEntry& entry : entries) byID.emplace(entry.id, &entry);
  const auto cutoff = static_cast<int64_t>(now.secondsSince1970 - static_cast<double>(kReviewQuietSeconds));

  VerifiedAnswer answer;
  ClaimedPaths claimed;
  for (const FolderReviewAnswer::Suggestion& suggestion : suggestions) {
    auto entry = byID.find(suggestion.id);
    if (entry == byID.end()) continue;
    if (auto verified = verifyOne(suggestion, *entry->second, root, cutoff, claimed))
      answer.suggestions.push_back(std::move(*verified));
  }
  dropCoveredSuggestions(answer.suggestions);
  for (const FolderReviewAnswer::Keep& item : keep) {
    auto entry = byID.find(item.id);
    if (entry == byID.end()) continue;
    answer.kept.push_back({entry->second->relativePath, item.reason, entry->second->physicalBytes});
  }
  sortLargestFirst(answer.suggestions);
  return answer;
}

std::vector<VerifiedSuggestion> applyVaultPlan(std::vector<VerifiedSuggestion> suggestions,
                                               const std::vector<VaultPlanItem>& planItems) {
  std::unordered_map<std::string_view, const VaultPlanItem*> byPath;
  for (const VaultPlanItem& item : planItems) byPath.emplace(item.requestedPath, &item);
  for (VerifiedSuggestion& suggestion : suggestions) {
    bool missing = false;
    std::vector<const VaultPlanItem*> allowed;
    std::optional<VaultDenyReason> firstRefusal;
    for (const std::string& path : suggestion.paths) {
      auto found = byPath.find(path);
      if (found == byPath.end()) {
        missing = true;
        continue;
      }
      if (found->second->denied) {
        if (!firstRefusal) firstRefusal = found->second->denied;
      } else {
        allowed.push_back(found->second);
      }
    }
    if (missing || allowed.empty()) {
      suggestion.blocked = firstRefusal.value_or(VaultDenyReason::unreadable);
      continue;
    }
    suggestion.paths.clear();
    suggestion.bytes = 0;
    for (const VaultPlanItem* item : allowed) {
      suggestion.paths.push_back(item->requestedPath);
      suggestion.bytes = saturatingAdd(suggestion.bytes, item->physicalBytes);
    }
  }
  std::stable_sort(suggestions.begin(), suggestions.end(),
                   [](const VerifiedSuggestion& a, const VerifiedSuggestion& b) {
                     if (a.isMovable() != b.isMovable()) return a.isMovable();
                     return a.bytes > b.bytes;
                   });
  return suggestions;
}

}  // namespace bm
