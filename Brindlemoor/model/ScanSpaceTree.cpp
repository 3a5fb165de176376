/*
 * Keeps the last scan's space tree in step with the Trash without scanning again. A scan calls
 * noteScanStart before its walk and replace after it; from then on, follow compares each journal
 * item with the state remembered under its key and applies the differences, departures before
 * arrivals. dropGoneFromTrash handles what vanished from the Trash on disk without being a journal
 * item. The published trees are const and shared, so edits go to a copy that store then publishes.
 */
#include "model/ScanSpaceTree.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "fs/PathPolicy.h"
#include "platform/FileStatus.h"
#include "platform/qt/NotifyOnChange.h"

namespace bm {
namespace {

// The newline lets dropGoneFromTrash recover the path by cutting at the first one:
// "id\n/T/files/a" gives back "/T/files/a".
std::string keyOf(const JournalEntry& entry, const TrashedItem& item) {
  return entry.id.uuidString() + "\n" + item.trashPath;
}

}  // namespace

// Only a direct child of the files folder has a note: with the Trash at /T, /T/files/d/a has the
// parent /T/files/d and yields nothing.
std::optional<std::string> ScanSpaceTree::notePath(const TrashedItem& item) const {
  if (SpaceNode::parentPath(item.trashPath) != trashFolder_ + "/files") return std::nullopt;
  return trashFolder_ + "/info/" + SpaceNode::nameForPath(item.trashPath) + ".trashinfo";
}

uint64_t ScanSpaceTree::noteBytesAt(const std::string& path) {
  const std::optional<FileStatus> status = statPath(path);
  return status && status->isRegular() ? status->allocatedBytes() : 0;
}

void ScanSpaceTree::noteScanStart(const std::vector<JournalEntry>& entries) {
  notesAtScanStart_.clear();
  // Notes of zero bytes are not stored; replace reads a missing key as 0.
  for (const JournalEntry& entry : entries)
    for (const TrashedItem& item : entry.items)
      if (item.inTrash())
        if (std::optional<std::string> note = notePath(item))
          if (const uint64_t bytes = noteBytesAt(*note)) notesAtScanStart_[keyOf(entry, item)] = bytes;
}

void ScanSpaceTree::replace(std::shared_ptr<const SpaceTree> tree, const std::vector<JournalEntry>& entries) {
  followed_.clear();
  // Recorded moves describe edits to the old tree and cannot be reverted on a freshly measured
  // one.
  moves_.clear();
  for (const JournalEntry& entry : entries)
    for (const TrashedItem& item : entry.items) {
      std::string key = keyOf(entry, item);
      const auto note = notesAtScanStart_.find(key);
      // A note absent at scan start counts as 0 bytes, so its later removal takes nothing from the
      // tree. The key is moved only here, after the lookup has used it.
      followed_[std::move(key)] = {item.inTrash(), item.inTrash(),
                                   item.inTrash() && note != notesAtScanStart_.end() ? note->second : 0};
    }
  notesAtScanStart_.clear();
  measured_ = tree;
  store(std::move(tree));
  assignNotifying(this, spaceTreeIsStale_, false, &ScanSpaceTree::spaceTreeIsStaleChanged);
  assignNotifying(this, lastSpaceMoves_, {}, &ScanSpaceTree::lastSpaceMovesChanged);
}

void ScanSpaceTree::store(std::shared_ptr<const SpaceTree> tree) {
  assignNotifying(this, spaceTree_, std::move(tree), &ScanSpaceTree::spaceTreeChanged);
  // The generation rises once the new tree is in place, so whoever reacts to its signal reads the
  // new tree.
  ++spaceTreeGeneration_;
  emit spaceTreeGenerationChanged();
}

// Sorts the journal's differences into arrivals and departures. Departures go first: an item put
// back and then trashed again under a new entry must be home before arrive can take it from there.
void ScanSpaceTree::follow(const std::vector<JournalEntry>& entries) {
  if (!spaceTree_) return;
  std::vector<Keyed> arrived;
  std::vector<Keyed> leaving;
  for (const JournalEntry& entry : entries)
    for (const TrashedItem& item : entry.items) {
      std::string key = keyOf(entry, item);
      auto [known, isNew] = followed_.try_emplace(key);
      if (isNew) {
        known->second.inTrash = item.inTrash();
        // The pointer refers into `entries`, so these lists must not outlive the call.
        if (item.inTrash()) arrived.emplace_back(std::move(key), &item);
        continue;
      }
      if (known->second.inTrash && !item.inTrash()) leaving.emplace_back(std::move(key), &item);
      known->second.inTrash = item.inTrash();
    }
  // Without a difference no new tree is stored, and the generation stays as it is.
  if (arrived.empty() && leaving.empty()) return;
  SpaceTree tree = *spaceTree_;
  leave(tree, leaving);
  arrive(tree, std::move(arrived));
  store(std::make_shared<const SpaceTree>(std::move(tree)));
  std::vector<SpaceTreeMove> kept;
  // Listeners get all moves still standing since the scan, not just those of this call.
  for (const Moved& moved : moves_) kept.push_back(moved.move);
  assignNotifying(this, lastSpaceMoves_, std::move(kept), &ScanSpaceTree::lastSpaceMovesChanged);
}

bool ScanSpaceTree::dropGoneFromTrash() {
  if (!spaceTree_) return false;
  std::unordered_set<std::string> journalled;
  for (const auto& [key, known] : followed_) journalled.insert(key.substr(key.find('\n') + 1));
  struct Gone {
    std::string path;
    uint64_t bytes = 0;
    uint64_t files = 0;
  };
  const auto emptyOnDisk = [](const std::string& folder) {
    std::error_code error;
    // A missing folder counts as empty. Other errors, such as a denied read, count as not empty,
    // so a failed look cannot drop the whole Trash.
    return std::filesystem::is_empty(folder, error) || error == std::errc::no_such_file_or_directory;
  };
  // A Trash with nothing left in it holds nothing in the tree either, the
  // small items folded into their folders among it; else each item gone
  // leaves with its node.
  const bool emptied = emptyOnDisk(trashFolder_ + "/files") && emptyOnDisk(trashFolder_ + "/info");
  std::vector<Gone> gone;
  for (const char* part : {"/files", "/info"}) {
    const SpaceNode* folder = spaceTree_->root.find(trashFolder_ + part);
    if (!folder || folder->path != trashFolder_ + part) continue;
    if (emptied) {
      if (folder->bytes || folder->fileCount) gone.push_back({folder->path, folder->bytes, folder->fileCount});
      continue;
    }
    for (const SpaceNode& child : folder->children) {
      // A note is judged by its item: "a.txt.trashinfo" loses its last 10 characters and becomes
      // /T/files/a.txt, so a journalled item's note stays for `follow` too.
      const std::string item = part == std::string_view("/info") && child.name.ends_with(".trashinfo")
                                   ? trashFolder_ + "/files/" + child.name.substr(0, child.name.size() - 10)
                                   : child.path;
      if (journalled.contains(item) || statPath(child.path)) continue;
      gone.push_back({child.path, child.bytes, child.fileCount});
    }
  }
  SpaceTree tree = *spaceTree_;
  bool changed = false;
  // dropMeasured stands left of the ||, so it runs for each item; the other way round, the first
  // success would skip the rest.
  for (const Gone& item : gone) changed = tree.dropMeasured(item.path, item.bytes, item.files, trashFolder_) || changed;
  if (emptied)
    if (const SpaceNode* holder = tree.root.find(trashFolder_); holder && holder->path == trashFolder_) {
      // What small items were folded into the Trash itself: all but what
      // the emptied Trash still holds of its own.
      uint64_t keptBytes = 0;
      uint64_t keptFiles = 0;
      std::error_code error;
      for (auto it = std::filesystem::recursive_directory_iterator(trashFolder_, error);
           !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (const std::optional<FileStatus> status = statPath(it->path().string()); status && status->isRegular()) {
          keptBytes += status->allocatedBytes();
          ++keptFiles;
        }
      // With 100 bytes in the Trash, 95 of them folded and 10 still on disk, min(95, 90) drops 90
      // and leaves 10. The second test keeps the unsigned subtraction from wrapping.
      if (holder->otherBytes > keptBytes && holder->bytes > keptBytes)
        changed = tree.dropMeasured(trashFolder_ + "/info", std::min(holder->otherBytes, holder->bytes - keptBytes),
                                    holder->fileCount > keptFiles ? holder->fileCount - keptFiles : 0, trashFolder_) ||
                  changed;
    }
  if (changed) store(std::make_shared<const SpaceTree>(std::move(tree)));
  return changed;
}

// Works in two passes: moves applied since the scan are undone from their records, then items
// measured in the Trash are taken out by path. An item belongs to one pass at most, since arrive
// either records a move or sets measuredInTrash.
void ScanSpaceTree::leave(SpaceTree& tree, const std::vector<Keyed>& leaving) {
  const std::unordered_map<std::string, const TrashedItem*> byKey(leaving.begin(), leaving.end());
  // Newest move first, so each record meets the tree it left.
  for (auto moved = moves_.rbegin(); moved != moves_.rend();) {
    const auto found = byKey.find(moved->key);
    const TrashedItem* item = found == byKey.end() ? nullptr : found->second;
    if (!item) {
      ++moved;
      continue;
    }
    if (item->restored && !tree.revertMove(moved->move, trashFolder_))
      assignNotifying(this, spaceTreeIsStale_, true, &ScanSpaceTree::spaceTreeIsStaleChanged);
    if (item->emptied) tree.dropFromTrash(moved->move, trashFolder_, item->trashPath, item->bytes);
    // Erasing through a reverse iterator: with A, B, C and `moved` at B, erase returns C, whose
    // reverse iterator points at A, the next older move.
    moved = std::make_reverse_iterator(moves_.erase(std::next(moved).base()));
  }
  for (const auto& [key, item] : leaving) {
    Followed& known = followed_[key];
    if (!known.measuredInTrash) continue;
    known.measuredInTrash = false;
    if (item->emptied || tree.root.find(item->originalPath)) {
      // Emptied, or back where a walk that passed both places already
      // measured it: only the Trash loses it.
      tree.dropFromTrash(std::nullopt, trashFolder_, item->trashPath, item->bytes);
    } else if (!tree.returnFromTrash(item->trashPath, item->originalPath, item->bytes) &&
               pathIsWithin(item->originalPath, tree.root.path)) {
      // A home outside the tree's root is not shown, so failing to return an item there leaves the
      // tree accurate.
      assignNotifying(this, spaceTreeIsStale_, true, &ScanSpaceTree::spaceTreeIsStaleChanged);
    }
    if (const std::optional<std::string> note = notePath(*item); note && known.noteBytes)
      tree.dropMeasured(*note, known.noteBytes, 1, trashFolder_);
    known.noteBytes = 0;
  }
}

void ScanSpaceTree::arrive(SpaceTree& tree, std::vector<Keyed> arrived) {
  // A folder before what lay inside it: what moved with it is not taken twice.
  std::stable_sort(arrived.begin(), arrived.end(), [](const Keyed& a, const Keyed& b) {
    // Length is enough to order them, because a folder's path is shorter than any path inside it.
    // Equal lengths keep the journal's order.
    return a.second->originalPath.size() < b.second->originalPath.size();
  });
  std::unordered_set<std::string> taken;
  auto inside = [&](std::string path) {
    for (; !path.empty() && path != "/"; path = SpaceNode::parentPath(path))
      if (taken.contains(path)) return true;
    return false;
  };
  for (auto& [key, item] : arrived) {
    if (inside(item->originalPath)) continue;
    if (tree.root.find(item->trashPath)) {
      // Moved while the walk ran, which came to the Trash after it: the
      // tree holds it there (and at home too when the walk passed there
      // first), as if it had lain in the Trash all along.
      followed_[key].measuredInTrash = true;
      taken.insert(item->originalPath);
      if (tree.root.find(item->originalPath)) tree.dropMeasured(item->originalPath, item->bytes, 0, item->originalPath);
      continue;
    }
    if (std::optional<SpaceTreeMove> move = tree.applyTrashMoves(item->originalPath, item->bytes, trashFolder_)) {
      // The path is read before the next line moves the record away.
      taken.insert(move->node.path);
      moves_.push_back({std::move(key), std::move(*move)});
    }
  }
}

}  // namespace bm
