/*
 * Turns the inventory tree of one folder into a bounded list of entries that can be named to the
 * assistant. The tree is opened level by level, larger folders first; in each folder similar files
 * are gathered into pattern groups, and the remaining large children become entries of their own.
 * Paths the policy protects are kept out of members and examples, though a group's totals still
 * count them. The entry list is passed through every step, because its size gives the next ID and
 * decides when to stop.
 */
#include "assistant/FolderReviewEntries.h"

#include <algorithm>
#include <set>

#include "base/FileExtension.h"
#include "base/SaturatingAdd.h"
#include "cleanup/Target.h"
#include "fs/PathPolicy.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

constexpr size_t kGroupMinimum = 6;
constexpr size_t kExampleLimit = 3;

// A path relative to the reviewed folder, without its leading "/".
std::string relativeTo(const InventoryNode& folder, const std::string& path) {
  // The extra 1 skips the separator: for the folder "/a/b", "/a/b/c" gives "c". A folder path that
  // already ends in "/" needs no extra. The folder itself gives an empty string.
  const size_t cut = folder.path.ends_with('/') ? folder.path.size() : folder.path.size() + 1;
  return path.size() > cut ? path.substr(cut) : std::string();
}

// A path the assistant may never see by name, not even as an example.
bool refusedForReview(const PathPolicy& paths, const std::string& path) {
  return paths.isProtectedPath(path, true);
}

// The ID follows from the list's length, "e1" for an empty list, so an entry must be appended
// before the next ID is asked for.
std::string entryID(const std::vector<FolderReviewEntry>& entries) {
  return std::string("e").append(std::to_string(entries.size() + 1));
}

uint64_t physicalSum(const std::vector<const InventoryNode*>& files) {
  uint64_t sum = 0;
  for (const InventoryNode* file : files) sum = saturatingAdd(sum, file->physicalBytes);
  return sum;
}

std::map<std::string, std::vector<const InventoryNode*>> groupByStemKey(
    const std::vector<const InventoryNode*>& files) {
  std::map<std::string, std::vector<const InventoryNode*>> groups;
  for (const InventoryNode* file : files) groups[reviewStemKey(file->name)].push_back(file);
  return groups;
}

// A possible group before the policy is applied: `files` and `bytes` include protected files. The
// pointers lead into the inventory tree, which must stay unchanged while they are used.
struct Candidate {
  std::string pattern;
  std::vector<const InventoryNode*> files;
  uint64_t bytes = 0;
};

// The groups of one extension: sub-groups by stem key first, then the rest
// when it is still a group.
void addExtensionGroups(const std::string& extension, const std::vector<const InventoryNode*>& files, uint64_t floor,
                        std::vector<Candidate>& candidates) {
  std::vector<const InventoryNode*> remaining = files;
  for (auto& [key, keyed] : groupByStemKey(files)) {
    // A key shared by all files of the extension makes no sub-group, since "*.log" already says as
    // much. With 10 log files, a key held by 6 to 9 of them can be carved out, but one held by all
    // 10 can't.
    if (key.empty() || keyed.size() < kGroupMinimum || keyed.size() >= files.size()) continue;
    const uint64_t bytes = physicalSum(keyed);
    if (bytes < floor) continue;
    const std::string dashed = std::string("-").append(key);
    // The dash goes into the pattern only if every name has it: "a-trace.txt" and "b-trace.txt"
    // give "*-trace.txt", and one "ctrace.txt" among them widens it to "*trace.txt".
    const bool allDashed = std::all_of(keyed.begin(), keyed.end(), [&](const InventoryNode* file) {
      return nameWithoutExtension(file->name).ends_with(dashed);
    });
    std::string pattern = allDashed ? "*-" : "*";
    pattern.append(key).append(".").append(extension);
    candidates.push_back({std::move(pattern), keyed, bytes});
    // Carved files leave the remainder, so no file is counted in two groups of the same extension.
    const std::set<const InventoryNode*> carved(keyed.begin(), keyed.end());
    std::erase_if(remaining, [&](const InventoryNode* file) { return carved.contains(file); });
  }
  // The remainder must pass both tests by itself. If 12 files lose a sub-group of 8, the 4 left
  // form no group, and may still be listed singly by the caller.
  if (remaining.size() < kGroupMinimum) return;
  const uint64_t bytes = physicalSum(remaining);
  if (bytes >= floor) candidates.push_back({"*." + extension, std::move(remaining), bytes});
}

