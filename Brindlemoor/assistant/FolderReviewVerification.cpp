/*
 * Checks the assistant's suggestions against the measured entries and later narrows them by the
 * vault's plan. verifyFolderReviewAnswer matches ids to entries, and verifyOne filters an entry's
 * members by age, location and protection. ClaimedPaths carries the paths already taken from one
 * suggestion to the next, so the earlier one wins. dropCoveredSuggestions then handles the reverse
 * order, a folder suggested after something inside it. applyVaultPlan is a separate step that
 * needs a plan made for these same paths. The lookup tables hold views and pointers into entries,
 * suggestions or plan items, which must stay in place meanwhile.
 */
#include "assistant/FolderReviewVerification.h"

#include <algorithm>
#include <memory_resource>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "assistant/PathAncestors.h"
#include "base/SaturatingAdd.h"
#include "cleanup/Target.h"
#include "fs/PathPolicy.h"

namespace bm {
namespace {

// The path up to its last slash: the path's folders above it are this one's
// folders and this one. None when no folder lies above the path.
std::optional<std::string_view> enclosingPrefix(std::string_view path) {
  // "/a/b.txt" gives "/a", while "/a" gives none because its only slash is the first character.
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  return path.substr(0, slash);
}

// Claimed paths, as views into the entries' members (which outlive the
// verification), filed by the folder they lie in. A folder's names are
// hashed only when a path in that folder is asked about, and members of one
// folder come in runs, so the answer for the folders above a path is kept
// for the next path in the same folder.
class ClaimedPaths {
 public:
  // A path is covered when it was claimed itself or lies at whatever depth inside a claimed
  // folder. The second part depends only on the enclosing folder, so it is worked out once for a
  // run of paths in that folder.
  bool covers(std::string_view path) {
    const std::string_view folder = folderKey(path);
    if (folder != lastFolder_) {
      lastFolder_ = folder;
      lastFolderCovered_ =
          !folder.empty() && anyAncestorOrSelf(folder, [&](std::string_view prefix) { return contains(prefix); });
      auto found = folders_.find(folder);
      lastFolderClaims_ = found == folders_.end() ? nullptr : &found->second;
    }
    return lastFolderCovered_ || (lastFolderClaims_ && lastFolderClaims_->contains(path));
  }

  void claim(const std::vector<const std::string*>& paths) {
    Claims* claims = nullptr;
    std::string_view folder;
    for (const std::string* path : paths) {
      const std::string_view key = folderKey(*path);
      // One map lookup serves a run of paths in the same folder. The pointer stays good while the
      // map grows, because unordered_map does not move its elements on a rehash.
      if (!claims || key != folder) {
        folder = key;
        claims = &folders_[folder];
      }
      claims->pending.push_back(*path);
    }
    // The kept answer may be out of date now: the folder may have been claimed, or have got its
    // first claims. An empty optional differs from every folder key, the empty key included, so
    // the next covers() looks again.
    lastFolder_ = std::nullopt;
  }

 private:
  struct Claims {
    std::vector<std::string_view> pending;
    std::unordered_set<std::string_view> names;

    // Moves the waiting paths into the hash set at the first question after a claim, so claiming
    // itself stays a plain append.
    bool contains(std::string_view path) {
      if (!pending.empty()) {
        names.insert(pending.begin(), pending.end());
        pending.clear();
      }
      return names.contains(path);
    }
  };

  // The folder a path lies in; empty for a path with no folder above it.
  static std::string_view folderKey(std::string_view path) {
    return enclosingPrefix(path).value_or(std::string_view());
  }

  bool contains(std::string_view path) {
    auto found = folders_.find(folderKey(path));
    return found != folders_.end() && found->second.contains(path);
  }

  std::unordered_map<std::string_view, Claims> folders_;
  std::optional<std::string_view> lastFolder_;
  bool lastFolderCovered_ = false;
  Claims* lastFolderClaims_ = nullptr;
};

// The reviewed folder itself cannot be suggested, only what lies inside it. The claim test comes
// last, so it is asked only about paths that passed the others.
bool mayBeSuggested(const std::string& path, const std::string& root, const PathPolicy& paths, ClaimedPaths& claimed) {
  return path != root && pathIsWithin(path, root) && !paths.isProtectedPath(path, true) && !claimed.covers(path);
}

// Pointers into the entry's two maps, null where a member has no record there, which is not the
// same as a recorded zero.
struct MemberFacts {
  const int64_t* newest = nullptr;
  const uint64_t* bytes = nullptr;
};

// Each member's time and size, by one ordered walk over the two maps rather
// than a lookup per member in each.
std::vector<MemberFacts> memberFacts(const FolderReviewEntry& entry) {
  const std::vector<std::string>& members = entry.members;
  // Sorts positions rather than members, so that facts[i] still belongs to members[i]. For the
  // members b, a the order becomes 1, 0.
  std::vector<size_t> order(members.size());
  std::iota(order.begin(), order.end(), size_t{0});
  if (!std::is_sorted(members.begin(), members.end()))
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return members[a] < members[b]; });
  std::vector<MemberFacts> facts(members.size());
  // The maps run in the same string order as the sorted positions, so both iterators only ever
  // move forward. They stay on a match, so a repeated member finds it again.
  auto time = entry.memberTimes.begin();
  auto size = entry.memberBytes.begin();
  for (size_t index : order) {
    const std::string& member = members[index];
    while (time != entry.memberTimes.end() && time->first < member) ++time;
    if (time != entry.memberTimes.end() && time->first == member) facts[index].newest = &time->second;
    while (size != entry.memberBytes.end() && size->first < member) ++size;
    if (size != entry.memberBytes.end() && size->first == member) facts[index].bytes = &size->second;
  }
  return facts;
}

