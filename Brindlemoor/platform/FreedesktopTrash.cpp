#include "platform/FreedesktopTrash.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <tuple>

#include "platform/BoundedFile.h"
#include "platform/FileStatus.h"
#include "platform/HexDigits.h"
#include "platform/HomePaths.h"
#include "platform/Logging.h"
#include "platform/UniqueFd.h"

namespace bm {
namespace {

constexpr const char* kInfoSuffix = ".trashinfo";

// Held while an item moves in after its information was written, and while
// emptying decides that some information has no item: an item on its way in
// must not lose its information.
std::mutex informationLock;

// What this process's moves put into a Trash lately, and when, on the wall
// clock: an emptying leaves out what arrived after the user confirmed by
// this time, which a file system's coarse clock may put a tick too early.
// The newest few thousand, under informationLock.
struct Arrival {
  uint64_t device = 0;
  uint64_t inode = 0;
  double at = 0;
};
constexpr size_t kArrivalsKept = 65536;
std::deque<Arrival> arrivals;

void noteArrival(const FileStatus& item) {
  arrivals.push_back({item.device, item.inode, Date::now().secondsSince1970});
  if (arrivals.size() > kArrivalsKept) arrivals.pop_front();
}

constexpr size_t kInfoSuffixLength = 10;

std::string errnoText(int error = errno) {
  return systemErrorText(error);
}

std::string join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

struct ItemPath {
  std::string folder;  // absolute, without repeated or trailing slashes
  std::string name;
};

// An absolute path as its folder and name; "." and ".." are not names here,
// so the folder named is the one a plain walk from "/" opens.
std::optional<ItemPath> splitItemPath(const std::string& path, TrashStep& why) {
  if (path.empty() || path[0] != '/') {
    why = TrashStep::notAbsolute;
    return std::nullopt;
  }
  if (path.size() > 1 && isNormalAbsolutePath(path)) {
    const size_t slash = path.rfind('/');
    return ItemPath{slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
  }
  std::vector<std::string> names;
  for (size_t at = 1; at <= path.size();) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string name = path.substr(at, slash - at);
    at = slash + 1;
    if (name.empty()) continue;
    if (name == "." || name == "..") {
      why = TrashStep::notAName;
      return std::nullopt;
    }
    names.push_back(std::move(name));
  }
  if (names.empty()) {
    why = TrashStep::rootFolder;
    return std::nullopt;
  }
  ItemPath split{"", names.back()};
  for (size_t i = 0; i + 1 < names.size(); ++i) split.folder += "/" + names[i];
  if (split.folder.empty()) split.folder = "/";
  return split;
}

// The same for Put Back, whose errors are sentences.
std::optional<ItemPath> splitItemPath(const std::string& path, std::string& why) {
  TrashStep step = TrashStep::notAbsolute;
  std::optional<ItemPath> split = splitItemPath(path, step);
  if (!split) {
    why = step == TrashStep::notAbsolute ? "not an absolute path"
          : step == TrashStep::notAName  ? "not a name of an item"
                                         : "the root folder cannot be moved";
  }
  return split;
}

std::string localTimestamp() {
  time_t now = ::time(nullptr);
  tm parts{};
  ::localtime_r(&now, &parts);
  char buffer[32];
  ::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &parts);
  return buffer;
}

// Cuts a name to at most `limit` bytes without splitting a UTF-8 sequence.
// A sequence is at most 4 bytes long: bytes that are no UTF-8 are cut where
// they are, so the name never shrinks to nothing.
std::string fitted(const std::string& name, size_t limit) {
  if (name.size() <= limit) return name;
  size_t end = limit;
  while (end > 0 && limit - end < 3 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  if ((static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) end = limit;
  return name.substr(0, end);
}

bool isPrivateFolder(const std::optional<FileStatus>& status, uid_t uid) {
  return status && status->isDirectory() && status->uid == uid;
}

// files/ and info/ inside a trash folder (the home Trash, or one on a
// volume), made 0700 when missing. The failure names the subfolder.
bool makeTrashSubfolders(int trashFd, uid_t uid, bool homeTrash, TrashFailure& why) {
  const TrashStep cannotMake = homeTrash ? TrashStep::makeHomeTrashFolder : TrashStep::makeVolumeTrashFolder;
  const TrashStep notOwned = homeTrash ? TrashStep::homeTrashFolderNotOwned : TrashStep::volumeTrashFolderNotOwned;
  for (const char* name : {"files", "info"}) {
    if (::mkdirat(trashFd, name, 0700) != 0 && errno != EEXIST) {
      why = TrashFailure{cannotMake, errno, name, {}};
      return false;
    }
    if (!isPrivateFolder(statAt(trashFd, name), uid)) {
      why = TrashFailure{notOwned, 0, name, {}};
      return false;
    }
  }
  return true;
}

using DirectoryVisitor = std::function<void(int dirfd, const std::string& name)>;

// Calls `visit` for each entry of the open directory (not "." or "..").
bool forEachEntry(int dirfd, const DirectoryVisitor& visit) {
  int copy = ::dup(dirfd);
  if (copy < 0) return false;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return false;
  }
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  for (const std::string& name : names) visit(dirfd, name);
  return true;
}

// Adds up allocated bytes below a folder. Another file system mounted
// inside counts nothing, as emptying leaves it alone; a hard-linked file
// counts once. What cannot be read clears `complete`; with bounds, a stop,
// the deadline or the entry budget ends the walk with `exceeded`.
struct MeasureWalk {
  std::set<std::pair<uint64_t, uint64_t>> linked;
  bool complete = true;
  bool exceeded = false;
  const TrashMeasureBounds* bounds = nullptr;
  uint64_t entries = 0;
  uint64_t deadline = 0;  // uptime nanoseconds, with bounds

  bool countsEntry() {
    if (!bounds) return true;
    ++entries;
    if (entries > bounds->entryLimit) exceeded = true;
    // The stop and the clock are looked at every 4,096th entry only.
    if (entries % 4096 == 0 && (bounds->stop.stop_requested() || uptimeNanoseconds() > deadline)) exceeded = true;
    return !exceeded;
  }

  uint64_t folder(int dirfd, const FileStatus& folder, int depth) {
    uint64_t total = 0;
    const int depthLimit = bounds ? bounds->depthLimit : 512;
    const bool listed = forEachEntry(dirfd, [&](int fd, const std::string& name) {
      if (exceeded || !countsEntry()) return;
      auto status = statAt(fd, name);
      if (!status) {
        if (errno != ENOENT) complete = false;
        return;
      }
      if (isOtherMount(*status, folder)) return;
      if (status->linkCount > 1 && !status->isDirectory() && !linked.insert({status->device, status->inode}).second)
        return;
      // Only files and links count, as a move counts what it moved: the
      // Trash then reads what was moved into it.
      if (status->isRegular() || status->isSymlink()) total = saturatingSum(total, status->allocatedBytes());
      if (status->isDirectory() && depth < depthLimit) {
        UniqueFd child(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child)
          total = saturatingSum(total, this->folder(child.get(), *status, depth + 1));
        else if (errno != ENOENT)
          complete = false;
      }
    });
    if (!listed) complete = false;
    if (bounds && bounds->stop.stop_requested()) exceeded = true;
    return total;
  }

  static uint64_t saturatingSum(uint64_t a, uint64_t b) { return a + b < a ? UINT64_MAX : a + b; }
};

// Removes one entry below `dirfd` (whose status is `folder`), a folder's
// contents first. Owned folders without the rights to empty them are opened
// up first. Another file system mounted inside is never entered.
void removeEntry(int dirfd, const FileStatus& folder, const std::string& name, const std::string& path,
                 std::vector<TrashEmptyError>& errors) {
  auto status = statAt(dirfd, name);
  if (!status) {
    if (errno != ENOENT) errors.push_back({TrashEmptyError::Kind::notRemoved, path, errno});
    return;
  }
  if (isOtherMount(*status, folder)) {
    errors.push_back({TrashEmptyError::Kind::otherMount, path, 0});
    return;
  }
  if (status->isDirectory()) {
    if ((status->mode & 0700) != 0700) ::fchmodat(dirfd, name.c_str(), (status->mode & 07777) | 0700, 0);
    UniqueFd child(::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!child) {
      errors.push_back({TrashEmptyError::Kind::notRemoved, path, errno});
      return;
    }
    forEachEntry(child.get(), [&](int fd, const std::string& inner) {
      removeEntry(fd, *status, inner, path + "/" + inner, errors);
    });
  }
  if (::unlinkat(dirfd, name.c_str(), status->isDirectory() ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
    errors.push_back({TrashEmptyError::Kind::notRemoved, path, errno});
}

bool skipMountType(const std::string& type) {
  static const std::set<std::string> pseudo{"proc",        "sysfs",    "cgroup",   "cgroup2",    "devpts",
                                            "mqueue",      "debugfs",  "tracefs",  "securityfs", "pstore",
                                            "bpf",         "configfs", "fusectl",  "hugetlbfs",  "autofs",
                                            "binfmt_misc", "nsfs",     "devtmpfs", "efivarfs"};
  return pseudo.count(type) > 0;
}

}  // namespace

std::string encodeTrashInfoPath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (unsigned char c : path) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                c == '.' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string decodeTrashInfoPath(const std::string& text) {
  return percentDecoded(text);
}

std::optional<TrashInfo> parseTrashInfo(const std::string& text) {
  std::optional<std::string> path;
  std::optional<Date> date;
  bool inGroup = false;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inGroup = line == "[Trash Info]";
    } else if (inGroup && line.rfind("Path=", 0) == 0 && !path) {
      path = decodeTrashInfoPath(line.substr(5));
    } else if (inGroup && line.rfind("DeletionDate=", 0) == 0 && !date) {
      tm parts{};
      const char* rest = ::strptime(line.c_str() + 13, "%Y-%m-%dT%H:%M:%S", &parts);
      if (rest) {
        parts.tm_isdst = -1;
        date = Date::fromSeconds(static_cast<double>(::mktime(&parts)));
      }
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (!path || path->empty()) return std::nullopt;
  return TrashInfo{*path, date};
}

struct FreedesktopTrash::Destination {
  std::string trashDir;
  std::string topdir;  // empty for the home trash: Path= is absolute there
};

FreedesktopTrash::FreedesktopTrash(std::string homeTrash, MountSource mounts, uid_t uid, std::string home,
                                   ExclusiveRename rename)
    : homeTrash_(resolveExistingLinks(homeTrash)),
      mounts_(std::move(mounts)),
      uid_(uid),
      home_(std::move(home)),
      rename_(rename ? rename : renameNoReplace) {}

std::optional<std::string> FreedesktopTrash::topdirTrash(const std::string& topdir, TrashFailure& why) {
  UniqueFd top = openNoSymlinks(AT_FDCWD, topdir, O_PATH | O_DIRECTORY);
  if (!top) {
    why = TrashFailure{TrashStep::openVolume, errno, topdir, {}};
    return std::nullopt;
  }
  const std::string uid = std::to_string(uid_);
  // A shared .Trash counts only when it is a real, sticky folder.
  auto shared = statAt(top.get(), ".Trash");
  if (shared && shared->isDirectory() && (shared->mode & S_ISVTX)) {
    UniqueFd sharedFd = openNoSymlinks(top.get(), ".Trash", O_PATH | O_DIRECTORY);
    if (sharedFd && (::mkdirat(sharedFd.get(), uid.c_str(), 0700) == 0 || errno == EEXIST) &&
        isPrivateFolder(statAt(sharedFd.get(), uid), uid_)) {
      UniqueFd mine = openNoSymlinks(sharedFd.get(), uid, O_PATH | O_DIRECTORY);
      TrashFailure ignored;
      if (mine && makeTrashSubfolders(mine.get(), uid_, false, ignored)) return join(topdir, ".Trash/" + uid);
    }
  }
  const std::string name = ".Trash-" + uid;
  if (::mkdirat(top.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
    why = TrashFailure{TrashStep::makeVolumeTrash, errno, join(topdir, name), {}};
    return std::nullopt;
  }
  if (!isPrivateFolder(statAt(top.get(), name), uid_)) {
    why = TrashFailure{TrashStep::volumeTrashNotOwned, 0, join(topdir, name), {}};
    return std::nullopt;
  }
  UniqueFd mine = openNoSymlinks(top.get(), name, O_PATH | O_DIRECTORY);
  if (!mine) {
    why = TrashFailure{TrashStep::openVolumeTrash, errno, join(topdir, name), {}};
    return std::nullopt;
  }
  if (!makeTrashSubfolders(mine.get(), uid_, false, why)) return std::nullopt;
  return join(topdir, name);
}

std::optional<FreedesktopTrash::Destination> FreedesktopTrash::destinationFor(const std::string& path,
                                                                              const FileStatus& item,
                                                                              const FileStatus& folder,
                                                                              const std::vector<MountEntry>& mounts,
                                                                              TrashFailure& why) {
  std::optional<TrashFailure> homeProblem;
  MadeFolders made;  // kept: what was made is the Trash
  UniqueFd home = openDirectoryFromRoot(homeTrash_, &made);
  if (!home) {
    homeProblem = TrashFailure{TrashStep::makeHomeTrash, errno, homeTrash_, {}};
  } else if (!isPrivateFolder(statFd(home.get()), uid_)) {
    // Another user's folder: that user could take or hide what goes in, so
    // nothing is made or moved there (as with a shared Trash that is not
    // sticky).
    homeProblem = TrashFailure{TrashStep::homeTrashNotOwned, 0, homeTrash_, {}};
  } else if (TrashFailure subfolders; !makeTrashSubfolders(home.get(), uid_, true, subfolders)) {
    homeProblem = subfolders;
  }
  // Where a rename into the home Trash lands: its files/ folder; without
  // one, the nearest existing folder on its way.
  std::optional<FileStatus> landing = home ? statAt(home.get(), "files") : std::nullopt;
  if (!landing || !landing->isDirectory()) landing = trashLandingStatus(homeTrash_);
  if (landing && renameReaches(item, folder, *landing)) {
    if (homeProblem) {
      why = *homeProblem;
      return std::nullopt;
    }
    return Destination{homeTrash_, ""};
  }
  const auto within = [](const std::string& inner, const std::string& outer) {
    return outer == "/" || (inner.size() >= outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                            (inner.size() == outer.size() || inner[outer.size()] == '/'));
  };
  // In the home Trash's mount but another subvolume (a btrfs home whose
  // ~/.cache is a subvolume of its own): no rename reaches the home Trash,
  // and a Trash at the top of that mount is none the user had.
  if (landing && !isOtherMount(item, *landing) && (home_.empty() || within(path, home_))) {
    why = TrashFailure{TrashStep::otherSubvolume, 0, homeTrash_, {}};
    return std::nullopt;
  }
  auto entry = mountEntryFor(mounts, path, item.device);
  if (!entry) {
    why = TrashFailure{TrashStep::findVolume, 0, {}, {}};
    return std::nullopt;
  }
  // An item of the home on the volume that holds the home folder goes to the
  // home Trash or stays: a Trash at the top of that volume (the machine's
  // root, for root's home) is none the user had. A volume mounted inside the
  // home has its own, as on any other disk.
  if (!home_.empty() && within(path, home_) && within(home_, entry->mountPoint)) {
    why = TrashFailure{TrashStep::homeTrashElsewhere, 0, homeTrash_, {}};
    return std::nullopt;
  }
  TrashFailure topdirWhy;
  if (auto dir = topdirTrash(entry->mountPoint, topdirWhy)) return Destination{*dir, entry->mountPoint};
  why = topdirWhy;
  return std::nullopt;
}

std::optional<FileStatus> trashLandingStatus(const std::string& trash) {
  std::string probe = resolveExistingLinks(trash);
  if (std::optional<FileStatus> files = statPath(join(probe, "files")); files && files->isDirectory()) return files;
  while (true) {
    if (std::optional<FileStatus> status = statPath(probe); status && status->isDirectory()) return status;
    const size_t slash = probe.rfind('/');
    if (probe.size() <= 1 || slash == std::string::npos) return std::nullopt;
    probe = slash == 0 ? "/" : probe.substr(0, slash);
  }
}

namespace {

constexpr const char* kTemporaryPrefix = ".bm-";
constexpr const char* kTemporarySuffix = ".part";

// A random stem for the names information is first written under.
std::string randomStem() {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[10] = {};
  if (::getrandom(random, sizeof random, 0) != sizeof random) {
    static std::atomic<unsigned> counter{0};
    const auto mix = static_cast<unsigned>(counter++ * 2654435761u ^ static_cast<unsigned>(::getpid()) ^
                                           static_cast<unsigned>(uptimeNanoseconds()));
    for (size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(mix >> (i * 3));
  }
  std::string stem;
  for (unsigned char byte : random) stem += letters[byte % (sizeof letters - 1)];
  return stem;
}

bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos && name.size() <= NAME_MAX;
}

bool isTemporaryInformationName(const std::string& name) {
  const size_t prefix = std::char_traits<char>::length(kTemporaryPrefix);
  const size_t suffix = std::char_traits<char>::length(kTemporarySuffix);
  return isPlainName(name) && name.size() > prefix + suffix && name.compare(0, prefix, kTemporaryPrefix) == 0 &&
         name.compare(name.size() - suffix, suffix, kTemporarySuffix) == 0;
}

std::string deviceInode(const FileStatus& status) {
  return std::to_string(status.device) + ":" + std::to_string(status.inode);
}

}  // namespace

// One batch's open folders: each item's parent and each volume's trash
// folder are opened once for the whole batch.
struct FreedesktopTrash::Place {
  std::string trashDir;
  std::string topdir;  // empty for the home trash
  UniqueFd info;
  UniqueFd files;
  std::string infoPath;  // trashDir/info and trashDir/files, as they must still be
  std::string filesPath;
  FileStatus infoStatus;  // of `info` and `files`, for their proofs
  FileStatus filesStatus;
};

struct FreedesktopTrash::Batch {
  struct Parent {
    UniqueFd fd;
    FileStatus status;  // its device and mount
    int error = 0;      // why it could not be opened
  };
  // Where an item lies, as its place depends on it: its device, its mount,
  // and whether it is a subvolume's root (which a rename carries across the
  // subvolumes of its mount).
  using Lying = std::tuple<uint64_t, uint64_t, bool>;
  std::vector<MountEntry> mounts;
  std::map<std::string, Parent> parents;                  // by folder
  std::map<std::string, Place> trashes;                   // by trash folder
  std::map<Lying, const Place*> places;                   // null when it has no place
  std::map<Lying, TrashFailure> placeProblems;            // when it has no place
  std::set<std::pair<const Place*, std::string>> chosen;  // names taken in this batch
  std::string temporaryStem = randomStem();
  size_t temporaries = 0;
  bool again = false;  // a round after the first
  // Made with the batch, before any of its folders is opened.
  MountChanges mountChanges;
};

// One item on its way: where it is, what it is and where it goes.
struct FreedesktopTrash::Prepared {
  size_t index = 0;
  int parent = -1;                           // owned by the batch
  const std::string* folder = nullptr;       // where `parent` was opened, owned by the batch
  const FileStatus* folderStatus = nullptr;  // of `parent`, owned by the batch
  MountChanges* mounts = nullptr;            // the batch's
  std::string base;
  // The object that must still be there just before the rename: the one the
  // caller checked, or else the one read here.
  ExpectedIdentity item;
  bool read = false;  // whether it was read here: a missing item is then changed, not unread
  const Place* place = nullptr;
  TrashPlacement placement;
};

const FreedesktopTrash::Place* FreedesktopTrash::placeFor(Batch& batch, const std::string& original,
                                                          const FileStatus& item, const FileStatus& folder,
                                                          TrashFailure& why) {
  const Batch::Lying lying{item.device, item.mountId, isSubvolumeRoot(item, folder)};
  auto known = batch.places.find(lying);
  if (known == batch.places.end()) {
    TrashFailure problem;
    const Place* place = nullptr;
    if (auto destination = destinationFor(original, item, folder, batch.mounts, problem)) {
      auto opened = batch.trashes.find(destination->trashDir);
      if (opened == batch.trashes.end()) {
        UniqueFd trash = openNoSymlinks(AT_FDCWD, destination->trashDir, O_PATH | O_DIRECTORY);
        UniqueFd info = trash ? openNoSymlinks(trash.get(), "info", O_PATH | O_DIRECTORY) : UniqueFd();
        UniqueFd files = trash ? openNoSymlinks(trash.get(), "files", O_PATH | O_DIRECTORY) : UniqueFd();
        const std::optional<FileStatus> infoStatus = info ? statFd(info.get()) : std::nullopt;
        const std::optional<FileStatus> filesStatus = files ? statFd(files.get()) : std::nullopt;
        if (infoStatus && filesStatus)
          opened = batch.trashes
                       .emplace(destination->trashDir,
                                Place{destination->trashDir, destination->topdir, std::move(info), std::move(files),
                                      join(destination->trashDir, "info"), join(destination->trashDir, "files"),
                                      *infoStatus, *filesStatus})
                       .first;
        else
          problem = TrashFailure{TrashStep::openTrash, errno, destination->trashDir, {}};
      }
      if (opened != batch.trashes.end()) place = &opened->second;
    }
    if (!place) batch.placeProblems[lying] = problem;
    known = batch.places.emplace(lying, place).first;
  }
  if (known->second) return known->second;
  why = batch.placeProblems[lying];
  return nullptr;
}

std::optional<FreedesktopTrash::Prepared> FreedesktopTrash::prepare(Batch& batch, const TrashRequest& request,
                                                                    size_t index, TrashMoveOutcome& outcome) {
  const std::string& requested = request.path;
  auto fail = [&](TrashStep step, int error) -> std::optional<Prepared> {
    outcome.failure = TrashFailure{step, error, {}, {}};
    return std::nullopt;
  };
  auto refuse = [&](TrashRefusal refusal, TrashStep step, int error) {
    outcome.refusal = refusal;
    return fail(step, error);
  };
  TrashStep notAnItem = TrashStep::notAbsolute;
  const std::optional<ItemPath> split = splitItemPath(requested, notAnItem);
  if (!split) return fail(notAnItem, EINVAL);

  // Every folder on the way opened without following a link: a folder
  // swapped for one cannot lead the move elsewhere. All that follows is
  // relative to this descriptor.
  auto parent = batch.parents.find(split->folder);
  if (parent == batch.parents.end()) {
    Batch::Parent opened{openNoSymlinks(AT_FDCWD, split->folder, O_PATH | O_DIRECTORY), {}, 0};
    if (!opened.fd) opened.error = errno;
    if (const std::optional<FileStatus> folder = opened.fd ? statFd(opened.fd.get()) : std::nullopt)
      opened.status = *folder;
    parent = batch.parents.emplace(split->folder, std::move(opened)).first;
  }
  if (!parent->second.fd) {
    const int error = parent->second.error;
    return error == ELOOP ? refuse(TrashRefusal::linkInPath, TrashStep::linkInPath, error)
                          : fail(TrashStep::openFolder, error);
  }
  Prepared prepared;
  prepared.index = index;
  prepared.parent = parent->second.fd.get();
  prepared.folder = &parent->first;
  prepared.folderStatus = &parent->second.status;
  prepared.mounts = &batch.mountChanges;
  prepared.base = split->name;
  // What the caller checked is compared just before the rename; it is read
  // here for its mount, and taken as the item when the caller checked
  // nothing.
  const FileStatus& folder = parent->second.status;
  std::optional<FileStatus> item = statAt(prepared.parent, prepared.base);
  if (request.expected) {
    prepared.item = *request.expected;
  } else {
    if (!item) return fail(TrashStep::readItem, errno);
    prepared.item = ExpectedIdentity{item->device, item->inode, item->changed, std::nullopt};
    prepared.read = true;
  }
  // Another file system or a bind mount mounted there cannot be renamed
  // away; no Trash is made for it on that file system. A subvolume's root
  // has a device of its own in its folder's mount and may go.
  FileStatus lying = item ? *item : folder;
  lying.device = prepared.item.device;
  if (item ? isOtherMount(*item, folder) : lying.device != folder.device) return fail(TrashStep::mountPoint, EBUSY);

  const std::string original = join(split->folder, split->name);
  TrashFailure noPlace;
  prepared.place = placeFor(batch, original, lying, folder, noPlace);
  if (!prepared.place) {
    outcome.failure = std::move(noPlace);
    return std::nullopt;
  }
  const Place& place = *prepared.place;

  std::string recorded = original;
  if (!place.topdir.empty()) {
    const std::string prefix = place.topdir == "/" ? "/" : place.topdir + "/";
    if (original.rfind(prefix, 0) == 0) recorded = original.substr(prefix.size());
  }
  TrashPlacement& placement = prepared.placement;
  placement.originalPath = requested;
  placement.trashFolder = place.trashDir;
  placement.information =
      "[Trash Info]\nPath=" + encodeTrashInfoPath(recorded) + "\nDeletionDate=" + localTimestamp() + "\n";
  placement.device = prepared.item.device;
  placement.inode = prepared.item.inode;
  placement.infoTemporary =
      kTemporaryPrefix + batch.temporaryStem + "-" + std::to_string(batch.temporaries++) + kTemporarySuffix;

  // A name not taken by another item of the batch. The first round takes
  // the item's own name without looking: neither the information's link nor
  // the rename replaces anything, so a name in use sends the item round
  // again, where info/ and files/ are looked at.
  const size_t room = NAME_MAX - kInfoSuffixLength;
  const std::string first = fitted(prepared.base, room);
  const std::string stem = fitted(prepared.base, room - 6);
  for (int attempt = 1; attempt < 100000; ++attempt) {
    std::string name = attempt == 1 ? first : stem + "." + std::to_string(attempt);
    if (batch.chosen.count({&place, name}) ||
        (batch.again && (statAt(place.info.get(), name + kInfoSuffix) || statAt(place.files.get(), name))))
      continue;
    batch.chosen.insert({&place, name});
    placement.name = std::move(name);
    return prepared;
  }
  return fail(TrashStep::noFreeName, EEXIST);
}

// Writes the item's information under its temporary name, gives it its own
// name (never over another's), then moves the item. True when its place was
// taken meanwhile, so it may try another.
bool FreedesktopTrash::commit(const Prepared& prepared, TrashMoveOutcome& outcome, bool keepMark) {
  const TrashPlacement& placement = prepared.placement;
  const Place& place = *prepared.place;
  auto fail = [&](TrashStep step, int error, std::string place = {}) {
    outcome.failure = TrashFailure{step, error, std::move(place), {}};
    return false;
  };
  const int info = place.info.get();
  const std::string infoName = placement.name + kInfoSuffix;
  // From its information to its move, the item is not taken for an orphan.
  std::lock_guard<std::mutex> settling(informationLock);
  UniqueFd written(
      ::openat(info, placement.infoTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!written) return fail(TrashStep::writeInformation, errno);
  if (!writeAll(written.get(), placement.information) || ::close(written.release()) != 0) {
    const int error = errno;
    ::unlinkat(info, placement.infoTemporary.c_str(), 0);
    return fail(TrashStep::writeInformation, error);
  }
  // Complete before it carries its name: a kill never leaves it empty there.
  // The name is a second link to the temporary, which stays until the item
  // is in, and with a note ahead until the journal holds the move: after a
  // kill, information under the item's name that is the very file of the
  // noted temporary is provably this move's. Only such goes when the item
  // never arrived, and only an item under such is journalled. A file system
  // without hard links gets the information renamed instead (no mark).
  bool linked = true;
  if (::linkat(info, placement.infoTemporary.c_str(), info, infoName.c_str(), 0) != 0) {
    int error = errno;
    if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
      linked = false;
      if (::renameat2(info, placement.infoTemporary.c_str(), info, infoName.c_str(), RENAME_NOREPLACE) == 0)
        error = 0;
      else
        error = errno;
    }
    if (error != 0) {
      ::unlinkat(info, placement.infoTemporary.c_str(), 0);
      if (error == EEXIST) return true;
      return fail(TrashStep::writeInformation, error);
    }
  }
  auto dropTemporary = [&] {
    if (linked) ::unlinkat(info, placement.infoTemporary.c_str(), 0);
  };
  auto dropInfo = [&] {
    ::unlinkat(info, infoName.c_str(), 0);
    dropTemporary();
  };
  const std::optional<FileStatus> now = statAt(prepared.parent, prepared.base);
  if (!now && !prepared.read) {
    const int error = errno;
    dropInfo();
    return fail(TrashStep::readItem, error);
  }
  if (!now || !prepared.item.matches(*now)) {
    dropInfo();
    outcome.refusal = TrashRefusal::changed;
    return fail(TrashStep::changed, 0);
  }
  if (rename_(prepared.parent, prepared.base.c_str(), place.files.get(), placement.name.c_str()) == 0) {
    // The folders were opened for the whole batch: each is proved still the
    // one its path names once the item is in. A folder renamed meanwhile
    // (out of the home, into a secret folder) may have held the item
    // elsewhere than where it was checked, or taken it elsewhere than the
    // Trash recorded: it goes back where it came from and stays.
    MountChanges& mounts = *prepared.mounts;
    const bool fromItsPlace = isStillAt(prepared.parent, *prepared.folder, *prepared.folderStatus, mounts);
    const bool filesInPlace = isStillAt(place.files.get(), place.filesPath, place.filesStatus, mounts);
    const bool infoInPlace = filesInPlace && isStillAt(info, place.infoPath, place.infoStatus, mounts);
    if (!fromItsPlace || !infoInPlace) {
      const RenameUndo undo =
          undoRename(place.files.get(), placement.name, place.filesPath, prepared.parent, prepared.base, rename_);
      if (undo.error == 0) {
        dropInfo();
        if (fromItsPlace) return fail(TrashStep::openTrash, ENOENT, place.trashDir);
        outcome.refusal = TrashRefusal::changed;
        return fail(TrashStep::changed, 0);
      }
      // It could not go back: a failure that says where it lies, never a
      // move of the home's. Information stays only beside an item in the
      // Trash it describes, where the file manager can put it back; the mark
      // goes, so no later start takes it for a move of this app's.
      if (filesInPlace && infoInPlace) {
        dropTemporary();
        if (std::optional<FileStatus> landed = statAt(place.files.get(), placement.name)) noteArrival(*landed);
      } else {
        dropInfo();
      }
      logLine("Trash", "A folder of " + placement.originalPath + " or of its Trash moved while it went in, and it " +
                           "could not go back (" + errnoText(undo.error) + "); it lies at " +
                           (undo.liesAt.empty() ? "an unknown place" : undo.liesAt));
      return fail(TrashStep::couldNotGoBack, undo.error, undo.liesAt);
    }
    outcome.trashedPath = join(place.trashDir, "files/" + placement.name);
    if (std::optional<FileStatus> landed = statAt(place.files.get(), placement.name)) {
      outcome.landedIdentity = deviceInode(*landed);
      noteArrival(*landed);
    }
    if (!keepMark) dropTemporary();
    return false;
  }
  const int error = errno;
  dropInfo();
  if (error == EEXIST) return true;
  if (error == EXDEV) return fail(TrashStep::otherVolume, error, place.trashDir);
  return fail(TrashStep::rename, error);
}

std::vector<TrashMoveOutcome> FreedesktopTrash::trashItems(const std::vector<TrashRequest>& items) {
  return trashItems(items, TrashNoteAhead());
}

std::vector<TrashMoveOutcome> FreedesktopTrash::trashItems(const std::vector<TrashRequest>& items,
                                                           const TrashNoteAhead& noteAhead) {
  std::vector<TrashMoveOutcome> outcomes(items.size());
  Batch batch;
  batch.mounts = mounts_();
  std::vector<size_t> round(items.size());
  for (size_t i = 0; i < items.size(); ++i) round[i] = i;
  // A place another program takes between the choice and the move sends its
  // item round again, under a new name noted afresh.
  for (int attempt = 0; attempt < 8 && !round.empty(); ++attempt) {
    std::vector<Prepared> prepared;
    for (size_t index : round) {
      outcomes[index] = TrashMoveOutcome{items[index].path, {}, {}, {}, {}};
      if (std::optional<Prepared> ready = prepare(batch, items[index], index, outcomes[index]))
        prepared.push_back(std::move(*ready));
    }
    round.clear();
    batch.again = true;
    if (prepared.empty()) break;
    if (noteAhead) {
      std::vector<TrashPlacement> placements;
      placements.reserve(prepared.size());
      for (const Prepared& item : prepared) placements.push_back(item.placement);
      if (std::optional<std::string> why = noteAhead(placements)) {
        for (const Prepared& item : prepared)
          outcomes[item.index].failure = TrashFailure{TrashStep::noteAhead, 0, {}, *why};
        break;
      }
    }
    for (const Prepared& item : prepared)
      if (commit(item, outcomes[item.index], static_cast<bool>(noteAhead))) round.push_back(item.index);
  }
  for (size_t index : round) {
    outcomes[index].failure = TrashFailure{TrashStep::noFreeName, EEXIST, {}, {}};
  }
  return outcomes;
}

InterruptedMove FreedesktopTrash::settleInterruptedMove(const TrashPlacement& placement) {
  return settleInterruptedMoves({placement}).at(0);
}

std::vector<InterruptedMove> FreedesktopTrash::settleInterruptedMoves(const std::vector<TrashPlacement>& placements) {
  std::vector<InterruptedMove> settled(placements.size());
  // This user's trash folders, found once (one reading of the mount
  // table), each opened once.
  const std::vector<std::string> folders = trashDirectories();
  struct Opened {
    UniqueFd files;
    UniqueFd info;
  };
  std::map<std::string, Opened> opened;
  for (size_t i = 0; i < placements.size(); ++i) {
    const TrashPlacement& placement = placements[i];
    if (!isPlainName(placement.name) || !isTemporaryInformationName(placement.infoTemporary)) continue;
    auto folder = opened.find(placement.trashFolder);
    if (folder == opened.end()) {
      Opened fds;
      if (std::find(folders.begin(), folders.end(), placement.trashFolder) != folders.end()) {
        UniqueFd trash = openNoSymlinks(AT_FDCWD, placement.trashFolder, O_PATH | O_DIRECTORY);
        if (trash) {
          fds.files = openNoSymlinks(trash.get(), "files", O_PATH | O_DIRECTORY);
          fds.info = openNoSymlinks(trash.get(), "info", O_PATH | O_DIRECTORY);
        }
      }
      folder = opened.emplace(placement.trashFolder, std::move(fds)).first;
    }
    if (!folder->second.files || !folder->second.info) continue;
    settled[i] = settleAt(folder->second.files.get(), folder->second.info.get(), placement);
  }
  return settled;
}

// One noted placement in its opened trash folder. Only what this app's
// mover wrote for the noted item goes: its temporary (a name of our own
// pattern that the note gives), and information under the item's name only
// when it is that very temporary (a second link to it). Information of
// another program, even of the same text, is never touched.
InterruptedMove FreedesktopTrash::settleAt(int files, int info, const TrashPlacement& placement) {
  InterruptedMove settled;
  std::lock_guard<std::mutex> settling(informationLock);
  const std::string infoName = placement.name + kInfoSuffix;
  const std::optional<FileStatus> temporary = statAt(info, placement.infoTemporary);
  const bool ownTemporary = temporary && temporary->isRegular();
  const std::optional<FileStatus> item = statAt(files, placement.name);
  if (!item && errno != ENOENT) return settled;
  if (item) {
    // The mover's mark: its temporary still a second link to the
    // information under the item's name. Text and identity alone are what
    // any note can copy from another program's item.
    const std::optional<FileStatus> named = statAt(info, infoName);
    const bool marked = ownTemporary && named && named->isRegular() && named->device == temporary->device &&
                        named->inode == temporary->inode;
    const BoundedFile written = marked ? readBoundedFileAt(info, infoName, kConfigFileSizeLimit) : BoundedFile{};
    const bool ours = written.contents && *written.contents == placement.information;
    const bool noted = item->device == placement.device && item->inode == placement.inode;
    if (ours && noted) {
      settled.state = InterruptedMove::State::arrived;
      settled.trashedPath = join(placement.trashFolder, "files/" + placement.name);
    } else if (marked && !noted && ::unlinkat(info, infoName.c_str(), 0) == 0) {
      // Another object holds the name (the move stopped between the
      // information and the rename that would have failed): the information
      // this move wrote names our item's place and must not stay on it.
      ++settled.removedInformation;
    }
    // Its temporary has no more to say.
    if (ownTemporary && ::unlinkat(info, placement.infoTemporary.c_str(), 0) == 0) ++settled.removedInformation;
    return settled;
  }
  settled.state = InterruptedMove::State::absent;
  if (ownTemporary) {
    const std::optional<FileStatus> named = statAt(info, infoName);
    if (named && named->isRegular() && named->device == temporary->device && named->inode == temporary->inode &&
        ::unlinkat(info, infoName.c_str(), 0) == 0)
      ++settled.removedInformation;
    if (::unlinkat(info, placement.infoTemporary.c_str(), 0) == 0) ++settled.removedInformation;
  }
  return settled;
}

void FreedesktopTrash::dropMoveMarks(const std::vector<TrashPlacement>& placements) {
  std::map<std::string, UniqueFd> folders;
  std::lock_guard<std::mutex> settling(informationLock);
  for (const TrashPlacement& placement : placements) {
    if (!isTemporaryInformationName(placement.infoTemporary)) continue;
    auto folder = folders.find(placement.trashFolder);
    if (folder == folders.end()) {
      UniqueFd trash = openNoSymlinks(AT_FDCWD, placement.trashFolder, O_PATH | O_DIRECTORY);
      folder = folders
                   .emplace(placement.trashFolder,
                            trash ? openNoSymlinks(trash.get(), "info", O_PATH | O_DIRECTORY) : UniqueFd())
                   .first;
    }
    // The noted name is ours alone (a random stem of this batch): whatever
    // lies there now goes, and a folder, which unlinkat leaves, is none of it.
    if (folder->second) ::unlinkat(folder->second.get(), placement.infoTemporary.c_str(), 0);
  }
}

int64_t FreedesktopTrash::dropMarksOf(const std::vector<std::string>& trashedPaths) {
  std::map<std::string, std::vector<std::string>> names;  // by trash folder
  for (const std::string& path : trashedPaths) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash < 6 || path.compare(slash - 6, 6, "/files") != 0) continue;
    const std::string name = path.substr(slash + 1);
    if (isPlainName(name)) names[slash == 6 ? "/" : path.substr(0, slash - 6)].push_back(name);
  }
  if (names.empty()) return 0;
  int64_t removed = 0;
  for (const std::string& folder : trashDirectories()) {
    const auto journalled = names.find(folder);
    if (journalled == names.end()) continue;
    UniqueFd trash = openNoSymlinks(AT_FDCWD, folder, O_PATH | O_DIRECTORY);
    UniqueFd info = trash ? openNoSymlinks(trash.get(), "info", O_RDONLY | O_DIRECTORY) : UniqueFd();
    if (!info) continue;
    std::lock_guard<std::mutex> settling(informationLock);
    // The marks there, by the file they are a link of.
    std::map<std::pair<uint64_t, uint64_t>, std::vector<std::string>> marks;
    forEachEntry(info.get(), [&](int fd, const std::string& name) {
      if (!isTemporaryInformationName(name)) return;
      const std::optional<FileStatus> mark = statAt(fd, name);
      if (mark && mark->isRegular() && mark->linkCount > 1) marks[{mark->device, mark->inode}].push_back(name);
    });
    if (marks.empty()) continue;
    for (const std::string& name : journalled->second) {
      const std::optional<FileStatus> information = statAt(info.get(), name + kInfoSuffix);
      if (!information || !information->isRegular()) continue;
      const auto linked = marks.find({information->device, information->inode});
      if (linked == marks.end()) continue;
      for (const std::string& mark : linked->second)
        if (::unlinkat(info.get(), mark.c_str(), 0) == 0) ++removed;
      marks.erase(linked);
    }
  }
  return removed;
}

namespace {

// "…/files/NAME" as the trash folder and NAME; nothing for any other path.
std::optional<ItemPath> splitTrashedPath(const std::string& trashedPath) {
  std::string why;
  std::optional<ItemPath> split = splitItemPath(trashedPath, why);
  if (!split || split->folder.size() < 6 || split->folder.compare(split->folder.size() - 6, 6, "/files") != 0)
    return std::nullopt;
  split->folder.resize(split->folder.size() - 6);
  if (split->folder.empty()) split->folder = "/";
  return split;
}

}  // namespace

namespace {

// The information of items Put Back renamed out, each trash folder's info/
// opened once, without following a link, on first use.
class InformationFolders final : public Trash::InformationRemoval {
 public:
  bool remove(const std::string& trashedPath) override {
    // A Put Back removes thousands in a row, nearly always of normal paths
    // in one Trash: those are read in place, the last folder asked first.
    std::optional<ItemPath> split;
    std::string_view folder;
    std::string_view name;
    if (isNormalAbsolutePath(trashedPath)) {
      const std::string_view path = trashedPath;
      const size_t slash = path.rfind('/');
      const std::string_view files = path.substr(0, slash);
      if (slash == 0 || !files.ends_with("/files")) return false;
      folder = files.size() == 6 ? std::string_view("/") : files.substr(0, files.size() - 6);
      name = path.substr(slash + 1);
    } else {
      split = splitTrashedPath(trashedPath);
      if (!split) return false;
      folder = split->folder;
      name = split->name;
    }
    if (last_ == folders_.end() || last_->first != folder) last_ = folders_.find(folder);
    // Opened for an earlier item: still the info folder of that Trash, or opened afresh.
    if (last_ != folders_.end() && last_->second.fd &&
        !isStillAt(last_->second.fd.get(), last_->second.path, last_->second.status, mounts_)) {
      folders_.erase(last_);
      last_ = folders_.end();
    }
    if (last_ == folders_.end()) {
      const std::string path = join(std::string(folder), "info");
      Opened opened{openNoSymlinks(AT_FDCWD, path, O_PATH | O_DIRECTORY), 0, path, {}};
      if (const std::optional<FileStatus> status = opened.fd ? statFd(opened.fd.get()) : std::nullopt)
        opened.status = *status;
      else
        opened = Opened{UniqueFd(), errno ? errno : EIO, path, {}};
      last_ = folders_.emplace(std::string(folder), std::move(opened)).first;
    }
    // The information file's name, made without a new string when it fits.
    char onStack[NAME_MAX + 1];
    std::string longer;
    const char* information = onStack;
    if (name.size() + std::strlen(kInfoSuffix) <= NAME_MAX) {
      std::memcpy(onStack, name.data(), name.size());
      std::strcpy(onStack + name.size(), kInfoSuffix);
    } else {
      longer = std::string(name) + kInfoSuffix;  // too long a name: unlinkat says so
      information = longer.c_str();
    }
    int error = last_->second.error;
    if (!error) {
      if (::unlinkat(last_->second.fd.get(), information, 0) == 0) return true;
      error = errno;
    }
    if (error == ENOENT) return false;
    throw std::runtime_error("Removing " + join(std::string(folder), "info/" + std::string(information)) + ": " +
                             errnoText(error));
  }

 private:
  struct Opened {
    UniqueFd fd;
    int error = 0;      // why it could not be opened
    std::string path;   // of info/
    FileStatus status;  // of `fd`
  };
  MountChanges mounts_;  // made before any folder is opened
  std::map<std::string, Opened, std::less<>> folders_;
  std::map<std::string, Opened, std::less<>>::iterator last_ = folders_.end();
};

}  // namespace

bool FreedesktopTrash::removeInfoFor(const std::string& trashedPath) {
  return InformationFolders().remove(trashedPath);
}

std::unique_ptr<Trash::InformationRemoval> FreedesktopTrash::informationRemoval() {
  return std::make_unique<InformationFolders>();
}

std::vector<std::string> FreedesktopTrash::trashDirectories() {
  std::vector<std::string> folders;
  std::set<std::pair<uint64_t, uint64_t>> seen;
  // A home Trash of another user is none of this user's.
  if (auto home = statPath(homeTrash_)) {
    if (isPrivateFolder(home, uid_)) folders.push_back(homeTrash_);
    seen.insert({home->device, home->inode});
  } else {
    folders.push_back(homeTrash_);
  }
  const std::string uid = std::to_string(uid_);
  for (const MountEntry& entry : mounts_()) {
    if (skipMountType(entry.fileSystemType)) continue;
    UniqueFd top = openNoSymlinks(AT_FDCWD, entry.mountPoint, O_PATH | O_DIRECTORY);
    if (!top) continue;
    std::vector<std::string> candidates;
    auto shared = statAt(top.get(), ".Trash");
    if (shared && shared->isDirectory() && (shared->mode & S_ISVTX)) candidates.push_back(".Trash/" + uid);
    candidates.push_back(".Trash-" + uid);
    for (const std::string& candidate : candidates) {
      UniqueFd fd = openNoSymlinks(top.get(), candidate, O_PATH | O_DIRECTORY);
      if (!fd) continue;
      auto status = statFd(fd.get());
      if (!isPrivateFolder(status, uid_) || !seen.insert({status->device, status->inode}).second) continue;
      folders.push_back(join(entry.mountPoint, candidate));
    }
  }
  return folders;
}

std::vector<TrashListing> FreedesktopTrash::list() {
  return listInformation(true);
}

std::string FreedesktopTrash::relativePathBase(const std::string& folder) const {
  // $XDG_DATA_HOME for the home trash, the volume's top folder otherwise.
  const std::string uid = std::to_string(uid_);
  std::string base = folder.substr(0, folder.rfind('/'));
  if (folder.size() > 8 + uid.size() &&
      folder.compare(folder.size() - 8 - uid.size(), std::string::npos, "/.Trash/" + uid) == 0)
    base = base.substr(0, base.rfind('/'));
  if (base.empty()) base.push_back('/');
  return base;
}

std::optional<std::string> FreedesktopTrash::recordedOriginalPath(const std::string& trashedPath) {
  const std::optional<ItemPath> item = splitTrashedPath(trashedPath);
  if (!item) return std::nullopt;
  UniqueFd info = openNoSymlinks(AT_FDCWD, join(item->folder, "info"), O_PATH | O_DIRECTORY);
  if (!info) return std::nullopt;
  const BoundedFile text = readBoundedFileAt(info.get(), item->name + kInfoSuffix, kConfigFileSizeLimit);
  const std::optional<TrashInfo> parsed = text.contents ? parseTrashInfo(*text.contents) : std::nullopt;
  if (!parsed) return std::nullopt;
  return parsed->path[0] == '/' ? parsed->path : join(relativePathBase(item->folder), parsed->path);
}

std::vector<TrashListing> FreedesktopTrash::strayInformation() {
  return listInformation(false);
}

bool FreedesktopTrash::removeStrayInformation(const TrashListing& stray) {
  const std::optional<ItemPath> item = splitTrashedPath(stray.trashedPath);
  if (!item || stray.infoPath != join(item->folder, "info/" + item->name + kInfoSuffix)) return false;
  UniqueFd files = openNoSymlinks(AT_FDCWD, join(item->folder, "files"), O_PATH | O_DIRECTORY);
  UniqueFd info = openNoSymlinks(AT_FDCWD, join(item->folder, "info"), O_PATH | O_DIRECTORY);
  if (!files || !info) return false;
  // An item on its way in keeps its information.
  std::lock_guard<std::mutex> settled(informationLock);
  if (statAt(files.get(), item->name) || errno != ENOENT) return false;
  return ::unlinkat(info.get(), (item->name + kInfoSuffix).c_str(), 0) == 0;
}

std::vector<TrashListing> FreedesktopTrash::listInformation(bool withItem) {
  std::vector<TrashListing> listings;
  for (const std::string& folder : trashDirectories()) {
    const std::string base = relativePathBase(folder);
    UniqueFd infoDir = openNoSymlinks(AT_FDCWD, folder + "/info", O_RDONLY | O_DIRECTORY);
    UniqueFd filesDir = openNoSymlinks(AT_FDCWD, folder + "/files", O_PATH | O_DIRECTORY);
    if (!infoDir || !filesDir) continue;
    forEachEntry(infoDir.get(), [&](int fd, const std::string& infoName) {
      if (infoName.size() <= kInfoSuffixLength ||
          infoName.compare(infoName.size() - kInfoSuffixLength, std::string::npos, kInfoSuffix) != 0)
        return;
      std::string name = infoName.substr(0, infoName.size() - kInfoSuffixLength);
      if (statAt(filesDir.get(), name).has_value() != withItem) return;
      const BoundedFile text = readBoundedFileAt(fd, infoName, kConfigFileSizeLimit);
      if (text.unreadable) logLine("Trash", "Ignoring " + folder + "/info/" + infoName + ": " + text.problem);
      auto info = text.contents ? parseTrashInfo(*text.contents) : std::nullopt;
      if (!info) return;
      TrashListing listing;
      listing.trashedPath = folder + "/files/" + name;
      listing.infoPath = folder + "/info/" + infoName;
      listing.originalPath = info->path[0] == '/' ? info->path : join(base, info->path);
      listing.deletionDate = info->deletionDate;
      listings.push_back(std::move(listing));
    });
  }
  return listings;
}

std::optional<uint64_t> FreedesktopTrash::measure() {
  return measureWalk(nullptr);
}

std::optional<uint64_t> FreedesktopTrash::measure(const TrashMeasureBounds& bounds) {
  return measureWalk(&bounds);
}

std::optional<uint64_t> FreedesktopTrash::measureWalk(const TrashMeasureBounds* bounds) {
  MeasureWalk walk;
  walk.bounds = bounds;
  if (bounds) walk.deadline = uptimeNanoseconds() + static_cast<uint64_t>(bounds->timeLimitSeconds * 1e9);
  uint64_t total = 0;
  for (const std::string& folder : trashDirectories()) {
    UniqueFd files = openNoSymlinks(AT_FDCWD, folder + "/files", O_RDONLY | O_DIRECTORY);
    std::optional<FileStatus> filesStatus = files ? statFd(files.get()) : std::nullopt;
    if (!filesStatus) {
      // A trash folder that was never used has no files/ yet: that is empty.
      if (errno != ENOENT) walk.complete = false;
      continue;
    }
    total = MeasureWalk::saturatingSum(total, walk.folder(files.get(), *filesStatus, 0));
    if (walk.exceeded) return std::nullopt;
  }
  if (!walk.complete) return std::nullopt;
  return total;
}

namespace {

// An entry of a trash folder as the emptying read it when it began.
struct HeldEntry {
  std::string name;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool sameObject(const FileStatus& status) const { return status.device == device && status.inode == inode; }
};

// One trash folder as the emptying found it.
struct HeldFolder {
  std::string path;
  UniqueFd trash;
  UniqueFd files;
  UniqueFd info;
  std::optional<FileStatus> filesStatus;
  std::optional<FileStatus> infoStatus;
  std::vector<HeldEntry> items;        // in files/
  std::vector<HeldEntry> information;  // in info/
  std::set<std::string> absent;        // information names whose item files/ did not hold
};

// What arrived after the user confirmed (`since`, seconds on the wall
// clock): what this process moved in since, by the time it noted, and what
// changed since, as the file system tells (a rename into the Trash sets the
// time an item changed).
struct ArrivedSince {
  std::optional<double> since;
  std::set<std::pair<uint64_t, uint64_t>> moved;
  explicit ArrivedSince(std::optional<double> confirmed) : since(confirmed) {
    if (!since) return;
    for (const Arrival& arrival : arrivals)
      if (arrival.at >= *since) moved.insert({arrival.device, arrival.inode});
  }
  bool changed(const FileStatus& status) const { return since && status.changed.asSeconds() > *since; }
  bool operator()(const FileStatus& status) const {
    return changed(status) || moved.count({status.device, status.inode}) > 0;
  }
};

// The entries of an open folder with what they are, read at once.
std::vector<std::pair<HeldEntry, FileStatus>> readEntries(int dirfd, bool& listed) {
  std::vector<std::pair<HeldEntry, FileStatus>> entries;
  listed = forEachEntry(dirfd, [&](int fd, const std::string& name) {
    if (std::optional<FileStatus> status = statAt(fd, name))
      entries.push_back({HeldEntry{name, status->device, status->inode}, *status});
  });
  return entries;
}

enum class Removal { erased, replaced, stayed };

// Removes `held` from the open folder `dirfd` (whose status is `folder`)
// while it is still the object the emptying read: its contents first, then
// its name, only while that name still holds it. Whatever took its name
// meanwhile arrived later and stays.
Removal removeHeld(int dirfd, const FileStatus& folder, const HeldEntry& held, const std::string& path,
                   std::vector<TrashEmptyError>& errors) {
  std::optional<FileStatus> status = statAt(dirfd, held.name);
  if (!status) {
    if (errno != ENOENT) errors.push_back({TrashEmptyError::Kind::notRemoved, path, errno});
    return Removal::stayed;
  }
  if (!held.sameObject(*status)) return Removal::replaced;
  if (isOtherMount(*status, folder)) {
    errors.push_back({TrashEmptyError::Kind::otherMount, path, 0});
    return Removal::stayed;
  }
  if (status->isDirectory()) {
    if ((status->mode & 0700) != 0700) ::fchmodat(dirfd, held.name.c_str(), (status->mode & 07777) | 0700, 0);
    UniqueFd child(::openat(dirfd, held.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const std::optional<FileStatus> opened = child ? statFd(child.get()) : std::nullopt;
    if (!opened) {
      errors.push_back({TrashEmptyError::Kind::notRemoved, path, errno});
      return Removal::stayed;
    }
    if (!held.sameObject(*opened)) return Removal::replaced;
    forEachEntry(child.get(), [&](int fd, const std::string& inner) {
      removeEntry(fd, *opened, inner, path + "/" + inner, errors);
    });
  }
  // The name goes only while it still holds the object read: a move of
  // this app's takes a name between its information and its rename, under
  // the same lock.
  std::lock_guard<std::mutex> settled(informationLock);
  status = statAt(dirfd, held.name);
  if (!status) return Removal::stayed;
  if (!held.sameObject(*status)) return Removal::replaced;
  if (::unlinkat(dirfd, held.name.c_str(), status->isDirectory() ? AT_REMOVEDIR : 0) == 0) return Removal::erased;
  if (errno != ENOENT) errors.push_back({TrashEmptyError::Kind::notRemoved, path, errno});
  return Removal::stayed;
}

std::string itemOfInformation(const std::string& name) {
  if (name.size() <= kInfoSuffixLength ||
      name.compare(name.size() - kInfoSuffixLength, std::string::npos, kInfoSuffix) != 0)
    return {};
  return name.substr(0, name.size() - kInfoSuffixLength);
}

}  // namespace

TrashEmptied FreedesktopTrash::empty(const TrashEmptying& asked) {
  TrashEmptied emptied;
  std::vector<TrashEmptyError>& errors = emptied.errors;
  std::vector<HeldFolder> folders;
  {
    // What the Trash holds now, read while no move of this app's is between
    // its information and its rename.
    std::lock_guard<std::mutex> settled(informationLock);
    const ArrivedSince arrived(asked.confirmedAt ? std::optional<double>(asked.confirmedAt->secondsSince1970)
                                                 : std::nullopt);
    for (const std::string& path : trashDirectories()) {
      HeldFolder folder;
      folder.path = path;
      folder.trash = openNoSymlinks(AT_FDCWD, path, O_RDONLY | O_DIRECTORY);
      if (!folder.trash) {
        if (errno != ENOENT) errors.push_back({TrashEmptyError::Kind::notOpened, path, errno});
        continue;
      }
      folder.files = openNoSymlinks(folder.trash.get(), "files", O_RDONLY | O_DIRECTORY);
      folder.filesStatus = folder.files ? statFd(folder.files.get()) : std::nullopt;
      if (!folder.filesStatus && errno != ENOENT) {
        // What is in it keeps its information.
        errors.push_back({TrashEmptyError::Kind::notOpened, path + "/files", errno});
        continue;
      }
      std::set<std::string> inFiles;
      if (folder.filesStatus) {
        bool listed = false;
        for (auto& [entry, status] : readEntries(folder.files.get(), listed)) {
          inFiles.insert(entry.name);
          if (arrived(status))
            ++emptied.arrivedSince;
          else
            folder.items.push_back(std::move(entry));
        }
        if (!listed) errors.push_back({TrashEmptyError::Kind::notOpened, path + "/files", errno});
      }
      folder.info = openNoSymlinks(folder.trash.get(), "info", O_RDONLY | O_DIRECTORY);
      folder.infoStatus = folder.info ? statFd(folder.info.get()) : std::nullopt;
      if (!folder.infoStatus && errno != ENOENT)
        errors.push_back({TrashEmptyError::Kind::notOpened, path + "/info", errno});
      if (folder.infoStatus) {
        bool listed = false;
        for (auto& [entry, status] : readEntries(folder.info.get(), listed)) {
          const std::string item = itemOfInformation(entry.name);
          // Information whose item is not in files/ is left over, unless it
          // came with the confirmation or after it: its item may be on its way.
          if (!item.empty() && !inFiles.count(item)) {
            if (arrived.changed(status)) continue;
            folder.absent.insert(item);
          }
          folder.information.push_back(std::move(entry));
        }
        if (!listed) errors.push_back({TrashEmptyError::Kind::notOpened, path + "/info", errno});
      }
      folders.push_back(std::move(folder));
    }
  }
  for (HeldFolder& folder : folders) {
    std::set<std::string> erased;
    for (const HeldEntry& item : folder.items) {
      const std::string path = folder.path + "/files/" + item.name;
      const Removal removal = removeHeld(folder.files.get(), *folder.filesStatus, item, path, errors);
      if (removal == Removal::replaced) ++emptied.arrivedSince;
      if (removal != Removal::erased) continue;
      erased.insert(item.name);
      emptied.erased.push_back({path, std::to_string(item.device) + ":" + std::to_string(item.inode)});
    }
    // Information goes with its item, or when it had none and still has none;
    // that of an item that stayed, or arrived since, stays.
    for (const HeldEntry& information : folder.information) {
      const std::string item = itemOfInformation(information.name);
      if (!item.empty() && !erased.count(item)) {
        if (!folder.absent.count(item)) continue;
        std::lock_guard<std::mutex> settled(informationLock);
        if (folder.files && (statAt(folder.files.get(), item) || errno != ENOENT)) continue;
      }
      removeHeld(folder.info.get(), *folder.infoStatus, information, folder.path + "/info/" + information.name, errors);
    }
    ::unlinkat(folder.trash.get(), "directorysizes", 0);
  }
  return emptied;
}

bool ExpectedIdentity::matches(const FileStatus& status) const {
  if (status.device != device || status.inode != inode) return false;
  if (changed && status.changed != *changed) return false;
  return !born || status.born.value_or(FileTime{}) == *born;
}

std::vector<TrashMoveOutcome> Trash::trashItems(const std::vector<TrashRequest>& items,
                                                const TrashNoteAhead& noteAhead) {
  if (noteAhead && !items.empty()) {
    std::vector<TrashPlacement> placements;
    for (const TrashRequest& item : items) placements.push_back(TrashPlacement{item.path, {}, {}, {}, {}, 0, 0});
    if (std::optional<std::string> why = noteAhead(placements)) {
      std::vector<TrashMoveOutcome> outcomes;
      for (const TrashRequest& item : items)
        outcomes.push_back(TrashMoveOutcome{item.path, {}, TrashFailure{TrashStep::noteAhead, 0, {}, *why}, {}, {}});
      return outcomes;
    }
  }
  return trashItems(items);
}

std::vector<InterruptedMove> Trash::settleInterruptedMoves(const std::vector<TrashPlacement>& placements) {
  std::vector<InterruptedMove> settled;
  settled.reserve(placements.size());
  for (const TrashPlacement& placement : placements) settled.push_back(settleInterruptedMove(placement));
  return settled;
}

std::unique_ptr<Trash::InformationRemoval> Trash::informationRemoval() {
  // Each removal on its own.
  class EachOnItsOwn final : public InformationRemoval {
   public:
    explicit EachOnItsOwn(Trash& trash) : trash_(trash) {}
    bool remove(const std::string& trashedPath) override { return trash_.removeInfoFor(trashedPath); }

   private:
    Trash& trash_;
  };
  return std::make_unique<EachOnItsOwn>(*this);
}

bool Trash::removeStaleInformation(const std::string& trashedPath, const std::string& originalPath) {
  if (recordedOriginalPath(trashedPath) != originalPath) return false;
  if (statPath(trashedPath) || errno != ENOENT) return false;
  return removeInfoFor(trashedPath);
}

std::vector<TrashMoveOutcome> Trash::trashItems(const std::vector<std::string>& paths) {
  std::vector<TrashRequest> items;
  items.reserve(paths.size());
  for (const std::string& path : paths) items.push_back(TrashRequest{path, std::nullopt});
  return trashItems(items);
}

}  // namespace bm
