#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/RenameUndo.h"
#include "platform/Trash.h"
#include "platform/Volume.h"

namespace bm {

// The freedesktop.org Trash on this machine (see Trash). Tests give it a
// fixture home trash and the mounts it may see (so they never touch the
// machine's own trash folders); the mount table is read afresh for each call
// (once for a batch).
// Links on the way to the home trash are resolved once, here (a desktop may
// keep its data folder elsewhere); from then on a link there is refused.
// With `home`, an item in it on the volume that holds the home folder goes
// to the home Trash only (never to a Trash made at the top of that volume).
class FreedesktopTrash final : public Trash {
 public:
  using MountSource = std::function<std::vector<MountEntry>()>;
  // `rename` moves each item in and, when it must not stay, back out
  // (tests give their own).
  explicit FreedesktopTrash(std::string homeTrash, MountSource mounts = currentMounts, uid_t uid = ::getuid(),
                            std::string home = {}, ExclusiveRename rename = renameNoReplace);

  using Trash::trashItems;
  std::vector<TrashMoveOutcome> trashItems(const std::vector<TrashRequest>& items) override;
  // Chooses every item's place first (each parent folder and each volume's
  // Trash opened once for the batch), hands the places to `noteAhead`, then
  // writes each item's information under a temporary name, renames it to
  // its own name and moves the item.
  std::vector<TrashMoveOutcome> trashItems(const std::vector<TrashRequest>& items,
                                           const TrashNoteAhead& noteAhead) override;
  InterruptedMove settleInterruptedMove(const TrashPlacement& placement) override;
  std::vector<InterruptedMove> settleInterruptedMoves(const std::vector<TrashPlacement>& placements) override;
  void dropMoveMarks(const std::vector<TrashPlacement>& placements) override;
  int64_t dropMarksOf(const std::vector<std::string>& trashedPaths) override;
  bool removeInfoFor(const std::string& trashedPath) override;
  // Each trash folder's info/ opened once for the run.
  std::unique_ptr<InformationRemoval> informationRemoval() override;
  std::vector<std::string> trashDirectories() override;
  std::vector<TrashListing> list() override;
  std::vector<TrashListing> strayInformation() override;
  std::optional<std::string> recordedOriginalPath(const std::string& trashedPath) override;
  bool removeStrayInformation(const TrashListing& stray) override;
  std::optional<uint64_t> measure() override;
  std::optional<uint64_t> measure(const TrashMeasureBounds& bounds) override;
  TrashEmptied empty(const TrashEmptying& asked) override;

  const std::string& homeTrash() const { return homeTrash_; }

 private:
  struct Destination;
  struct Place;
  struct Batch;
  struct Prepared;
  // The Trash an item goes to: `item` as it lies in `folder`.
  std::optional<Destination> destinationFor(const std::string& path, const FileStatus& item, const FileStatus& folder,
                                            const std::vector<MountEntry>& mounts, TrashFailure& why);
  std::optional<std::string> topdirTrash(const std::string& topdir, TrashFailure& why);
  const Place* placeFor(Batch& batch, const std::string& original, const FileStatus& item, const FileStatus& folder,
                        TrashFailure& why);
  std::optional<Prepared> prepare(Batch& batch, const TrashRequest& request, size_t index, TrashMoveOutcome& outcome);
  bool commit(const Prepared& prepared, TrashMoveOutcome& outcome, bool keepMark);
  InterruptedMove settleAt(int files, int info, const TrashPlacement& placement);
  // Every information file, with or without its item.
  std::vector<TrashListing> listInformation(bool withItem);
  // The folder that relative Path= values of a trash folder count from.
  std::string relativePathBase(const std::string& trashFolder) const;
  std::optional<uint64_t> measureWalk(const TrashMeasureBounds* bounds);

  std::string homeTrash_;
  MountSource mounts_;
  uid_t uid_;
  std::string home_;
  ExclusiveRename rename_;
};

// The status of the folder a move into the Trash folder `trash` lands in:
// its files/, else the nearest existing folder on its way (a Trash not made
// yet is made on that one's file system); links on the way resolved, as
// the Trash resolves them.
std::optional<FileStatus> trashLandingStatus(const std::string& trash);

// Path= of a .trashinfo: RFC 2396 escaping of every byte but the unreserved
// ones and "/".
std::string encodeTrashInfoPath(const std::string& path);
// Undoes the escaping; a "%" not followed by two hex digits stays as it is.
std::string decodeTrashInfoPath(const std::string& text);

struct TrashInfo {
  std::string path;  // decoded, as written (relative for a $topdir trash)
  std::optional<Date> deletionDate;
};
// Reads the [Trash Info] group; nothing when Path= is missing.
std::optional<TrashInfo> parseTrashInfo(const std::string& text);

}  // namespace bm
