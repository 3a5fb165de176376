#include "vault/TrashRestore.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <system_error>
#include <variant>

#include "base/LstatIdentityToken.h"
#include "base/SaturatingAdd.h"
#include "fs/PathPolicy.h"
#include "platform/FileStatus.h"
#include "platform/Logging.h"
#include "platform/Trash.h"
#include "platform/Unicode.h"
#include "platform/UserDirectories.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultRules.h"

namespace bm {
namespace {

[[noreturn]] void throwErrno(int error) {
  throw std::system_error(error ? error : EIO, std::generic_category());
}

}  // namespace

TrashRestore::ParentDirectory TrashRestore::openParentDirectory(const std::string& path, bool createMissing,
                                                                MadeFolders* made) {
  const std::string normalized = normalizeAbsolutePath(path);
  const size_t slash = normalized.rfind('/');
  if (normalized == "/" || slash == std::string::npos) throwErrno(EINVAL);
  MadeFolders ours;
  UniqueFd parent = openDirectoryFromRoot(slash == 0 ? "/" : normalized.substr(0, slash),
                                          createMissing ? (made ? made : &ours) : nullptr);
  if (!parent) throwErrno(errno);
  return {std::move(parent), normalized.substr(slash + 1)};
}

std::optional<std::string> TrashRestore::identityToken(const std::string& path) {
  try {
    ParentDirectory parent = openParentDirectory(path, false);
    const std::optional<FileStatus> status = statAt(parent.fd.get(), parent.name);
    if (!status) return std::nullopt;
    return deviceInodeText(status->device, status->inode);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool stillInTrash(const JournalEntry& entry, const IdentityReader& identityOf) {
  for (const TrashedItem& item : entry.items) {
    if (!item.inTrash() || item.identityToken.empty()) continue;
    if (identityOf(item.trashPath) == item.identityToken) return true;
  }
  return false;
}

bool TrashRestore::goneFromTrash(const std::string& trashPath, const std::string& identity) {
  try {
    ParentDirectory parent = openParentDirectory(trashPath, false);
    errno = 0;
    const std::optional<FileStatus> status = statAt(parent.fd.get(), parent.name);
    if (!status) return errno == ENOENT;
    return !identity.empty() && deviceInodeText(status->device, status->inode) != identity;
  } catch (const std::exception&) {
    // A Trash folder that cannot be opened (a drive not plugged in, no
    // permission) proves nothing about what it holds.
    return false;
  }
}

void noteEmptiedTrash(ReclaimJournal& journal, const std::vector<ErasedTrashItem>& erased) {
  if (erased.empty()) return;
  std::map<std::string, std::string> identities;
  for (const ErasedTrashItem& item : erased) identities.emplace(item.trashedPath, item.identity);
  journal.markEmptied(identities);
}

namespace {

constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD";

PutBackReason reasonOf(int error, PutBackReason::Kind linked) {
  if (error == ELOOP) return {linked};
  return {PutBackReason::Kind::systemError, error};
}

// The exact path to put an item back to. A recorded path with U+FFFD in it
// may stand for bytes that were not UTF-8 (journals written before the
// exact bytes were kept): only the Trash's own record of the item, read the
// same way, says which.
// Null when the bytes cannot be told; a path read from the Trash is kept in
// `recorded`.
const std::string* exactOriginalPath(const TrashedItem& item, Trash& trash, std::optional<std::string>& recorded) {
  if (item.originalPath.find(kReplacementCharacter) == std::string::npos) return &item.originalPath;
  recorded = trash.recordedOriginalPath(item.trashPath);
  if (recorded && utf8WithReplacement(*recorded) == item.originalPath) return &*recorded;
  return nullptr;
}

// An item that an earlier run put back before it could record so: nothing
// under its name in the Trash, the recorded object at its original path.
bool alreadyBack(const TrashedItem& item, const std::string& original) {
  return !item.identityToken.empty() && lstatIdentityToken(original) == item.identityToken;
}

enum class Restored { now, before };

// The folders one run opens: each distinct parent once, from "/" and never
// through a link, then used for every item in it while it is still the
// folder its path names (another program may rename it meanwhile, out of
// the home or into a secret folder): one that moved is opened afresh. A
// folder made for an item that could not go back is taken away, and
// forgotten here.
class RunFolders {
 public:
  struct Parent {
    int fd = -1;                          // owned here
    const std::string* folder = nullptr;  // the open folder's own name, until forgotten
    const FileStatus* status = nullptr;   // of `fd`, owned here
    std::string name;
  };
  // Throws std::system_error as openParentDirectory.
  Parent parentOf(const std::string& path, MadeFolders* made) {
    // Nearly every path is already normal: looked up as it is.
    std::string normalized;
    std::string_view normal = path;
    if (!isNormalAbsolutePath(path)) normal = normalized = normalizeAbsolutePath(path);
    const size_t slash = normal.rfind('/');
    if (normal == "/" || slash == std::string_view::npos) throwErrno(EINVAL);
    const std::string_view folder = slash == 0 ? std::string_view("/") : normal.substr(0, slash);
    // Items of one folder come one after another: the last folder first.
    if (last_ == open_.end() || last_->first != folder) last_ = open_.find(folder);
    if (last_ != open_.end() && !isStillAt(last_->second.fd.get(), folder, last_->second.status, mounts_)) {
      open_.erase(last_);
      last_ = open_.end();
    }
    if (last_ == open_.end()) {
      UniqueFd fd = openDirectoryFromRoot(std::string(folder), made);
      if (!fd) throwErrno(errno);
      const std::optional<FileStatus> status = statFd(fd.get());
      if (!status) throwErrno(errno);
      last_ = open_.emplace(std::string(folder), Open{std::move(fd), *status}).first;
    }
    return {last_->second.fd.get(), &last_->first, &last_->second.status, std::string(normal.substr(slash + 1))};
  }
  // Whether a mount came or went since the run began.
  MountChanges& mounts() { return mounts_; }
  // Folders made for `folder` went again: it and what lies below are not open any more.
  // A copy: the caller's name is a key this erases.
  void forget(const std::string folder) {
    std::erase_if(open_, [&](const auto& open) { return open.first == folder || pathIsWithin(open.first, folder); });
    last_ = open_.end();
  }

 private:
  struct Open {
    UniqueFd fd;
    FileStatus status;
  };
  // Made before any folder of the run is opened.
  MountChanges mounts_;
  std::map<std::string, Open, std::less<>> open_;
  std::map<std::string, Open, std::less<>>::iterator last_ = open_.end();
};

// The judge of the places one run puts items back to. Once a folder's rules
// are known, an entry of it is judged by its name, as its whole path would
// be; a name the rules refuse, or a path they cannot tell, goes to the
// whole judge for its reason.
class RunJudge {
 public:
  explicit RunJudge(const PutBackPlaces& places) : places_(places) {}
  std::optional<PutBackReason> refusal(const std::string& path) {
    if (path.size() > 1 && isNormalAbsolutePath(path)) {
      const size_t slash = path.rfind('/');
      const std::string_view folder = slash == 0 ? std::string_view("/") : std::string_view(path).substr(0, slash);
      const std::string_view name = std::string_view(path).substr(slash + 1);
      if (!containsNonASCII(name)) {
        if (!folder_ || *folder_ != folder) {
          // The folder is named only once its rules are known.
          folder_.reset();
          names_ = places_.policy.protection().entryNames(folder, ProtectionUse::move);
          folder_ = std::string(folder);
        }
        char buffer[256];
        std::string heap;
        if (names_ && !names_->refuses(name, asciiLowered(name, buffer, heap))) return std::nullopt;
      }
    }
    return putBackRefusal(places_, path);
  }

 private:
  const PutBackPlaces& places_;
  std::optional<std::string> folder_;
  std::optional<Protection::EntryNames> names_;
};

// Puts one item back; why it stays in the Trash otherwise.
std::variant<Restored, PutBackReason> restoreOne(const TrashedItem& item, Trash& trash, RunJudge& judge,
                                                 TrashRestore::ExclusiveRename rename, RunFolders& folders) {
  try {
    using Kind = PutBackReason::Kind;
    if (std::optional<PutBackReason> refused = judge.refusal(item.originalPath)) return *refused;
    RunFolders::Parent from;
    try {
      from = folders.parentOf(item.trashPath, nullptr);
    } catch (const std::system_error& error) {
      if (error.code().value() == ENOENT) {
        if (alreadyBack(item, item.originalPath)) return Restored::before;
        return PutBackReason{Kind::goneFromTrash};
      }
      return reasonOf(error.code().value(), Kind::trashPlaceLinked);
    }
    if (item.identityToken.empty()) return PutBackReason{Kind::noIdentity};
    const std::optional<FileStatus> status = statAt(from.fd, from.name);
    if (!status) {
      if (errno == ENOENT && alreadyBack(item, item.originalPath)) return Restored::before;
      return PutBackReason{Kind::goneFromTrash};
    }
    if (!isDeviceInodeText(item.identityToken, status->device, status->inode))
      return PutBackReason{Kind::otherInTrashPlace};
    std::optional<std::string> recorded;
    const std::string* original = exactOriginalPath(item, trash, recorded);
    if (!original) return PutBackReason{Kind::notUtf8};
    MadeFolders made;
    RunFolders::Parent to;
    try {
      to = folders.parentOf(*original, &made);
    } catch (const std::system_error& error) {
      made.removeAll();
      return reasonOf(error.code().value(), Kind::wayBackLinked);
    }
    // Never over anything. A file system without RENAME_NOREPLACE answers
    // EINVAL: the item stays, there is no plain-rename fallback.
    if (rename(from.fd, from.name.c_str(), to.fd, to.name.c_str()) == 0) {
      // Its folder proved still the one its path names once the item is in:
      // renamed meanwhile (out of the home, into a secret folder) or covered
      // by a mount, it may have taken the item elsewhere, and the item goes
      // back into the Trash. Where it cannot, the reason says where it lies.
      if (isStillAt(to.fd, *to.folder, *to.status, folders.mounts())) return Restored::now;
      const RenameUndo undo = undoRename(to.fd, to.name, *to.folder, from.fd, from.name, rename);
      if (!made.empty()) made.removeAll();
      folders.forget(*to.folder);
      return PutBackReason{Kind::wayBackMoved, undo.error, undo.liesAt};
    }
    const int error = errno;
    if (!made.empty()) {
      made.removeAll();  // no folder stays behind for an item that is not there
      folders.forget(*to.folder);
    }
    if (error == EEXIST) return PutBackReason{Kind::nameTaken};
    if (error == EINVAL) return PutBackReason{Kind::unsafeFileSystem};
    return PutBackReason{Kind::systemError, error};
  } catch (const std::exception& error) {
    return PutBackReason{PutBackReason::Kind::failed, 0, error.what()};
  }
}

}  // namespace

TrashRestoreResult TrashRestore::restoreItems(const std::vector<TrashedItem>& items, Trash& trash,
                                              const PutBackPlaces& places, ExclusiveRename rename) {
  TrashRestoreResult result;
  RunFolders folders;
  RunJudge judge(places);
  const std::unique_ptr<Trash::InformationRemoval> information = trash.informationRemoval();
  for (const TrashedItem& item : items) {
    if (item.restored) continue;
    using Kind = PutBackReason::Kind;
    const std::variant<Restored, PutBackReason> outcome =
        item.emptied ? std::variant<Restored, PutBackReason>(PutBackReason{Kind::emptied})
        : item.strandedAt
            ? std::variant<Restored, PutBackReason>(PutBackReason{Kind::leftElsewhere, 0, *item.strandedAt})
            : restoreOne(item, trash, judge, rename, folders);
    if (const PutBackReason* why = std::get_if<PutBackReason>(&outcome)) {
      if (why->kind == Kind::wayBackMoved && why->error != 0) {
        // Out of the Trash and not back: its information would describe
        // whatever took its name there, so it goes.
        logLine("journal",
                "Could not return to the Trash: " + utf8WithReplacement(item.originalPath) + ": " + logText(*why));
        result.strandedAt.emplace(item.trashPath, why->detail);
        try {
          information->remove(item.trashPath);
        } catch (const std::exception& error) {
          logLine("journal", std::string("Removing the Trash info of ") + item.trashPath + ": " + error.what());
        }
      } else {
        logLine("journal", "Left in the Trash: " + utf8WithReplacement(item.originalPath) + ": " + logText(*why));
      }
      result.skipped.push_back(item.originalPath);
      result.reasons.push_back(*why);
      continue;
    }
    try {
      if (std::get<Restored>(outcome) == Restored::before) {
        // Back before this run (another program put it back, or a run that
        // ended first): said so, never counted as put back by this one.
        result.alreadyBackIDs.insert(item.trashPath);
        result.alreadyBackBytes = saturatingAdd(result.alreadyBackBytes, item.bytes);
        // Only while no item lies under its name and it names this path.
        trash.removeStaleInformation(item.trashPath, item.originalPath);
        continue;
      }
      result.restoredIDs.insert(item.trashPath);
      result.restoredBytes = saturatingAdd(result.restoredBytes, item.bytes);
      if (!information->remove(item.trashPath)) logLine("journal", "No Trash info to remove for " + item.trashPath);
    } catch (const std::exception& error) {
      // The item is back; only the desktop's listing is stale.
      logLine("journal", std::string("Removing the Trash info of ") + item.trashPath + ": " + error.what());
    }
  }
  return result;
}

PutBackPlaces::PutBackPlaces(const PathPolicy& policy) : policy(policy) {}

namespace {

// What the one judge says of a move from `path`.
std::optional<PutBackReason> moveRefusal(const PathPolicy& policy, const std::string& path) {
  using Kind = PutBackReason::Kind;
  const std::optional<ProtectionReason> reason = policy.protection().judge(path, ProtectionUse::move);
  if (!reason) return std::nullopt;
  if (*reason == ProtectionReason::outsideHome || path == policy.home()) return PutBackReason{Kind::outsideHome};
  if (*reason == ProtectionReason::trash || policy.isTrashFolderOrAncestor(path)) return PutBackReason{Kind::inTrash};
  if (*reason == ProtectionReason::staysWhole) return PutBackReason{Kind::staysWhole};
  return PutBackReason{Kind::personal};
}

}  // namespace

std::optional<PutBackReason> putBackRefusal(const PutBackPlaces& places, const std::string& path) {
  const PathPolicy& policy = places.policy;
  // Only a path already in the form the policy gives one goes back.
  if (!isNormalAbsolutePath(path)) return PutBackReason{PutBackReason::Kind::notPlainPath};
  return moveRefusal(policy, path);
}

std::function<std::optional<std::string>(const std::string&)> interruptedMoveJudge(
    std::shared_ptr<const PathPolicy> policy) {
  auto places = std::make_shared<const PutBackPlaces>(*policy);
  return [policy = std::move(policy), places](const std::string& path) -> std::optional<std::string> {
    if (std::optional<PutBackReason> refused = putBackRefusal(*places, path)) return logText(*refused);
    return std::nullopt;
  };
}

std::vector<TrashedItem> trashedItemsFromMoves(const std::map<std::string, std::string>& moved,
                                               const std::map<std::string, uint64_t>& sizes, const std::string& group,
                                               const std::map<std::string, std::string>& targetIDs) {
  std::vector<TrashedItem> records;
  records.reserve(moved.size());
  for (const auto& [from, to] : moved) {
    TrashedItem item;
    item.originalPath = from;
    item.trashPath = to;
    auto size = sizes.find(from);
    item.bytes = size == sizes.end() ? 0 : size->second;
    item.identityToken = TrashRestore::identityToken(to).value_or("");
    item.group = group;
    auto target = targetIDs.find(from);
    if (target != targetIDs.end()) item.targetID = target->second;
    records.push_back(std::move(item));
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const TrashedItem& a, const TrashedItem& b) { return a.bytes > b.bytes; });
  return records;
}

}  // namespace bm
