#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Date.h"
#include "scan/ReviewHomeWalk.h"
#include "scan/ReviewProgress.h"
#include "scan/ReviewScope.h"
#include "scan/ReviewWalkResult.h"

namespace bm {

// Where one duplicates review looks. A review of the whole home folder has
// `root` equal to `home`. `configHome` is that home's configuration folder,
// whose user-dirs.dirs names the folders whose copies are kept first (empty:
// <home>/.config).
struct DuplicateScope {
  std::string root;
  std::string home;
  std::string configHome = {};

  // The walk scope: the root, the private, cloud, Trash and cache folders of
  // the home folder left out; for the whole home folder also the hidden
  // folders directly in home. Both paths are normalised first, so
  // "/home/u/" is the whole home folder and not a picked folder.
  ReviewScope reviewScope() const;
  bool isWholeHome() const;

  bool operator==(const DuplicateScope&) const = default;
};

struct DuplicateOptions {
  uint64_t minimumBytes = 1'048'576;
  int64_t sampleBytes = 65'536;  // from the head and from the tail
  double walkBudget = 30.0;
  double compareBudget = 60.0;  // the sample stage starts nothing after its first half
  int64_t maximumGroups = 1000;

  bool operator==(const DuplicateOptions&) const = default;
};

// What starts a copy: a menu (or autostart) entry's Exec, or its name as a
// command in a folder of the user's PATH.
struct ProgramUse {
  enum class Kind { menuEntry, command };
  Kind kind = Kind::menuEntry;
  std::string name;  // the entry's Name, or the command's name
  bool operator==(const ProgramUse&) const = default;
};

// One physical copy in a group: the representative of the paths that share
// its storage (hard links, clones).
struct DuplicateFile {
  std::string path;
  std::vector<std::string> sharedWith;  // the other names of this storage
  uint64_t physicalBytes = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t changedSec = 0;
  int64_t changedNsec = 0;
  Date born;
  // On a file system that shares extents: the bytes only this copy holds.
  // A reflinked copy frees only these; absent elsewhere.
  std::optional<uint64_t> privateBytes;
  // Known once the vault judged the group: false when it refuses this copy,
  // which then stays whatever is ticked.
  bool mayMove = true;
  // A program that starts this copy: moving it would break that program.
  std::optional<ProgramUse> startedBy;
  // The app this copy installed, when the Sweep takes it as an installer
  // already used: it does not stay, whatever this review may move.
  std::optional<std::string> usedInstallerOf;

  // Removing it alone frees nothing: it has other names, or every block of
  // it is shared with a reflinked copy.
  bool isShared() const { return !sharedWith.empty() || (privateBytes && *privateBytes == 0); }
  // What moving this copy would give back.
  uint64_t freeableBytes() const;

  bool operator==(const DuplicateFile&) const = default;
};

struct DuplicateGroup {
  std::string id;  // SHA-256 of the contents, 64 lower-case hex digits
  uint64_t size = 0;
  std::vector<DuplicateFile> files;  // the suggested keep first
  std::string suggestedKeep;

  // The copies other than `keep` that stand alone, in order: what the group
  // holds beyond one copy, whether the vault lets each move or not.
  std::vector<DuplicateFile> extraCopies(const std::string& keep) const;
  std::vector<DuplicateFile> extraCopies() const { return extraCopies(suggestedKeep); }
  uint64_t extraBytes() const;
  std::string fileName() const;
  // Every copy beside the keep shares its storage: the group frees nothing,
  // whatever the vault says.
  bool sharesEverything() const;

  bool operator==(const DuplicateGroup&) const = default;
};

struct DuplicateReport {
  std::vector<DuplicateGroup> groups;  // most space first
  DuplicateScope scope;
  uint64_t scannedCount = 0;
  int64_t comparedFiles = 0;
  int64_t cloneCopiesIgnored = 0;
  int64_t hardLinksIgnored = 0;
  bool truncated = false;
  uint64_t unconfirmedBytes = 0;
  int64_t datalessSkipped = 0;
  std::vector<std::string> warnings;
  uint64_t durationMs = 0;

  uint64_t extraBytes() const;
  int64_t extraCopyCount() const;

  bool operator==(const DuplicateReport&) const = default;
};

// The input of one comparison.
struct DuplicateCandidates {
  DuplicateScope scope;
  ReviewWalkResult walk;
  Date started;  // the walk's start: the report's duration includes the walk

  // The candidates of a whole-home review, filtered from the cached home walk:
  // no packages, and only files whose folder the duplicates scope takes in.
  // `configHome`: the walked home's configuration folder.
  static DuplicateCandidates fromHomeWalk(const ReviewHomeWalk& homeWalk, const std::string& configHome);

  bool operator==(const DuplicateCandidates&) const = default;
};

using ReviewProgressHandler = std::function<void(const ReviewProgress&)>;

}  // namespace bm