// Builds the entry from two lists: `kept` supplies the members and example names, while sizes,
// times and the file count come from all files of the candidate. The file count can therefore be
// higher than the number of members.
FolderReviewEntry groupEntry(const Candidate& candidate, const std::string& prefix,
                             std::vector<const InventoryNode*> kept, const std::vector<FolderReviewEntry>& entries) {
  FolderReviewEntry entry;
  entry.id = entryID(entries);
  entry.kind = FolderReviewEntry::Kind::group;
  entry.relativePath = prefix + candidate.pattern;
  std::vector<std::string> keptNames;
  entry.members.reserve(kept.size());
  keptNames.reserve(kept.size());
  for (const InventoryNode* file : kept) {
    entry.members.push_back(file->path);
    keptNames.push_back(file->name);
  }
  entry.physicalBytes = candidate.bytes;
  entry.fileCount = candidate.files.size();
  for (const InventoryNode* file : candidate.files) {
    entry.logicalBytes = saturatingAdd(entry.logicalBytes, file->logicalBytes);
    entry.newest = std::max(entry.newest, file->newest);
    // 0 stands for "no time known", so it never replaces a real oldest time, and the first real
    // one replaces it.
    if (file->oldest > 0 && (entry.oldest == 0 || file->oldest < entry.oldest)) entry.oldest = file->oldest;
  }
  // In path order each insertion lands at the end of the maps.
  std::vector<const InventoryNode*> byPath = candidate.files;
  std::stable_sort(byPath.begin(), byPath.end(),
                   [](const InventoryNode* a, const InventoryNode* b) { return a->path < b->path; });
  for (const InventoryNode* file : byPath) {
    entry.memberTimes.insert_or_assign(entry.memberTimes.end(), file->path, file->newest);
    entry.memberBytes.insert_or_assign(entry.memberBytes.end(), file->path, file->physicalBytes);
  }
  // Examples are drawn from the kept names only, so a protected file's name can't appear among
  // them.
  entry.examples = pickExamples(std::move(keptNames), kExampleLimit);
  return entry;
}

FolderReviewEntry singleEntry(const InventoryNode& child, const InventoryNode& folder,
                              const std::vector<FolderReviewEntry>& entries) {
  FolderReviewEntry entry;
  entry.id = entryID(entries);
  entry.kind = child.isDirectory ? FolderReviewEntry::Kind::folder : FolderReviewEntry::Kind::file;
  entry.relativePath = relativeTo(folder, child.path);
  entry.members = {child.path};
  entry.physicalBytes = child.physicalBytes;
  entry.logicalBytes = child.logicalBytes;
  entry.fileCount = child.fileCount;
  entry.newest = child.newest;
  entry.oldest = child.oldest;
  return entry;
}

}  // namespace

std::string_view rawValue(FolderReviewEntry::Kind kind) {
  switch (kind) {
    case FolderReviewEntry::Kind::folder:
      return "folder";
    case FolderReviewEntry::Kind::file:
      return "file";
    case FolderReviewEntry::Kind::group:
      return "group";
  }
  return "file";
}

std::optional<FolderReviewEntry::Kind> parseFolderReviewEntryKind(std::string_view text) {
  for (auto kind : {FolderReviewEntry::Kind::folder, FolderReviewEntry::Kind::file, FolderReviewEntry::Kind::group})
    if (rawValue(kind) == text) return kind;
  return std::nullopt;
}

// Gives the run of letters that ends the name's stem, in lower case, as the key for grouping
// similar files. "build-Trace.txt" gives "trace", while "IMG_1234.jpg" gives an empty key because
// its stem ends in digits.
std::string reviewStemKey(std::string_view name) {
  const std::string_view stem = nameWithoutExtension(name);
  if (!containsNonASCII(stem)) {
    // The same run as below, without lower-casing the whole name first.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    size_t start = stem.size();
    while (start > 0 && letter(stem[start - 1])) --start;
    std::string key(stem.substr(start));
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
  }
  const std::string lower = lowercased(nameWithoutExtension(name));
  const std::vector<std::string_view> runs = textWords(lower, false);
  if (runs.empty()) return {};
  const std::string_view last = runs.back();
  // The views point into `lower`, so comparing end addresses tells whether the last run reaches
  // the end of the stem. If something follows it, there is no key, as in the ASCII branch.
  const bool atEnd = last.data() + last.size() == lower.data() + lower.size();
  return atEnd ? std::string(last) : std::string();
}

// Takes one name from each stem group, largest group first, then fills up from the largest. With
// "a-x", "b-x", "c-y" and a limit of 3, the groups are x with two names and y with one, so the
// picks are "a-x", "c-y", "b-x".
std::vector<std::string> pickExamples(std::vector<std::string> names, size_t limit) {
  std::sort(names.begin(), names.end());
  // Positions in `names` grouped by stem key, so no name is copied.
  std::map<std::string, std::vector<size_t>> groups;
  for (size_t i = 0; i < names.size(); ++i) groups[reviewStemKey(names[i])].push_back(i);
  std::vector<const std::vector<size_t>*> ranked;
  for (const auto& group : groups) ranked.push_back(&group.second);
  // The map is ordered by key, so a stable sort by size keeps keys ascending.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto* a, const auto* b) { return a->size() > b->size(); });
  std::vector<std::string> picked;
  for (size_t i = 0; i < ranked.size() && i < limit; ++i) picked.push_back(names[ranked[i]->front()]);
  if (!ranked.empty()) {
    const std::vector<size_t>& largest = *ranked.front();
    // Starts at 1 because the largest group's first name was already taken above.
    for (size_t i = 1; i < largest.size() && picked.size() < limit; ++i) picked.push_back(names[largest[i]]);
  }
  return picked;
}

