#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/InventoryNode.h"

namespace bm {

class PathPolicy;

// One entry of a reviewed folder as the assistant sees it: a file, a folder
// or a group of like files, with sizes, counts and times.
struct FolderReviewEntry {
  enum class Kind { folder, file, group };

  std::string id;  // "e" and its 1-based position in the list
  Kind kind = Kind::file;
  std::string relativePath;          // a group's ends in its pattern ("logs/*.log")
  std::vector<std::string> members;  // absolute paths; a group's refused files left out
  uint64_t physicalBytes = 0;
  uint64_t logicalBytes = 0;
  uint64_t fileCount = 0;  // a group counts its refused files too
  int64_t newest = 0;      // seconds since 1970; 0 or less: unknown
  int64_t oldest = 0;
  // Groups only: every file of the group, refused ones included.
  std::map<std::string, int64_t> memberTimes;
  std::map<std::string, uint64_t> memberBytes;
  std::vector<std::string> examples;  // groups only: at most three member names

  bool operator==(const FolderReviewEntry&) const = default;
};

std::string_view rawValue(FolderReviewEntry::Kind kind);
std::optional<FolderReviewEntry::Kind> parseFolderReviewEntryKind(std::string_view text);

// No review lists more entries.
inline constexpr size_t kFolderReviewEntryLimit = 60;

// The entries of a measured folder, breadth first: what lies directly in it,
// then inside the folders that got an entry, biggest first. Every entry
// reaches the floor: the larger of `minimumBytes` and 1/400 of the folder.
// What `paths` protects is never named.
std::vector<FolderReviewEntry> buildFolderReviewEntries(const InventoryNode& folder, uint64_t minimumBytes,
                                                        const PathPolicy& paths);

// What one folder node adds to `entries`: groups of six or more like files,
// then single files and folders at the floor, nothing protected. A
// sub-folder holding about 95 % of `node` (not the reviewed folder itself)
// is looked through. Gives the sub-folders that got an entry; they live in
// the tree.
std::vector<const InventoryNode*> expandReviewNode(const InventoryNode& node, const InventoryNode& folder,
                                                   uint64_t floor, const PathPolicy& paths,
                                                   std::vector<FolderReviewEntry>& entries);

// The trailing run of letters of a name without its extension, lower-cased
// ("photo-thumb.png" → "thumb"); empty when it ends in anything else.
std::string reviewStemKey(std::string_view name);
// At most `limit` names: one of each of the biggest stem groups, then more
// of the biggest.
std::vector<std::string> pickExamples(std::vector<std::string> names, size_t limit);

}  // namespace bm