std::optional<VerifiedSuggestion> verifyOne(const FolderReviewAnswer::Suggestion& suggestion,
                                            const FolderReviewEntry& entry, const std::string& root, int64_t cutoff,
                                            const PathPolicy& policy, ClaimedPaths& claimed) {
  std::vector<const std::string*> candidates;
  std::vector<uint64_t> candidateBytes;  // groups only
  uint64_t bytes = 0;
  int64_t leftOutRecent = 0;
  const bool group = entry.kind == FolderReviewEntry::Kind::group;
  if (group) {
    const std::vector<MemberFacts> facts = memberFacts(entry);
    for (size_t i = 0; i < entry.members.size(); ++i) {
      // A member without a recorded time is treated like a recent one, and a time equal to the
      // cutoff is still too recent.
      if (!facts[i].newest || *facts[i].newest >= cutoff) continue;
      candidates.push_back(&entry.members[i]);
      candidateBytes.push_back(facts[i].bytes ? *facts[i].bytes : 0);
      bytes = saturatingAdd(bytes, candidateBytes.back());
    }
    // Taken before the location and claim tests below, so it counts only members left out by the
    // time test: five members with three candidates give 2.
    leftOutRecent = static_cast<int64_t>(entry.members.size() - candidates.size());
  } else {
    // A file or folder stands or falls as a whole by its newest time, and an unknown time is
    // refused.
    if (entry.newest <= 0 || entry.newest >= cutoff) return std::nullopt;
    for (const std::string& member : entry.members) candidates.push_back(&member);
    bytes = entry.physicalBytes;
  }

  std::vector<const std::string*> kept;
  uint64_t keptBytes = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (!mayBeSuggested(*candidates[i], root, policy, claimed)) continue;
    kept.push_back(candidates[i]);
    if (group) keptBytes = saturatingAdd(keptBytes, candidateBytes[i]);
  }
  if (kept.empty() || bytes == 0) return std::nullopt;
  // A group's total shrinks to the members kept: of 10, 20 and 30 bytes with the 20 already
  // claimed, 40 remain.
  if (group) bytes = keptBytes;
  // Claimed only after the loop, so a suggestion's own paths are not tested against each other.
  // `kept` points at the entry's strings and not at the copies made below; the claimed views need
  // strings that outlive this call.
  claimed.claim(kept);
  std::vector<std::string> paths;
  paths.reserve(kept.size());
  for (const std::string* path : kept) paths.push_back(*path);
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

// Entry ids start again at "e1" in each review, so the root is part of the identity.
bool sameID(const VerifiedSuggestion& a, const VerifiedSuggestion& b) {
  return a.entryID == b.entryID && a.root == b.root;
}

