#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/Date.h"
#include "platform/FileStatus.h"

namespace bm {

struct HomePaths;

// The object a caller checked before asking for its move. The Trash compares
// it with what it finds under the item's opened parent just before the
// rename, so a folder swapped on the way never hands it another object.
struct ExpectedIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  std::optional<FileTime> changed;
  std::optional<FileTime> born;  // {0, 0} stands for "not reported"
  bool matches(const FileStatus& status) const;
  bool operator==(const ExpectedIdentity&) const = default;
};

// One item to move: its absolute path and, when the caller checked it, the
// identity it must still have.
struct TrashRequest {
  std::string path;
  std::optional<ExpectedIdentity> expected;
};

// Why the Trash refused an item for safety.
enum class TrashRefusal {
  linkInPath,  // a folder on its path is a symbolic link
  changed,     // it is not the object the caller checked, or it changed meanwhile
};

// The step of a move to the Trash at which an item stayed.
enum class TrashStep {
  notAbsolute,                // its path is not absolute
  notAName,                   // "." or ".." among its path's names
  rootFolder,                 // it is the root folder
  openFolder,                 // its folder could not be opened
  linkInPath,                 // a folder on its path is a symbolic link
  readItem,                   // it could not be read
  mountPoint,                 // another file system, or a bind mount, is mounted there
  changed,                    // it is not the object checked, or it changed meanwhile
  makeHomeTrash,              // the home Trash could not be made
  homeTrashElsewhere,         // an item of the home whose volume is not the home Trash `place`'s
  otherSubvolume,             // in the home Trash `place`'s mount, but a subvolume no rename leaves for it
  homeTrashNotOwned,          // the home Trash `place` is not this user's folder
  makeHomeTrashFolder,        // `place` ("files" or "info") of the home Trash could not be made
  homeTrashFolderNotOwned,    // `place` of the home Trash is not this user's folder
  findVolume,                 // its volume is not among the mounts
  openVolume,                 // its volume's folder `place` could not be opened
  makeVolumeTrash,            // the Trash folder `place` on its volume could not be made
  volumeTrashNotOwned,        // the Trash folder `place` is not this user's folder
  openVolumeTrash,            // the Trash folder `place` could not be opened
  makeVolumeTrashFolder,      // `place` ("files" or "info") of its volume's Trash could not be made
  volumeTrashFolderNotOwned,  // `place` of its volume's Trash is not this user's folder
  openTrash,                  // its Trash folder `place` could not be opened
  noFreeName,                 // no free name was left in the Trash
  writeInformation,           // its information file could not be written
  rename,                     // the rename into the Trash failed
  otherVolume,                // the rename crossed into another volume than its Trash `place`
  noteAhead,                  // the move could not be noted ahead; `detail` is the noter's reason
  // A folder on its way moved while it went in, and it could not go back
  // (`error` says why): `place` is where it lies now, empty when the system
  // cannot say. It is not the Trash's: nothing of the move claims it.
  couldNotGoBack,
};

// Why the Trash did not take an item: the step, the errno of the call that
// failed (0 when none did) and the folder concerned.
struct TrashFailure {
  TrashStep step = TrashStep::rename;
  int error = 0;
  std::string place;
  std::string detail;
  bool operator==(const TrashFailure&) const = default;
};

// One item of a trash batch.
struct TrashMoveOutcome {
  std::string originalPath;
  std::optional<std::string> trashedPath;  // where it landed (…/Trash/files/NAME)
  std::optional<TrashFailure> failure;     // why it did not move
  std::optional<TrashRefusal> refusal;     // set when the reason is one of the safety refusals
  // "device:inode" of what lies at trashedPath right after the move; empty
  // when the Trash does not say.
  std::string landedIdentity;
};

