/*
 * Measures one candidate leftover: its size, item count, latest change and a fingerprint of its
 * tree. OrphanLeftoverPlanner::measure checks the item itself first, then lets ContentsWalk go
 * through a folder's contents depth first. Both write to one Totals, so a refusal halfway still
 * carries the latest change seen up to then. The first item that may not be moved ends the
 * measurement with a reason, while cancellation leaves as an exception.
 */
#include <fmt/format.h>

#include "apps/OrphanLeftoverPlanner.h"
#include "apps/VerifiedFolder.h"
#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "fs/DirectoryListing.h"
#include "fs/ProtectedPlaces.h"
#include "fs/ScopeChecks.h"
#include "platform/CloneAttributes.h"
#include "platform/Sha256.h"

namespace bm {
namespace {

// The measured item counts too: with 199,999 items below it the total is 200,000 and still passes,
// and one more is refused.
constexpr int64_t kMostItems = 200000;
// The measured folder has depth 1, and a folder is opened from a frame of depth 255 but not from
// one of 256. Each level on the stack keeps a descriptor open, so this also bounds the open files.
constexpr int kDeepestFolder = 255;

// The running totals of one measurement.
struct Totals {
  uint64_t bytes = 0;
  // Starts at 1 for the measured item itself; visit adds the rest.
  int64_t items = 1;
  FileTimestamp lastChanged;
  bool userData = false;
  Sha256 hash;

  // Only ever moves forward, so its value is usable at whatever point the walk stops.
  void raise(const FileStatus& status) { lastChanged = std::max(lastChanged, lastChangeOf(status)); }
  void addBytes(const FileStatus& status) { bytes = saturatingAdd(bytes, status.allocatedBytes()); }
};

// Names, modes, inodes, sizes and times, never contents: the same tree gives
// the same fingerprint at every run.
void hashItemRecord(Sha256& hash, const std::string& relative, const FileStatus& status) {
  hash.update(fmt::format("{}{}{}{}{}{}{}{}{}.{}{}{}.{}\n", relative, '\0', status.mode, '\0', status.inode, '\0',
                          static_cast<int64_t>(status.size), '\0', status.modified.seconds, status.modified.nanoseconds,
                          '\0', status.changed.seconds, status.changed.nanoseconds));
}

std::string fingerprintHex(const Sha256Digest& digest) {
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (uint8_t byte : digest) hex += fmt::format("{:02x}", byte);
  return hex;
}

// One open folder on the walk's stack. Lookups go through `rawFd`, while `fd` only owns the
// descriptor and closes it when the frame is popped; `next` is the index at which the listing
// resumes after a subfolder is done.
struct Frame {
  UniqueFd fd;  // invalid for the measured item itself (its caller owns it)
  int rawFd = -1;
  std::string path;
  std::string relative;
  std::vector<std::string> names;
  int depth = 1;
  size_t next = 0;
};

// Walks with its own stack instead of recursion, so deep trees do not use up the call stack. Names
// come sorted and a folder's record is hashed before its children's, and the fingerprint depends
// on that order.
class ContentsWalk {
 public:
  ContentsWalk(const OrphanLeftoverPlanner& planner, const std::stop_token& stop, Totals& totals)
      : planner_(planner), stop_(stop), totals_(totals) {}

  // No reason: everything below was measured.
  std::optional<OrphanRefusal> run(int fd, const std::string& path, const FileStatus& folder) {
    std::optional<std::vector<std::string>> names = list(fd, path);
    if (!names) return OrphanRefusal::unreadable;
    frames_.push_back(Frame{UniqueFd(), fd, path, "", std::move(*names), 1, 0});
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      if (frame.next == frame.names.size()) {
        frames_.pop_back();
        continue;
      }
      // The index moves on before visit, because a push in there can reallocate `frames_` and
      // leave `frame` dangling.
      const std::string name = frame.names[frame.next++];
      if (auto reason = visit(frame, name, folder)) return reason;
    }
    return std::nullopt;
  }

 private:
  bool stopped() const { return stop_.stop_requested(); }

  std::optional<std::vector<std::string>> list(int fd, const std::string& path) {
    try {
      return listSortedNames(fd, path, stop_);
    } catch (const std::exception& error) {
      // Cancellation must not be recorded as an unreadable folder, so it gets the chance to leave
      // as an exception before other errors become an empty answer.
      CoreFileSystem::throwIfCancelled(error, stop_);
      return std::nullopt;
    }
  }