// Drops each suggestion whose every path lies within paths of one other
// suggestion (a file suggested before the folder that holds it). No path is
// claimed twice, so only paths that are folders above another suggested path
// can hold one: only those are looked up.
void dropCoveredSuggestions(std::vector<VerifiedSuggestion>& suggestions) {
  // Both hash containers below take their memory from this arena, which frees it in one go. It is
  // declared before them so that it is destroyed after them.
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::unordered_set<std::string_view> above(&arena);
  // Marks the lengths of the prefixes in `above`: a cheap test by size that spares hashing a path
  // that cannot be there.
  std::vector<bool> aboveLength;
  for (const VerifiedSuggestion& suggestion : suggestions) {
    std::optional<std::string_view> last;
    for (const std::string& path : suggestion.paths) {
      const std::optional<std::string_view> folder = enclosingPrefix(path);
      if (!folder || folder == last) continue;
      last = folder;
      anyAncestorOrSelf(*folder, [&](std::string_view prefix) {
        if (above.insert(prefix).second) {
          if (aboveLength.size() <= prefix.size()) aboveLength.resize(prefix.size() + 1);
          aboveLength[prefix.size()] = true;
        }
        // False keeps the walk going, so that each folder above is recorded and not just the
        // nearest.
        return false;
      });
    }
  }
  // Leads from a suggested path that is also a folder above some suggested path to the index of
  // its suggestion.
  std::pmr::unordered_map<std::string_view, size_t> owner(&arena);
  for (size_t i = 0; i < suggestions.size(); ++i)
    for (const std::string& path : suggestions[i].paths)
      if (path.size() < aboveLength.size() && aboveLength[path.size()] && above.contains(path)) owner.emplace(path, i);

  std::vector<bool> covered(suggestions.size(), false);
  for (size_t i = 0; i < suggestions.size(); ++i) {
    std::optional<std::vector<size_t>> common;
    std::optional<std::string_view> last;
    for (const std::string& path : suggestions[i].paths) {
      // A path's own owner is its suggestion: only its folders can hold it.
      const std::optional<std::string_view> folder = enclosingPrefix(path);
      // The holders depend only on the folder, so a run of paths in one folder needs one pass. The
      // first path must go through even so: with no folder above it, it would equal the still
      // empty `last`.
      if (common && folder == last) continue;
      last = folder;
      std::vector<size_t> holders;
      if (folder)
        anyAncestorOrSelf(*folder, [&](std::string_view prefix) {
          auto found = owner.find(prefix);
          if (found != owner.end() && !sameID(suggestions[found->second], suggestions[i]))
            holders.push_back(found->second);
          return false;
        });
      std::sort(holders.begin(), holders.end());
      // Narrows to the suggestions that hold all paths so far: holders 1, 2 for the first path and
      // 2, 3 for the second leave 2. Once nothing is left, no later path can bring a holder back.
      if (common) {
        std::erase_if(*common,
                      [&](size_t other) { return !std::binary_search(holders.begin(), holders.end(), other); });
      } else {
        holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
        common = std::move(holders);
      }
      if (common->empty()) break;
    }
    // Suggestions cannot drop each other in a circle: a holder's path lies strictly above the path
    // it holds, so an outermost suggestion always survives.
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
                                        const std::vector<FolderReviewEntry>& entries, const PathPolicy& paths,
                                        Date now) {
  std::unordered_map<std::string_view, const FolderReviewEntry*> byID;
  // If two entries shared an id, the first would win.
  for (const FolderReviewEntry& entry : entries) byID.emplace(entry.id, &entry);
  const auto cutoff = static_cast<int64_t>(now.secondsSince1970 - static_cast<double>(kReviewQuietSeconds));

  VerifiedAnswer answer;
  ClaimedPaths claimed;
  for (const FolderReviewAnswer::Suggestion& suggestion : suggestions) {
    auto entry = byID.find(suggestion.id);
    // An id that names no entry is skipped here without a trace; checkFolderReviewAnswer still
    // counts it in leftOut, by comparing list sizes.
    if (entry == byID.end()) continue;
    if (auto verified = verifyOne(suggestion, *entry->second, root, cutoff, paths, claimed))
      answer.suggestions.push_back(std::move(*verified));
  }
  // Has to wait until all suggestions are verified, since a folder may come after a file it holds.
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
  // Keyed by the path as it was requested, so the plan must repeat the suggestions' paths exactly.
  std::unordered_map<std::string_view, const VaultPlanItem*> byPath;
  for (const VaultPlanItem& item : planItems) byPath.emplace(item.requestedPath, &item);
  for (VerifiedSuggestion& suggestion : suggestions) {
    bool missing = false;
    std::vector<const VaultPlanItem*> allowed;
    std::optional<Refusal> firstRefusal;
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
    // A path the plan does not mention blocks the whole suggestion, while a denied one is only
    // taken out as long as another is allowed. A blocked suggestion keeps its paths and bytes. Its
    // reason is the first refusal met, or unreadable when there was none.
    if (missing || allowed.empty()) {
      suggestion.blocked = firstRefusal.value_or(RefusalKind::unreadable);
      continue;
    }
    // Paths and bytes are rebuilt from the allowed items, so the size is now the plan's figure and
    // no longer the review's.
    suggestion.paths.clear();
    suggestion.bytes = 0;
    for (const VaultPlanItem* item : allowed) {
      suggestion.paths.push_back(item->requestedPath);
      suggestion.bytes = saturatingAdd(suggestion.bytes, item->physicalBytes);
    }
  }
  // Sorted again because narrowing may have changed the sizes. Movable suggestions come first
  // whatever their size, and equal ones keep their earlier order.
  std::stable_sort(suggestions.begin(), suggestions.end(),
                   [](const VerifiedSuggestion& a, const VerifiedSuggestion& b) {
                     if (a.isMovable() != b.isMovable()) return a.isMovable();
                     return a.bytes > b.bytes;
                   });
  return suggestions;
}

}  // namespace bm
