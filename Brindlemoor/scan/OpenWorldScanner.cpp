/*
 * Prepares a scan and ranks what it found. Before the walk, a root is cut into work items so that
 * several workers can share it; after the walk, the merged files and folder totals become
 * findings, largest first. The split and the walk must agree on who counts an entry: what gets no
 * item here is either added to entriesWithoutItem or read by the shallow item of its own folder.
 * Paths are ordered by one comparison throughout, so equal sizes rank the same on each run.
 */
#include "scan/OpenWorldScanner.h"

#include <fcntl.h>

#include <algorithm>
#include <unordered_set>

#include "base/CleanerError.h"
#include "fs/CoreFileSystem.h"
#include "fs/ProtectedPlaces.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

// A top-level folder with more entries than this is not split into items.
constexpr size_t kMostEntriesPlanned = 4096;

UniqueFd openFolderAt(int parent, const std::string& name) {
  // With O_NOFOLLOW, a folder swapped for a link after it was listed fails to open instead of
  // leading the scan elsewhere.
  return UniqueFd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The kind of a listed entry; where the file system reported no type, the
// entry's own status tells it, so that a file is never taken for something
// that needs an item of its own.
DirectoryEntryKind resolvedKind(int dirfd, const DirectoryEntry& entry) {
  if (entry.kind != DirectoryEntryKind::other) return entry.kind;
  std::optional<FileStatus> status = statAt(dirfd, entry.name);
  if (!status) return DirectoryEntryKind::other;
  if (status->isDirectory()) return DirectoryEntryKind::directory;
  if (status->isRegular()) return DirectoryEntryKind::regular;
  if (status->isSymlink()) return DirectoryEntryKind::link;
  return DirectoryEntryKind::other;
}

// Reads `url` for the catalogue lookup, the inside lookup and the personal content test before
// moving it into the finding, so a new test on it belongs above that move. A finding is never
// selected by default, catalogued or not.
Finding makeFinding(std::string url, uint64_t physical, uint64_t logical, uint64_t dev, uint64_t ino, bool isDir,
                    const CatalogIndex& index) {
  Finding f;
  if (const CatalogIndex::Entry* entry = index.lookup(url)) {
    f.verdict = CatalogVerdict::catalogued;
    f.catalogTargetId = entry->targetId;
    f.catalogTitle = entry->title;
    f.risk = entry->risk;
    f.comesBack = entry->comesBack;
    f.narration = entry->narration;
  } else {
    f.verdict = CatalogVerdict::uncatalogued;
  }
  if (isDir) f.knownInside = index.inside(url);
  f.isUserData = isPersonalContentPath(url);
  f.url = std::move(url);
  f.physicalBytes = physical;
  f.logicalBytes = logical;
  f.dev = dev;
  f.ino = ino;
  f.isDir = isDir;
  f.actionable = true;
  f.defaultSelected = false;
  return f;
}

}  // namespace

bool pathTextLess(const std::string& a, const std::string& b) {
  // Composing leaves ASCII unchanged, so plain paths skip the conversion. Otherwise a decomposed
  // "é" (65 CC 81) and a composed one (C3 A9) compare equal once composed, and their bytes then
  // put the decomposed one first.
  if (!containsNonASCII(a) && !containsNonASCII(b)) return a < b;
  std::string ca = precomposed(a), cb = precomposed(b);
  if (ca != cb) return ca < cb;
  return a < b;  // canonically equal: bytes keep the order total
}

bool OpenWorldScanner::isCancelled() const {
  return callback && callback->isCancelled();
}

void OpenWorldScanner::report(const ProgressEvent& event) const {
  if (callback) callback->report(event);
}

std::vector<OpenWorldScanner::Entry> OpenWorldScanner::listDirectory(int dirfd, const std::string& path) const {
  return readDirectoryListing(dirfd, path, callback ? callback->stopToken() : std::stop_token{}, entryTypes);
}