  std::optional<OrphanRefusal> visit(Frame& frame, const std::string& name, const FileStatus& folder) {
    totals_.items += 1;
    // The stop request is looked at when the count reaches 1024, 2048 and so on, not at each item.
    if (stop_.stop_possible() && totals_.items % 1024 == 0 && stopped()) throw CleanerError::operationCancelled();
    if (totals_.items > kMostItems) return OrphanRefusal::tooLargeToVerify;
    const std::string path = joinPath(frame.path, name);
    const std::string relative = frame.relative.empty() ? name : frame.relative + "/" + name;
    std::optional<FileStatus> status = statNoFollow(frame.rawFd, name);
    if (!status) return OrphanRefusal::unreadable;
    // Comes before the checks below, so an item that causes a refusal still counts towards the
    // latest change.
    totals_.raise(*status);
    if (planner_.isProtected(path)) return OrphanRefusal::protectedPath;
    // `folder` is the measured item's own status, so a file system mounted anywhere below it is
    // noticed.
    if (isOtherDevice(*status, folder)) return OrphanRefusal::otherDevice;
    // Only noted for the entry; it does not stop the walk.
    if (isPersonalContentPath(path)) totals_.userData = true;
    hashItemRecord(totals_.hash, relative, *status);
    if (status->isSymlink()) return std::nullopt;  // counted, never followed
    if (planner_.dataless().isDataless(*status, path)) return OrphanRefusal::dataless;
    if (status->isDirectory()) {
      if (frame.depth > kDeepestFolder) return OrphanRefusal::tooLargeToVerify;
      ChildOpen child = openDirectorySeenAs(frame.rawFd, name, true, *status);
      if (!child.opened()) return OrphanRefusal::unreadable;
      std::optional<std::vector<std::string>> names = list(child.fd.get(), path);
      if (!names) return OrphanRefusal::unreadable;
      const int depth = frame.depth + 1;
      const int rawFd = child.fd.get();
      // `frame` is not used after this push.
      frames_.push_back(Frame{std::move(child.fd), rawFd, path, relative, std::move(*names), depth, 0});
      return std::nullopt;
    }
    if (status->isRegular()) {
      // Removing one name of a file with several hard links frees no space. Folders normally have
      // a link count above 1, so only regular files are checked.
      if (status->linkCount > 1) return OrphanRefusal::multiplyLinked;
      totals_.addBytes(*status);
      return std::nullopt;
    }
    return OrphanRefusal::unsupportedType;
  }

  const OrphanLeftoverPlanner& planner_;
  const std::stop_token& stop_;
  Totals& totals_;
  std::vector<Frame> frames_;
};

}  // namespace

OrphanMeasurement OrphanLeftoverPlanner::measure(const Found& found, const std::string& planNonce,
                                                 std::stop_token stop) const {
  // The item is then looked up by name relative to this descriptor, not by its full path again.
  ChildOpen folder = openDirectoryByComponents(found.rule.directory);
  if (!folder.opened()) return OrphanMeasurement::refused(OrphanRefusal::unreadable, std::nullopt);
  std::optional<FileStatus> status = statNoFollow(folder.fd.get(), found.name);
  if (!status) return OrphanMeasurement::refused(OrphanRefusal::unreadable, std::nullopt);

  Totals totals;
  totals.lastChanged = lastChangeOf(*status);
  // Captures `totals` by reference, so each refusal takes the latest change known at the moment it
  // is made.
  auto refuse = [&](OrphanRefusal reason) { return OrphanMeasurement::refused(reason, totals.lastChanged); };
  if (status->isSymlink()) return refuse(OrphanRefusal::symbolicLink);
  if (isProtected(found.path)) return refuse(OrphanRefusal::protectedPath);
  // The same check as an uninstall's items: one app's own folder in a place
  // where apps keep theirs.
  try {
    validateAppDataPath(paths(), found.path);
  } catch (const std::exception&) {
    // An exception from the path check is an answer here, not a failure: the item is refused and
    // planning goes on.
    return refuse(OrphanRefusal::protectedPath);
  }
  if (isOtherDevice(*status, folder.status)) return refuse(OrphanRefusal::otherDevice);
  if (dataless_.isDataless(*status, found.path)) return refuse(OrphanRefusal::dataless);

  // The item's own record has an empty relative path, which no item below it can have.
  hashItemRecord(totals.hash, "", *status);
  totals.userData = isPersonalContentPath(found.path);
  if (status->isRegular()) {
    if (status->linkCount > 1) return refuse(OrphanRefusal::multiplyLinked);
    // Only regular files add bytes; folders and links raise the item count but not the size.
    totals.addBytes(*status);
  } else if (status->isDirectory()) {
    ChildOpen item = openDirectorySeenAs(folder.fd.get(), found.name, true, *status);
    if (item.kind == ChildOpen::Kind::isLink) return refuse(OrphanRefusal::symbolicLink);
    if (!item.opened()) return refuse(OrphanRefusal::unreadable);
    if (auto reason = ContentsWalk(*this, stop, totals).run(item.fd.get(), found.path, item.status))
      return refuse(*reason);
  } else {
    return refuse(OrphanRefusal::unsupportedType);
  }

  OrphanLeftoverEntry entry;
  entry.appId = found.identifier;
  entry.match = found.match;
  entry.locationId = found.rule.location.id;
  entry.locationLabel = found.rule.location.label;
  entry.category = found.rule.location.category;
  entry.path = found.path;
  entry.isDirectory = status->isDirectory();
  entry.physicalBytes = totals.bytes;
  entry.itemCount = totals.items;
  entry.lastChanged = totals.lastChanged;
  entry.mayHoldUserData = totals.userData;
  // Taken from the status read before the walk, the same one the fingerprint begins with.
  entry.identity = LaneFileIdentity::of(*status);
  entry.contentFingerprint = fingerprintHex(totals.hash.finish());
  entry.planNonce = planNonce;
  return OrphanMeasurement::of(std::move(entry));
}

}  // namespace bm
