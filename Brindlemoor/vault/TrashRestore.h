#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/FileStatus.h"
#include "platform/RenameUndo.h"
#include "platform/Trash.h"
#include "platform/UniqueFd.h"
#include "vault/JournalEntry.h"
#include "vault/PutBackReason.h"

namespace bm {

class PathPolicy;
class Trash;

// What one Put Back run did.
struct TrashRestoreResult {
  std::set<std::string> restoredIDs;  // trashPath of each item this run moved back
  uint64_t restoredBytes = 0;
  std::vector<std::string> skipped;    // originalPath of each item left in the Trash, in order
  std::vector<PutBackReason> reasons;  // why each of them stayed, in the same order
  // Items found back where they were, as the object recorded, before this
  // run (another program put them back, or a run that ended first did).
  std::set<std::string> alreadyBackIDs;  // their trashPath
  uint64_t alreadyBackBytes = 0;
  // Items taken out of the Trash into a folder that moved meanwhile, which
  // could not return: trashPath to where each lies now ("" when the system
  // could not say). Each is also among `skipped`, its reason wayBackMoved.
  std::map<std::string, std::string> strandedAt;
  bool operator==(const TrashRestoreResult&) const = default;
};

// What a Put Back of one entry (or one group of it) did.
struct PutBackSummary {
  // Items, each one entry in the Trash, as the move counted them.
  int64_t restoredCount = 0;
  uint64_t restoredBytes = 0;
  std::set<std::string> restoredPaths;        // originalPath of each item moved back
  std::vector<std::string> skippedPaths;      // originalPath of each item left in the Trash
  std::vector<PutBackReason> skippedReasons;  // why each of them stayed, in the same order
  std::set<std::string> alreadyBackPaths;     // originalPath of each item that was back before the run
  uint64_t alreadyBackBytes = 0;
  int64_t alreadyBackCount = 0;  // items back before the run
  bool operator==(const PutBackSummary&) const = default;
};

// Where Put Back may bring items back: wherever the home's `policy` lets
// something move from now. Nothing outside the home is a place Brindlemoor
// moves from, so nothing goes back there.
struct PutBackPlaces {
  PutBackPlaces(const PathPolicy& policy);  // NOLINT: a policy is its places
  const PathPolicy& policy;
};

// The journal's descriptor-relative file operations. Stateless; any thread.
namespace TrashRestore {

struct ParentDirectory {
  UniqueFd fd;       // search-only descriptor of the folder holding the path
  std::string name;  // the path's last component
};

// Opens the parent folder of `path` from "/", one component at a time,
// never following a link (a link anywhere fails with ELOOP). With
// `createMissing`, missing folders are made with mode 0700 (and recorded in
// `made`, when given, so that they can be taken away again). Throws
// std::system_error with the POSIX code (EINVAL for "/"); an invalid path
// throws the CleanerError of normalizeAbsolutePath.
ParentDirectory openParentDirectory(const std::string& path, bool createMissing, MadeFolders* made = nullptr);

// "device:inode" of the object at `path` (a final link is described itself);
// nothing when it cannot be read.
std::optional<std::string> identityToken(const std::string& path);
// Whether the object moved to `trashPath` (recorded as `identity`) is provably
// gone: its folder in the Trash opens and holds no such name, or another
// object. Nothing else (an unplugged drive, an I/O error) counts as gone.
bool goneFromTrash(const std::string& trashPath, const std::string& identity);

// The platform's rename that never replaces anything.
using ExclusiveRename = ::bm::ExclusiveRename;
using ::bm::renameNoReplace;

// Moves each item not yet restored back to its original path (its exact
// bytes), only where `places` let an item go back (putBackRefusal: the
// journal is outside input), only when the object in the Trash is the one
// recorded, only by `rename` (tests give their own), never through a link;
// then removes its .trashinfo so the desktop's Trash no longer lists it. An
// item no longer in the Trash but found at its original path as the object
// recorded (another program put it back, or a run ended before it recorded
// its work) counts as already back, and its stale .trashinfo goes. Every
// failure skips the item, says why and takes away the folders made for it;
// the run always goes on. Each distinct folder is opened once per run.
TrashRestoreResult restoreItems(const std::vector<TrashedItem>& items, Trash& trash, const PutBackPlaces& places,
                                ExclusiveRename rename = renameNoReplace);

}  // namespace TrashRestore

// Why Put Back must not bring an item back to `path`, which is also why the
// app would never have moved an item from there: a path that is not
// normalised, or one the one judge of the home folder now refuses for a move
// (ProtectionUse::move). Nothing when it may go back. A note of a move from
// such a place, found at start with its item in the Trash, is not taken for
// the app's: the item stays in the Trash unjournalled.
std::optional<PutBackReason> putBackRefusal(const PutBackPlaces& places, const std::string& path);
// That judge for the journal's settling, its places read once; the reason
// is named for the log.
std::function<std::optional<std::string>(const std::string&)> interruptedMoveJudge(
    std::shared_ptr<const PathPolicy> policy);

// Whether an item of `entry` not yet put back still lies in the Trash as the
// object recorded: its identity (`identityOf`, "device:inode" as the journal
// writes it; nothing when it cannot be read) equals the item's token. Reads
// items in order up to the first match; an entry that is all put back reads
// nothing.
using IdentityReader = std::function<std::optional<std::string>(const std::string& path)>;
bool stillInTrash(const JournalEntry& entry, const IdentityReader& identityOf);

class ReclaimJournal;
// After an emptying of the Trash: the journal's items that it erased (the
// same place in the Trash, the same object) are marked emptied, and no
// other. Blocking; a worker calls it.
void noteEmptiedTrash(ReclaimJournal& journal, const std::vector<ErasedTrashItem>& erased);

// The records of one recycled batch, largest first: `moved` maps each path
// as given to the path in the Trash; sizes and target identifiers are keyed
// by the path as given.
std::vector<TrashedItem> trashedItemsFromMoves(const std::map<std::string, std::string>& moved,
                                               const std::map<std::string, uint64_t>& sizes, const std::string& group,
                                               const std::map<std::string, std::string>& targetIDs);

}  // namespace bm