// Adds the entries for one folder's children and returns the folders to open in the next round.
// Groups come first, so that files they cover aren't listed again one by one.
std::vector<const InventoryNode*> expandReviewNode(const InventoryNode& node, const InventoryNode& folder,
                                                   uint64_t floor, const PathPolicy& paths,
                                                   std::vector<FolderReviewEntry>& entries) {
  // A full list takes nothing more from this node or below it.
  if (entries.size() >= kFolderReviewEntryLimit) return {};
  std::map<std::string, std::vector<const InventoryNode*>> byExtension;
  for (const InventoryNode& child : node.children) {
    if (child.isDirectory) continue;
    const std::string extension = lowercased(fileExtension(child.name));
    // Files without an extension join no group, but a large one can still get its own entry below.
    if (!extension.empty()) byExtension[extension].push_back(&child);
  }
  const std::string prefix = node.path == folder.path ? std::string() : relativeTo(folder, node.path) + "/";

  std::vector<Candidate> candidates;
  for (const auto& [extension, files] : byExtension)
    if (files.size() >= kGroupMinimum) addExtensionGroups(extension, files, floor, candidates);
  // Largest first, so that the entry limit cuts off the smaller groups. The pattern breaks ties
  // and keeps the order the same from run to run.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.bytes != b.bytes ? a.bytes > b.bytes : a.pattern < b.pattern;
  });

  // By position among the node's children, where every candidate file lies.
  std::vector<bool> covered(node.children.size(), false);
  for (const Candidate& candidate : candidates) {
    if (entries.size() >= kFolderReviewEntryLimit) break;
    std::vector<const InventoryNode*> kept;
    for (const InventoryNode* file : candidate.files)
      if (!refusedForReview(paths, file->path)) kept.push_back(file);
    // A group with no nameable file is left out. Its files stay uncovered, but the loop below
    // refuses them by the same path test.
    if (kept.empty()) continue;
    // The pointers lead into `node.children`, so the difference is the child's index. Protected
    // files are marked too, as their bytes are already in the group's totals.
    for (const InventoryNode* file : candidate.files) covered[static_cast<size_t>(file - node.children.data())] = true;
    entries.push_back(groupEntry(candidate, prefix, std::move(kept), entries));
  }

  std::vector<const InventoryNode*> expanded;
  for (const InventoryNode& child : node.children) {
    const bool isCovered = covered[static_cast<size_t>(&child - node.children.data())];
    if (child.physicalBytes < floor || isCovered) continue;
    // A protected folder is neither listed nor returned for opening, so nothing beneath it is
    // reached through this walk.
    if (entries.size() >= kFolderReviewEntryLimit || refusedForReview(paths, child.path)) continue;
    // A folder holding about 95% of its parent adds no detail as an entry, so its contents are
    // expanded in its place: with a parent of 1000 bytes the bound is 19 * 50 = 950. Dividing
    // first keeps the product from overflowing. Direct children of the reviewed folder are exempt
    // and get their own entry.
    const bool dominant =
        child.isDirectory && node.path != folder.path && child.physicalBytes >= 19 * (node.physicalBytes / 20);
    if (dominant) {
      // The recursion appends to the same list, and the folders it returns join this node's, so
      // they wait for the next round like the others.
      for (const InventoryNode* inner : expandReviewNode(child, folder, floor, paths, entries))
        expanded.push_back(inner);
      continue;
    }
    entries.push_back(singleEntry(child, folder, entries));
    // A listed folder is also opened later, so its bytes can appear again in the entries for its
    // contents. Entry sizes therefore don't add up to the folder's total.
    if (child.isDirectory) expanded.push_back(&child);
  }
  return expanded;
}

std::vector<FolderReviewEntry> buildFolderReviewEntries(const InventoryNode& folder, uint64_t minimumBytes,
                                                        const PathPolicy& paths) {
  // The floor rises with the folder: 4,000,000,000 bytes give 10,000,000, which applies unless
  // `minimumBytes` is larger. Children and groups below it are left out.
  const uint64_t floor = std::max(minimumBytes, folder.physicalBytes / 400);
  std::vector<FolderReviewEntry> entries;
  std::vector<const InventoryNode*> frontier = {&folder};
  // Each round handles one level of opened folders, so broad entries come before deeper ones when
  // the limit is reached. The walk also ends when no folder is left to open.
  while (!frontier.empty() && entries.size() < kFolderReviewEntryLimit) {
    std::vector<const InventoryNode*> next;
    for (const InventoryNode* node : frontier)
      for (const InventoryNode* inner : expandReviewNode(*node, folder, floor, paths, entries)) next.push_back(inner);
    // The next level is ordered by size across all parents, so the remaining places go to the
    // largest folders first. Equal sizes keep the order in which they were found.
    std::stable_sort(next.begin(), next.end(), [](const InventoryNode* a, const InventoryNode* b) {
      return a->physicalBytes > b->physicalBytes;
    });
    frontier = std::move(next);
  }
  return entries;
}

}  // namespace bm
