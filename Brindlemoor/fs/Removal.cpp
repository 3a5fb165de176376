/*
 * Deletes one directory entry and, for a folder, what lies below it, naming entries relative to
 * open directory descriptors. The public entry points lead to removeTreeEntry, which builds a
 * Removal from the caller's arguments and starts its recursion; the cache and leftover variants
 * differ only in the validator they hand in. Totals and child failures gather in the caller's
 * tally, while a failure on the top entry is thrown. A false result means the entry stayed or was
 * already gone.
 */
#include <sys/stat.h>

#include <cerrno>

#include "base/Cancellation.h"
#include "base/ProgressCallback.h"
#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"
#include "fs/ScopeChecks.h"

namespace bm {
namespace {

// An entry at depth 256 is still handled and one at 257 is refused, which bounds the recursion and
// the descriptors it holds open, one per folder level.
constexpr int kDepthLimit = 256;

struct Removal {
  const PathPolicy& policy;
  std::string rootPath;
  const std::vector<std::string>& exclusions;
  RemovalTally& tally;
  bool keepRoot;
  const RemovalValidator& validator;
  // Empty for the teardown of an owned mock root, which has no stop source.
  const std::stop_token& stop;

  // `expectedMount` is the mount of the folder holding the entry (0: not
  // known); a bind mount keeps its source's device, so only it tells.
  bool remove(int parentFd, const std::string& name, const std::string& path, std::optional<uint64_t> expectedDevice,
              uint64_t expectedMount, int depth) {
    throwIfStopped(stop);
    if (depth > kDepthLimit) throw CleanerError::safetyViolation("Traversal depth limit: " + path);
    // Entries kept here or by an exclusion leave no error of their own, but a folder that still
    // holds one cannot be unlinked.
    if (policy.isProtectedPath(path, true)) return false;
    if (CoreFileSystem::matchesExclusion(path, rootPath, exclusions)) return false;
    validator(path);
    std::optional<FileStatus> first = CoreFileSystem::statEntry(parentFd, name, path);
    if (!first || first->isSymlink()) return false;
    // Mounts are compared only when a device is expected and both ids are known: equal devices
    // with mounts 30 and 41 are refused, with 30 and 0 they pass.
    if (expectedDevice && (first->device != *expectedDevice ||
                           (expectedMount != 0 && first->mountId != 0 && first->mountId != expectedMount)))
      throw CleanerError::safetyViolation("Refusing to cross mounted filesystem: " + path);
    if (first->isDirectory()) {
      UniqueFd fd = openVerifiedDirectory(parentFd, name, path, *first);
      for (const std::string& child : CoreFileSystem::readDirectoryNames(fd.get(), path, stop)) {
        std::string childPath = path + "/" + child;
        try {
          remove(fd.get(), child, childPath, first->device, first->mountId, depth + 1);
        } catch (const CleanerError& error) {
          // A cancellation ends the whole removal; another CleanerError is recorded for this child
          // and its siblings go on.
          if (error.isCancellation()) throw;
          throwIfStopped(stop);
          tally.errors.push_back(CleanError::of(childPath, error));
        }
      }
    } else if (!first->isRegular()) {
      return false;
    }
    if (path == rootPath && keepRoot) return false;
    throwIfStopped(stop);
    validator(path);
    // Emptying a folder can take long, so the entry is looked up again: device, inode and file
    // type must still match, while permission bits are masked out.
    std::optional<FileStatus> fresh = CoreFileSystem::statEntry(parentFd, name, path);
    if (!fresh || fresh->device != first->device || fresh->inode != first->inode ||
        (fresh->mode & S_IFMT) != (first->mode & S_IFMT))
      throw CleanerError::safetyViolation("Entry changed before removal: " + path);
    if (unlinkEntryAt(parentFd, name, first->isDirectory()) != 0) {
      if (errno == ENOENT) return false;
      throw CoreFileSystem::posixErrorMessage("Removing", path, errno);
    }
    tally.itemsRemoved = saturatingAdd(tally.itemsRemoved, 1);
    // A file's space is freed with its last name. Of two names in the tree, the first removal sees
    // a link count of 2 and adds nothing, the second sees 1 and adds the blocks, 8 of them giving
    // 4096 bytes.
    if (!fresh->isDirectory() && fresh->linkCount < 2)
      tally.bytesRemoved = saturatingAdd(tally.bytesRemoved, fresh->blocks * 512);
    return true;
  }
};

}  // namespace

bool CoreFileSystem::removeTree(const PathPolicy& policy, int parentFd, const std::string& name,
                                const std::string& path, std::optional<uint64_t> expectedDevice, int depth,
                                const std::string& rootPath, const std::vector<std::string>& exclusions,
                                RemovalTally& tally, bool keepRoot, ProgressCallback& progress,
                                const RemovalValidator& validator) {
  return removeTreeEntry(policy, parentFd, name, path, expectedDevice, depth, rootPath, exclusions, tally, keepRoot,
                         progress.stopToken(), validator);
}

bool CoreFileSystem::removeTreeEntry(const PathPolicy& policy, int parentFd, const std::string& name,
                                     const std::string& path, std::optional<uint64_t> expectedDevice, int depth,
                                     const std::string& rootPath, const std::vector<std::string>& exclusions,
                                     RemovalTally& tally, bool keepRoot, const std::stop_token& stop,
                                     const RemovalValidator& validator) {
  // The mount matters to remove() only beside an expected device, so it is read only then; a
  // failed statFd leaves 0, not known.
  uint64_t parentMount = 0;
  if (expectedDevice)
    if (std::optional<FileStatus> parent = statFd(parentFd)) parentMount = parent->mountId;
  return Removal{policy, rootPath, exclusions, tally, keepRoot, validator, stop}.remove(
      parentFd, name, path, expectedDevice, parentMount, depth);
}

bool CoreFileSystem::removeCacheTree(const PathPolicy& policy, int parentFd, const std::string& name,
                                     const std::string& path, std::optional<uint64_t> expectedDevice, int depth,
                                     const std::string& rootPath, const std::vector<std::string>& exclusions,
                                     RemovalTally& tally, bool keepRoot, ProgressCallback& progress) {
  // The check judges each entry's own path; a child passes because the cache folder's name is
  // still among its components.
  return removeTree(policy, parentFd, name, path, expectedDevice, depth, rootPath, exclusions, tally, keepRoot,
                    progress, [&policy](const std::string& checked) { classifyPathScope(policy, checked); });
}

bool CoreFileSystem::removeLeftoverTree(const PathPolicy& policy, int parentFd, const std::string& name,
                                        const std::string& path, std::optional<uint64_t> expectedDevice, int depth,
                                        const std::string& rootPath, const std::vector<std::string>& exclusions,
                                        RemovalTally& tally, bool keepRoot, ProgressCallback& progress) {
  return removeTree(policy, parentFd, name, path, expectedDevice, depth, rootPath, exclusions, tally, keepRoot,
                    progress, [&policy](const std::string& checked) { validateAppDataPath(policy, checked); });
}

}  // namespace bm