// Where one item of a batch is about to go, chosen before anything is
// written in the Trash. A mover notes it ahead, so that an interruption can
// be settled at the next start from the note alone.
struct TrashPlacement {
  std::string originalPath;   // as requested
  std::string trashFolder;    // …/Trash, or $topdir/.Trash-$uid
  std::string name;           // in files/; its information is info/NAME.trashinfo
  std::string infoTemporary;  // in info/: the information is written here first, then renamed
  std::string information;    // the exact text of its information file
  uint64_t device = 0;        // the object that moves
  uint64_t inode = 0;
  bool operator==(const TrashPlacement&) const = default;
};
// Asked once per batch after the places are chosen and before anything is
// written into the Trash; a reason stops the batch (nothing of it moves).
using TrashNoteAhead = std::function<std::optional<std::string>(const std::vector<TrashPlacement>&)>;

// What the next start finds of a move that a noted placement describes.
struct InterruptedMove {
  enum class State {
    arrived,  // the item lies in the Trash under its noted name, as that object
    absent,   // it never arrived; what this move provably wrote is gone now
    unknown,  // the placement names no trash folder of this user, or it could not be read
  };
  State state = State::unknown;
  std::string trashedPath;         // arrived
  int64_t removedInformation = 0;  // files of this move's information removed
};

struct TrashListing {
  std::string trashedPath;   // …/files/NAME
  std::string infoPath;      // …/info/NAME.trashinfo
  std::string originalPath;  // decoded Path=
  std::optional<Date> deletionDate;
};

// What an emptying of the Trash left, as a record the screens word: the
// path and the system's error, or another file system mounted there.
struct TrashEmptyError {
  enum class Kind { notRemoved, notOpened, otherMount };
  Kind kind = Kind::notRemoved;
  std::string path;
  int error = 0;  // errno; 0 for otherMount
  bool operator==(const TrashEmptyError&) const = default;
};

// What the user agreed to erase: what the Trash held when they confirmed
// emptying it. An item that arrives later stays, whoever puts it there.
struct TrashEmptying {
  // When they confirmed, on the wall clock; nothing: when the emptying
  // begins to read the Trash.
  std::optional<Date> confirmedAt;
};

// One item an emptying erased: where it lay in a trash files/ folder and
// "device:inode" of what lay there.
struct ErasedTrashItem {
  std::string trashedPath;
  std::string identity;
  bool operator==(const ErasedTrashItem&) const = default;
};

// What an emptying did.
struct TrashEmptied {
  std::vector<TrashEmptyError> errors;  // what it could not erase
  std::vector<ErasedTrashItem> erased;  // each item of a files/ folder it erased, whole
  // Items that arrived after the confirmation, or as the Trash was read,
  // and stay.
  uint64_t arrivedSince = 0;
};

// Limits of a measurement that must answer soon or not at all.
struct TrashMeasureBounds {
  std::stop_token stop;
  double timeLimitSeconds = 15;  // on the monotonic clock
  uint64_t entryLimit = 2000000;
  int depthLimit = 255;  // folders deeper than this are not entered
};

// The freedesktop.org Trash, version 1.0. Home trash at
// $XDG_DATA_HOME/Trash; an item on another device goes to $topdir/.Trash/$uid
// (when that is a sticky, non-link folder) or $topdir/.Trash-$uid (made 0700);
// otherwise it is not trashable. The .trashinfo is written first with O_EXCL
// (a free name is picked: "name", "name.2", ...), then the item is renamed
// with RENAME_NOREPLACE; if the rename fails the info file is removed and the
// item stays where it was. Never copies. A symbolic link is trashed as the
// link itself, but a link among the folders of a path is refused: every
// folder is opened without following links and the item is moved relative
// to that descriptor.
class Trash {
 public:
  virtual ~Trash() = default;

  virtual std::vector<TrashMoveOutcome> trashItems(const std::vector<TrashRequest>& items) = 0;
  // The same, with the places chosen for the batch handed to `noteAhead`
  // before anything is written. A Trash that chooses no places hands only
  // the original paths.
  virtual std::vector<TrashMoveOutcome> trashItems(const std::vector<TrashRequest>& items,
                                                   const TrashNoteAhead& noteAhead);
  // The same for paths whose identity nobody checked.
  std::vector<TrashMoveOutcome> trashItems(const std::vector<std::string>& paths);

