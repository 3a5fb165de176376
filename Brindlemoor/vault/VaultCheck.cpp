// The per-path check, the folder walk and re-validation of VaultPolicy.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <tuple>
#include <unordered_map>

#include "base/Cancellation.h"
#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "fs/FreeableAccumulator.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "platform/CloneAttributes.h"
#include "platform/Unicode.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"

namespace bm {
namespace {

// Decides whether a path in the home may be planned for a move, measures what it holds, and
// repeats that decision just before the move. checkPath opens the item's parent folder, runs the
// refusals, records the object's identity, and then takes a finished measured walk, calls
// checkFolder and walkFolder, or measures a single file. These return a refusal as a value, while
// a stopped run and a failed revalidate end by throwing. revalidate must get the item and nonce of
// the same plan; it runs checkPath again and compares identity, size and folder fingerprint with
// what the item carries.
constexpr int maxFolderDepth = 255;
// The walk reports to the meter and looks for a stop once per this many entries, then adds the
// remainder at its end: 10000 visited entries give two blocks of 4096 and a rest of 1808.
constexpr int64_t meterStride = 4096;

std::string lastComponent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file system that reports no birth time leaves 0 in both birth fields. The token holds whole
// seconds only; the nanoseconds stay in their own fields, which revalidate compares one by one.
void fillIdentity(VaultPlanItem& item, const FileStatus& status) {
  item.dev = status.device;
  item.ino = status.inode;
  item.ctimeSec = status.changed.seconds;
  item.ctimeNsec = status.changed.nanoseconds;
  item.birthtimeSec = status.born ? status.born->seconds : 0;
  item.birthtimeNsec = status.born ? status.born->nanoseconds : 0;
  item.size = status.size;
  item.vaultIdentityToken = std::to_string(item.dev) + ":" + std::to_string(item.ino) + ":" +
                            std::to_string(item.ctimeSec) + ":" + std::to_string(item.birthtimeSec) + ":" +
                            std::to_string(item.size);
}

// A regular file's freeable bytes (what deleting it alone would free) and
// the bytes its other hard links keep; `name` in the open folder `folderFd`.
std::pair<uint64_t, uint64_t> fileFreeableBytes(int folderFd, const std::string& name, const std::string& path,
                                                const FileStatus& status) {
  FreeableAccumulator accumulator;
  try {
    if (auto record = CoreFileSystem::readCloneAttributes(folderFd, name, status, path)) accumulator.add(*record);
  } catch (const std::exception&) {
    // Unreadable clone attributes do not refuse the file; it stays plannable with nothing promised
    // as freeable.
    return {0, 0};
  }
  // Capping at the allocated bytes keeps checkPath's later subtraction of freeable from physical
  // bytes from wrapping below zero.
  return {std::min(status.allocatedBytes(), accumulator.freeableBytes()), accumulator.linkedBytes()};
}

// Inode numbers are unique only within one device, so both must match.
bool sameObject(const FileStatus& a, const FileStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

}  // namespace

// Allows growth of a tenth plus 4096 bytes. A plan of 100000 bytes has a margin of 14096, so
// 114096 still passes and 114097 does not. Shrinking never counts as growth.
bool grewBeyondTolerance(uint64_t plannedBytes, uint64_t nowBytes) {
  const uint64_t margin = plannedBytes / 10 + 4096;
  // When the limit itself would overflow, no 64-bit size could exceed it, so the answer is no.
  if (plannedBytes > UINT64_MAX - margin) return false;
  return nowBytes > plannedBytes + margin;
}

namespace {

// The result runs parallel to `entries`: a failed read keeps its place as an empty value, because
// the fingerprint and the walk both look statuses up by index.
std::vector<std::optional<FileStatus>> statEntries(int fd, const std::vector<DirectoryEntry>& entries) {
  std::vector<std::optional<FileStatus>> statuses;
  statuses.reserve(entries.size());
  for (const DirectoryEntry& entry : entries) statuses.push_back(statAt(fd, entry.name));
  return statuses;
}

// Builds "count|name:inode,...|changeSeconds" with the descriptors sorted, so listing order does
// not matter: b with inode 7 and a with inode 5, changed at second 100, give "2|a:5,b:7|100". An
// entry without a status is written with inode 0. Only direct entries appear, so a change deeper
// down does not show here.
std::string fingerprintOf(const std::vector<DirectoryEntry>& entries,
                          const std::vector<std::optional<FileStatus>>& statuses, int64_t changeSeconds) {
  const bool ascii = std::none_of(entries.begin(), entries.end(),
                                  [](const DirectoryEntry& entry) { return containsNonASCII(entry.name); });
  if (ascii) {
    // ASCII sorts byte by byte: the descriptors side by side in one buffer,
    // sorted as views, so no entry needs a string of its own.
    std::string buffer;
    // Offsets are kept instead of views because the buffer may reallocate while it grows; the
    // views are made once it is complete.
    std::vector<std::pair<size_t, size_t>> spans;
    spans.reserve(entries.size());
    // The largest 64-bit number has 20 digits, so to_chars cannot run out of room.
    char digits[24];
    for (size_t i = 0; i < entries.size(); ++i) {
      const size_t start = buffer.size();
      buffer += entries[i].name;
      buffer += ':';
      const auto written = std::to_chars(digits, digits + sizeof digits, statuses[i] ? statuses[i]->inode : 0);
      buffer.append(digits, written.ptr);
      spans.emplace_back(start, buffer.size() - start);
    }
    std::vector<std::string_view> descriptors;
    descriptors.reserve(spans.size());
    for (const auto& [start, length] : spans) descriptors.emplace_back(buffer.data() + start, length);
    std::sort(descriptors.begin(), descriptors.end());
    std::string fingerprint = std::to_string(entries.size()) + "|";
    fingerprint.reserve(fingerprint.size() + buffer.size() + descriptors.size() + 24);
    for (size_t i = 0; i < descriptors.size(); ++i) {
      if (i) fingerprint += ',';
      fingerprint += descriptors[i];
    }
    return fingerprint + "|" + std::to_string(changeSeconds);
  }
  // One name outside ASCII sends the whole folder this way. The text layout must stay the same as
  // above, since fingerprints are compared as plain strings.
  std::vector<std::string> descriptors;
  descriptors.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    descriptors.push_back(entries[i].name + ":" + std::to_string(statuses[i] ? statuses[i]->inode : 0));
  sortNamesByCodePoint(descriptors);
  std::string fingerprint = std::to_string(entries.size()) + "|";
  for (size_t i = 0; i < descriptors.size(); ++i) {
    if (i) fingerprint += ',';
    fingerprint += descriptors[i];
  }
  return fingerprint + "|" + std::to_string(changeSeconds);
}

}  // namespace

// For a caller that has no statuses at hand; checkFolder calls fingerprintOf directly so that its
// one set of readings also feeds the walk.
std::string folderFingerprint(int fd, const std::vector<DirectoryEntry>& entries, int64_t changeSeconds) {
  return fingerprintOf(entries, statEntries(fd, entries), changeSeconds);
}

std::optional<Refusal> VaultPolicy::measuredDenyReason(const std::string& path, const MeasuredWalk& walk,
                                                       bool inRepository) const {
  // The walk's refusals, by what the home's walk saw below the folder.
  if (isVersionControlFolderName(lastComponent(path))) return insideWorkingTree(lastComponent(path));
  // The added 1 stands for the folder itself, just as walkFolder starts its count at 1. With a
  // limit of 1000, a folder with 1000 entries below it is refused either way.
  if (walk.refused || walk.deepest > maxFolderDepth || static_cast<int64_t>(walk.entries) + 1 > walkEntryLimit_)
    return RefusalKind::protectedDescendant;
  // An item inside a repository gets this far only when Git ignores it and does not track it, so
  // sensitive files there do not hold it back; walkFolder makes the same exception.
  if (walk.sensitiveFile && !inRepository) return RefusalKind::protectedDescendant;
  return std::nullopt;
}

VaultPlanItem VaultPolicy::checkPath(const std::string& requestedPath, const std::vector<std::string>& roots,
                                     const std::string& planNonce, const VaultMeterRef& meter,
                                     const MeasuredFolders* measured, RepositoryMarkers* markers) const {
  VaultPlanItem item;
  item.requestedPath = item.resolvedPath = requestedPath;
  item.planNonce = planNonce;
  // The lambda works on the item itself and returns a copy, so a refused item keeps its paths,
  // nonce and whatever identity was already read, but offers no bytes to free.
  auto refuse = [&](Refusal reason) {
    item.denied = reason;
    item.physicalBytes = item.displayedBytes = item.freeableBytes = 0;
    item.dirFingerprint.reset();
    return item;
  };

  // A stopped run ends as stopped; its items are not refused.
  if (meter) throwIfStopped(meter->stopToken());
  // Its folder opened once, link-free all the way, and the item read there:
  // everything below is relative to that folder.
  auto opened = openVaultPath(requestedPath);
  if (auto* reason = std::get_if<Refusal>(&opened)) return refuse(*reason);
  const OpenedVaultPath& resolved = std::get<OpenedVaultPath>(opened);
  item.resolvedPath = resolved.path;
  const std::string& path = item.resolvedPath;

  // The item must lie strictly below a root: with the root /home/u, /home/u/x is in scope and
  // /home/u itself is not.
  const bool inScope = std::any_of(roots.begin(), roots.end(),
                                   [&](const std::string& root) { return root != path && pathIsWithin(path, root); });
  if (!inScope) return refuse(RefusalKind::outsideGrantedScope);
  if (auto reason = denyReasonForPath(path)) return refuse(*reason);

  const FileStatus* status = &resolved.status;
  if (dataless_.isDataless(*status, path)) return refuse(RefusalKind::datalessFile);
  // Another account's item the user may not move is not the user's to clear:
  // refused here, with its reason, rather than failing as it moves.
  if (!accountMayMoveAway(resolved.folder.get(), resolved.name, *status)) return refuse(RefusalKind::othersItem);

  // A caller checking many paths can pass one marker object to all of them; without it, the lookup
  // uses one that lives for this call.
  RepositoryMarkers ownMarkers;
  const std::optional<EnclosingRepository> repository =
      enclosingRepository(path, roots, markers ? *markers : ownMarkers);
  if (repository) {
    // Only a .git repository can be excepted, and only when the ignore check is set and says the
    // path is both ignored and untracked. With any other marker, or no check, the item is refused.
    const bool ignored = repository->marker == ".git" && vcsIgnore_.isIgnoredAndUntracked &&
                         vcsIgnore_.isIgnoredAndUntracked(repository->folder, path);
    if (!ignored) return refuse(insideWorkingTree(repository->marker));
  }

  fillIdentity(item, *status);
  const MeasuredWalk* walked = nullptr;
  if (measured && status->isDirectory()) {
    // The walk is looked up by resolved path first, then by the path as requested. An incomplete
    // walk is not used, and the folder is then walked afresh below.
    auto found = measured->find(path);
    if (found == measured->end()) found = measured->find(requestedPath);
    if (found != measured->end() && found->second.complete) walked = &found->second;
  }
  if (walked) {
    item.isDir = true;
    if (auto reason = measuredDenyReason(path, *walked, repository.has_value())) return refuse(*reason);
    // No fingerprint: re-validation refuses this item, so only a plan that
    // walked the folder can move it.
  } else if (status->isDirectory()) {
    item.isDir = true;
    auto folder = checkFolder(resolved.folder.get(), resolved.name, path, *status, repository.has_value(), meter);
    if (auto* reason = std::get_if<Refusal>(&folder)) return refuse(*reason);
    auto& sizes = std::get<FolderCheck>(folder);
    item.physicalBytes = sizes.physicalBytes;
    item.dirFingerprint = std::move(sizes.fingerprint);
    // The two caps keep freeable plus linked within the physical bytes: physical 100, freeable 130
    // and linked 20 become 100 freeable and 0 linked.
    item.freeableBytes = std::min(sizes.physicalBytes, sizes.freeableBytes);
    item.linkedBytes = std::min(sizes.physicalBytes - item.freeableBytes, sizes.linkedBytes);
  } else if (status->isRegular()) {
    item.physicalBytes = status->allocatedBytes();
    std::tie(item.freeableBytes, item.linkedBytes) =
        fileFreeableBytes(resolved.folder.get(), resolved.name, path, *status);
    item.linkedBytes = std::min(item.physicalBytes - item.freeableBytes, item.linkedBytes);
  } else {
    // Links, sockets, pipes and devices end here, since only folders and regular files can be
    // planned.
    return refuse(RefusalKind::unreadable);
  }

  if (isPersonalContentPath(path)) {
    item.friction = VaultFriction::confirmOwnFiles;
    item.classification = VaultClassification::obviousUserData;
  } else {
    item.friction = VaultFriction::uncataloguedMedium;
    item.classification = VaultClassification::uncataloguedLarge;
  }
  item.displayedBytes = item.physicalBytes;
  item.defaultSelected = false;
  return item;
}

// Opens the folder, fingerprints its direct entries, then hands the listing and statuses to
// walkFolder. The descriptor must stay open until the walk returns, because the walk borrows it
// without owning it.
std::variant<Refusal, VaultPolicy::FolderCheck> VaultPolicy::checkFolder(int parentFd, const std::string& name,
                                                                         const std::string& path,
                                                                         const FileStatus& status, bool inRepository,
                                                                         const VaultMeterRef& meter) const {
  const UniqueFd fd = openChildDirectory(parentFd, name);
  if (!fd) return RefusalKind::unreadable;
  const std::optional<FileStatus> opened = statFd(fd.get());
  // The name may have been given to another object between the first reading and the open, so the
  // opened descriptor must show the same device and inode.
  if (!opened || !sameObject(*opened, status)) return RefusalKind::identityChanged;
  std::vector<DirectoryEntry> entries;
  try {
    entries = listDirectoryEntries(fd.get(), path);
  } catch (const std::exception&) {
    return RefusalKind::unreadable;
  }
  // Read after the listing, so the fingerprint carries the change time as it stood once the
  // entries were known.
  const std::optional<FileStatus> again = statAt(parentFd, name);
  if (!again) return RefusalKind::unreadable;

  FolderCheck result;
  // One measurement of the direct entries serves the fingerprint and the walk.
  std::vector<std::optional<FileStatus>> statuses = statEntries(fd.get(), entries);
  result.fingerprint = fingerprintOf(entries, statuses, again->changed.seconds);
  if (isVersionControlFolderName(lastComponent(path))) return insideWorkingTree(lastComponent(path));
  // Checking the direct entries first lets a repository be named as the reason before the walk can
  // meet another refusal or descend anywhere.
  for (const DirectoryEntry& entry : entries)
    if (isVersionControlFolderName(entry.name)) return insideWorkingTree(entry.name);

  auto walked = walkFolder(fd.get(), path, std::move(entries), std::move(statuses), *opened, inRepository, meter);
  if (auto* reason = std::get_if<Refusal>(&walked)) return *reason;
  result.physicalBytes = std::get<FolderSizes>(walked).physicalBytes;
  result.freeableBytes = std::get<FolderSizes>(walked).freeableBytes;
  result.linkedBytes = std::get<FolderSizes>(walked).linkedBytes;
  return result;
}

// Goes depth first over an explicit stack, so deep trees do not use up the call stack. The first
// entry it may not move, or cannot read, refuses the whole folder, because a folder moves as one
// piece.
std::variant<Refusal, VaultPolicy::FolderSizes> VaultPolicy::walkFolder(int fd, const std::string& path,
                                                                        std::vector<DirectoryEntry> entries,
                                                                        std::vector<std::optional<FileStatus>> statuses,
                                                                        const FileStatus& folder, bool inRepository,
                                                                        const VaultMeterRef& meter) const {
  // Descriptors of the folders below are owned by their stack entries, so
  // every way out closes them; the examined folder's stays with its check.
  std::vector<Pending> stack;
  stack.push_back(Pending{fd, UniqueFd(), path, std::move(entries), std::move(statuses), 1, 0, entryRules(path)});
  int64_t visited = 1;
  uint64_t physical = 0;
  std::unordered_map<HardlinkLedger::Key, uint64_t, HardlinkLedger::KeyHash> hardLinks;
  FreeableAccumulator accumulator;
  std::string child;
  std::string foldedChild;
  const int64_t maxWalkedEntries = walkEntryLimit_;

  while (!stack.empty()) {
    Pending& top = stack.back();
    if (top.next >= top.entries.size()) {
      stack.pop_back();
      continue;
    }
    // Advanced before any descent, so the parent resumes at the next sibling once the child folder
    // is popped.
    const size_t index = top.next++;
    const DirectoryEntry& entry = top.entries[index];
    if (++visited > maxWalkedEntries) return RefusalKind::protectedDescendant;
    if (meter && visited % meterStride == 0) {
      meter->addEntries(meterStride);
      throwIfStopped(meter->stopToken());
    }
    child = joinPath(top.path, entry.name);
    // Only the examined folder arrives with statuses; entries further down have an empty list and
    // are read here, one at a time.
    const std::optional<FileStatus> status =
        index < top.statuses.size() ? std::move(top.statuses[index]) : statAt(top.fd, entry.name);
    if (!status) return RefusalKind::protectedDescendant;
    if (isVersionControlFolderName(entry.name)) return insideWorkingTree(entry.name);
    if (deniesEntry(top.rules, child, entry.name, foldedChild)) return RefusalKind::protectedDescendant;
    // Another file system, or a bind mount that keeps the device; a btrfs
    // subvolume inside stays in the mount and moves with the folder.
    if (isOtherMount(*status, folder)) return RefusalKind::protectedDescendant;
    // A link is neither followed nor measured, but its name and path have already passed the rules
    // above.
    if (status->isSymlink()) continue;

    if (status->isDirectory()) {
      if (dataless_.isDataless(*status, child)) return RefusalKind::datalessFile;
      // The examined folder has depth 1, so a folder at depth 256 may still hold files but no
      // further folder.
      if (top.depth > maxFolderDepth) return RefusalKind::protectedDescendant;
      UniqueFd opened = openChildDirectory(top.fd, entry.name);
      if (!opened) return RefusalKind::protectedDescendant;
      const std::optional<FileStatus> openedStatus = statFd(opened.get());
      if (!openedStatus || !sameObject(*openedStatus, *status)) return RefusalKind::protectedDescendant;
      std::vector<DirectoryEntry> listing;
      try {
        listing = listDirectoryEntries(opened.get(), child);
      } catch (const std::exception&) {
        return RefusalKind::protectedDescendant;
      }
      const int depth = top.depth + 1;
      const int childFd = opened.get();
      // The rules are derived before the push, because push_back may reallocate the stack and
      // leave `top` and `entry` dangling. Nothing after the push may use either.
      EntryRules rules = childRules(top.rules, child, false, foldedChild);
      stack.push_back(Pending{childFd, std::move(opened), child, std::move(listing), {}, depth, 0, std::move(rules)});
    } else if (status->isRegular()) {
      if (dataless_.isDataless(*status, child)) return RefusalKind::datalessFile;
      if (!inRepository && (foldedChild.empty() ? isPersonalContentPath(child)
                                                : isPersonalContentFolded(foldedChild, top.rules.personalMarkers)))
        return RefusalKind::protectedDescendant;
      bool counted = true;
      // A file with several names below the folder adds its physical bytes once: two links to 8192
      // bytes count as 8192. Files with a single link stay out of the map, which keeps it small.
      if (status->linkCount >= 2) counted = ++hardLinks[{status->device, status->inode}] == 1;
      if (counted) physical = saturatingAdd(physical, status->allocatedBytes());
      try {
        // Unlike the physical sum, the accumulator is given the record of each name, repeated hard
        // links included.
        if (auto record = CoreFileSystem::readCloneAttributes(top.fd, entry.name, *status, child))
          accumulator.add(*record);
      } catch (const std::exception&) {
        // Only the freeable figure is lower for it.
      }
    }
  }
  if (meter) meter->addEntries(visited % meterStride);
  return FolderSizes{physical, accumulator.freeableBytes(), accumulator.linkedBytes()};
}

// Returns quietly when the item may still move and throws RefusedError otherwise. A stop requested
// through the meter also leaves by an exception, from within checkPath.
void VaultPolicy::revalidate(const VaultPlanItem& item, const std::string& planNonce, const VaultMeterRef& meter,
                             RepositoryMarkers* markers) const {
  auto deny = [](Refusal reason) { throw RefusedError("vault denied: " + toString(reason), reason); };
  if (planNonce != item.planNonce) deny(RefusalKind::stalePlan);
  if (item.denied) deny(*item.denied);
  // The scope is the whole home here, not the roots of the plan. Passing no measured walks forces
  // a folder to be walked again, which yields the fresh fingerprint compared below.
  const VaultPlanItem fresh = checkPath(item.resolvedPath, {home_}, planNonce, meter, nullptr, markers);
  if (fresh.denied) deny(*fresh.denied);
  // A write, rename or permission change moves the change time, so even the same inode is refused
  // once it was touched after planning.
  if (fresh.dev != item.dev || fresh.ino != item.ino || fresh.ctimeSec != item.ctimeSec ||
      fresh.ctimeNsec != item.ctimeNsec || fresh.birthtimeSec != item.birthtimeSec ||
      fresh.birthtimeNsec != item.birthtimeNsec)
    deny(RefusalKind::identityChanged);
  // Files growing deep inside a folder leave the folder's own change time alone; the new total is
  // what reveals them.
  if (grewBeyondTolerance(item.displayedBytes, fresh.displayedBytes)) deny(RefusalKind::sizeChangedSinceScan);
  // An added, removed or replaced direct entry shows up here. An item planned without a
  // fingerprint never equals the fresh one, so it is refused too.
  if (item.isDir && item.dirFingerprint != fresh.dirFingerprint) deny(RefusalKind::protectedDescendant);
}

}  // namespace bm
