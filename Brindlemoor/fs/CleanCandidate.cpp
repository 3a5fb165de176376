/*
 * Measures the disk space of one clean candidate and notes whether everything below it could be
 * counted. inspectCleanCandidate filters the path, looks it up through its parent's descriptor and
 * hands a folder to walkCleanCandidate, which recurses from descriptor to descriptor. One
 * inspection is passed down the whole walk: its bytes only grow, and isComplete only goes from
 * true to false.
 */
#include "base/Cancellation.h"
#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"

namespace bm {

std::optional<CleanCandidateInspection> CoreFileSystem::inspectCleanCandidate(
    const PathPolicy& policy, const std::string& path, const std::string& root,
    const std::vector<std::string>& exclusions, HardlinkLedger& ledger, const std::stop_token& stop) {
  throwIfStopped(stop);
  std::string normalised = policy.normalizeUserPath(path);
  if (policy.isProtectedPath(normalised, true) || matchesExclusion(normalised, root, exclusions)) return std::nullopt;
  std::optional<OpenedParent> parent = openParent(normalised);
  if (!parent) return std::nullopt;
  std::optional<FileStatus> status = statEntry(parent->fd.get(), parent->name, normalised);
  if (!status || status->isSymlink()) return std::nullopt;
  CleanCandidateInspection inspection{*status, 0, status->isDirectory(), true};
  if (!status->isDirectory()) {
    // A regular file whose sighting the ledger turns down still gets an inspection, with 0 bytes.
    // Blocks are units of 512 bytes, so 8 of them make 4096.
    if (status->isRegular() && ledger.recordSighting(*status)) inspection.physicalBytes = status->blocks * 512;
    return inspection;
  }
  UniqueFd fd = openVerifiedDirectory(parent->fd.get(), parent->name, normalised, *status);
  walkCleanCandidate(policy, fd.get(), normalised, status->device, 0, stop, inspection, root, exclusions, ledger);
  return inspection;
}

void CoreFileSystem::walkCleanCandidate(const PathPolicy& policy, int fd, const std::string& path, uint64_t device,
                                        int depth, const std::stop_token& stop, CleanCandidateInspection& inspection,
                                        const std::string& root, const std::vector<std::string>& exclusions,
                                        HardlinkLedger& ledger) {
  throwIfStopped(stop);
  // The candidate itself is depth 0, so folders down to depth 256 are listed and one at 257 is
  // left out. This bounds the recursion and the descriptors held open, one for each level.
  if (depth > 256) {
    inspection.isComplete = false;
    return;
  }
  // The folder's own mount, so that a bind mount below it (same device) is
  // seen as the other volume it is.
  const std::optional<FileStatus> folder = statFd(fd);
  std::vector<std::string> names;
  try {
    names = readDirectoryNames(fd, path, stop);
  } catch (const CleanerError& error) {
    // Cancellation must leave the walk; another error costs only this folder, and its siblings are
    // still measured.
    throwIfCancelled(error, stop);
    inspection.isComplete = false;
    return;
  }
  for (const std::string& name : names) {
    std::string child = path + "/" + name;
    if (policy.isProtectedPath(child, false) || matchesExclusion(child, root, exclusions)) {
      inspection.isComplete = false;
      continue;
    }
    std::optional<FileStatus> status;
    try {
      status = statEntry(fd, name, child);
    } catch (const CleanerError&) {
      // Counted as incomplete below; the planner keeps such a folder in place.
    }
    // Covers both a failed status read and an entry that vanished after the listing.
    if (!status) {
      inspection.isComplete = false;
      continue;
    }
    // A symlink is neither followed nor counted, and does not make the result incomplete.
    if (status->isSymlink()) continue;
    // A subvolume inside has a device of its own and moves with the folder.
    if (folder ? isOtherMount(*status, *folder) : status->device != device) {
      // When the folder's own status could not be read, the test above compares with the
      // candidate's device instead.
      inspection.isComplete = false;
      continue;
    }
    if (status->isDirectory()) {
      UniqueFd childFd;
      try {
        childFd = openVerifiedDirectory(fd, name, child, *status);
      } catch (const CleanerError& error) {
        throwIfCancelled(error, stop);
        inspection.isComplete = false;
        continue;
      }
      walkCleanCandidate(policy, childFd.get(), child, device, depth + 1, stop, inspection, root, exclusions, ledger);
    } else if (status->isRegular() && ledger.recordSighting(*status)) {
      inspection.physicalBytes = saturatingAdd(inspection.physicalBytes, status->blocks * 512);
    }
  }
}

}  // namespace bm