  // At the next start, for a placement noted ahead: whether its item
  // arrived; what that move's mover wrote and no longer needs goes (its
  // temporary, and, when the item never arrived, information under its name
  // only while that is provably the file the mover wrote). Never touches
  // anything a placement does not name, information of another program (of
  // whatever text), nor a folder that is not one of this user's trash
  // folders.
  virtual InterruptedMove settleInterruptedMove(const TrashPlacement&) { return {}; }
  // The same for many, in order; the trash folders are found and opened once.
  virtual std::vector<InterruptedMove> settleInterruptedMoves(const std::vector<TrashPlacement>& placements);
  // A batch moved with `noteAhead` keeps each moved item's temporary
  // information (a second link to its information) as the mark of this
  // app's move, which the next start requires before it journals an
  // arrival; once the journal holds the batch, the mover drops them here.
  // Removes only the noted temporaries.
  virtual void dropMoveMarks(const std::vector<TrashPlacement>&) {}
  // At the next start: the marks a move left beside the information of
  // items the journal holds (`trashedPaths`, …/files/NAME), which a kill
  // after the journal's save kept from going. Removes only temporaries of
  // this app's pattern that are a second link to such an item's
  // information, in this user's trash folders; how many went.
  virtual int64_t dropMarksOf(const std::vector<std::string>&) { return 0; }
  // After Put Back found an item back at `originalPath` without having
  // moved it (an earlier run ended between its rename and its record):
  // removes the item's information while no item lies under its name in
  // files/ and it names `originalPath`. False when it was not removed.
  virtual bool removeStaleInformation(const std::string& trashedPath, const std::string& originalPath);

  // Removes the .trashinfo that belongs to an item in a trash `files/` folder
  // (after Put Back has renamed the item out). False when there was none.
  virtual bool removeInfoFor(const std::string& trashedPath) = 0;
  // The same for the items of one Put Back run: what the Trash opens for
  // one item it may keep for the next until the run lets this go.
  class InformationRemoval {
   public:
    virtual ~InformationRemoval() = default;
    virtual bool remove(const std::string& trashedPath) = 0;
  };
  virtual std::unique_ptr<InformationRemoval> informationRemoval();

  // The trash folders of this user (home trash first, then the per-device ones
  // that exist on mounted file systems).
  virtual std::vector<std::string> trashDirectories() = 0;
  virtual std::vector<TrashListing> list() = 0;
  // Information files whose item is not in files/ (trashedPath names where
  // it would be): what a move cut short between its information and its
  // rename leaves behind. A Trash without information files has none.
  virtual std::vector<TrashListing> strayInformation() { return {}; }
  // Removes one of them, only while its item is still missing. False when
  // it was not removed.
  virtual bool removeStrayInformation(const TrashListing&) { return false; }
  // The exact original path the information of an item in a trash files/
  // folder records; nothing without readable information.
  virtual std::optional<std::string> recordedOriginalPath(const std::string&) { return std::nullopt; }
  // Allocated bytes of everything in the trash folders' files/ folders;
  // nothing when some of it cannot be read (an unknown size, not an empty
  // Trash).
  virtual std::optional<uint64_t> measure() = 0;
  // The same within bounds, counting files and links only (a folder's own
  // blocks are not the user's data); nothing when stopped, out of time or
  // past the entry limit, rather than a partial total.
  virtual std::optional<uint64_t> measure(const TrashMeasureBounds&) { return measure(); }
  // Removes what files/ and info/ of every trash folder held when the user
  // confirmed (`asked`), descriptor-relatively, each item only while it is
  // still the object that was there then; what arrived since stays.
  virtual TrashEmptied empty(const TrashEmptying& asked) = 0;
};

}  // namespace bm