OpenWorldScanner::TopLevel OpenWorldScanner::enumerateTopLevel(const std::string& root) const {
  UniqueFd rootFd = CoreFileSystem::openDirectory(root);
  std::optional<FileStatus> rootStatus = statFd(rootFd.get());
  const std::vector<Entry> entries = listDirectory(rootFd.get(), root);

  TopLevel result;
  std::vector<WorkItem> singles;
  std::vector<std::vector<WorkItem>> lists;
  for (const Entry& entry : entries) {
    if (isCancelled()) throw CleanerError::operationCancelled();
    const EntryKind kind = resolvedKind(rootFd.get(), entry);
    if (kind == EntryKind::link) {
      // Counted here because no walkItem call will count it.
      ++result.entriesWithoutItem;
      continue;
    }
    std::string path = joinPath(root, entry.name);
    if (kind != EntryKind::directory) {
      singles.push_back(WorkItem{std::move(path), 1, false});
      continue;
    }
    UniqueFd folder = openFolderAt(rootFd.get(), entry.name);
    if (!folder) {
      // Kept as an item although it did not open: walkItem tries again and records the warning if
      // access is denied.
      lists.push_back({WorkItem{std::move(path), 1, true}});
      continue;
    }
    // Without the root's own status there is nothing to compare with, and folders are kept
    // whatever their device. With it, a folder whose status cannot be read is left out like one on
    // another volume.
    if (rootStatus) {
      std::optional<FileStatus> status = statFd(folder.get());
      if (!status || isOtherDevice(*status, *rootStatus)) {
        result.otherDevicePaths.push_back(std::move(path));
        ++result.entriesWithoutItem;
        continue;
      }
    }
    std::optional<std::vector<Entry>> children;
    try {
      children = readPossibleFolders(folder.get(), path, callback ? callback->stopToken() : std::stop_token{},
                                     kMostEntriesPlanned, entryTypes);
    } catch (const CleanerError&) {
      // A cancellation caught here is not lost: the check at the top of the loop raises it, or
      // runParallel does after the last entry.
      children.emplace();  // counted as an empty folder: its own files still get the shallow walk
    }
    if (!children) {
      // A very large folder is one item, not read twice: its walk shares out
      // its subfolders and slices of its listing.
      lists.push_back({WorkItem{std::move(path), 1, false}});
      continue;
    }
    // The shallow item comes first and takes a copy of `path`, which the children's paths below
    // are still built from.
    std::vector<WorkItem> list{WorkItem{path, 1, true}};
    for (const Entry& child : *children) {
      const EntryKind childKind = resolvedKind(folder.get(), child);
      // Files and links get no item: the shallow item of this folder reads them.
      if (childKind == EntryKind::regular || childKind == EntryKind::link) continue;
      std::string childPath = joinPath(path, child.name);
      if (childKind == EntryKind::directory) {
        UniqueFd sub = openFolderAt(folder.get(), child.name);
        if (sub && rootStatus) {
          std::optional<FileStatus> status = statFd(sub.get());
          if (!status || isOtherDevice(*status, *rootStatus)) {
            result.otherDevicePaths.push_back(std::move(childPath));
            // Not added to entriesWithoutItem, unlike a top-level folder: the shallow walk of the
            // parent reads this entry and counts it.
            continue;
          }
        }
      }
      list.push_back(WorkItem{std::move(childPath), 2, false});
    }
    lists.push_back(std::move(list));
  }

  result.items = std::move(singles);
  size_t longest = 0;
  for (const auto& list : lists) longest = std::max(longest, list.size());
  // Takes one item from each list per round, so neighbouring items come from different folders.
  // Lists {A, A/x, A/y} and {B, B/z} give A, B, A/x, B/z, A/y, after the root's single entries.
  for (size_t i = 0; i < longest; ++i)
    for (auto& list : lists)
      if (i < list.size()) result.items.push_back(std::move(list[i]));
  return result;
}

// Keeps a sorted list of at most `limit` pairs while passing over the totals once, instead of
// sorting the whole map.
std::vector<std::pair<std::string, uint64_t>> OpenWorldScanner::topDirectories(
    const std::unordered_map<std::string, uint64_t>& totals, size_t limit) {
  using Pair = std::pair<std::string, uint64_t>;
  auto before = [](const Pair& a, const Pair& b) {
    if (a.second != b.second) return a.second > b.second;
    return pathTextLess(a.first, b.first);
  };
  std::vector<Pair> kept;
  if (limit == 0) return kept;
  // One place more than the limit, as the list is one too long between the insert and the
  // pop_back.
  kept.reserve(limit + 1);
  for (const auto& [path, bytes] : totals) {
    // Only strictly smaller totals are skipped. With a limit of 2 and 90 and 50 kept, 40 is passed
    // over, but another 50 must go through the insert because its path may sort first.
    if (kept.size() >= limit && kept.back().second > bytes) continue;  // cannot enter
    Pair pair{path, bytes};
    // std::move is only a cast here: the pair is moved inside insert, after upper_bound has
    // compared it, whichever argument is evaluated first.
    kept.insert(std::upper_bound(kept.begin(), kept.end(), pair, before), std::move(pair));
    if (kept.size() > limit) kept.pop_back();
  }
  return kept;
}

std::vector<Finding> OpenWorldScanner::makeFindings(const std::vector<ScanPartial::FileNode>& topFiles,
                                                    const std::unordered_map<std::string, uint64_t>& directoryTotals,
                                                    const CatalogIndex& index) const {
  const size_t limit = options.limit();
  std::vector<Finding> findings;
  findings.reserve(topFiles.size() + limit);
  for (const ScanPartial::FileNode& file : topFiles)
    findings.push_back(makeFinding(file.path, file.physical, file.logical, file.dev, file.ino, false, index));
  // addTotalUpward records totals below minNodeBytes too, so the threshold is applied here. Only a
  // folder's allocated bytes are known, hence the same number for both sizes and zero for device
  // and inode.
  for (auto& [path, bytes] : topDirectories(directoryTotals, limit))
    if (bytes >= options.minNodeBytes) findings.push_back(makeFinding(path, bytes, bytes, 0, 0, true, index));

  // Both inputs were cut to their own limit, so the two together can hold twice as many as wanted;
  // they are ranked as one list before the final cut.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    if (a.physicalBytes != b.physicalBytes) return a.physicalBytes > b.physicalBytes;
    return pathTextLess(a.url, b.url);
  });
  std::vector<Finding> ranked;
  std::unordered_set<std::string> seen;
  for (Finding& finding : findings) {
    if (ranked.size() >= limit) break;
    // The first finding of a path wins, which after the sort is the larger one. The set keeps its
    // own copy of the path, so the finding can be moved afterwards.
    if (!seen.insert(finding.url).second) continue;
    ranked.push_back(std::move(finding));
  }
  return ranked;
}

}  // namespace bm
