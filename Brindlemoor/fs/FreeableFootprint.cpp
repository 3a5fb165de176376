/*
 * Walks a path depth first, without following symlinks, and hands the visitor one clone record per
 * regular file name it can read. The walk keeps its own stack of open directories, and each entry
 * is examined relative to its parent's descriptor rather than by its full path.
 * readCloneAttributes starts from a record built on stat data alone and refines it with what the
 * clone reader reports. Errors at the starting entry reach the caller, while errors below it
 * become warnings and the walk goes on. A file with several hard links inside the tree is visited
 * once per link, so removing duplicates is left to the visitor.
 */
#include <cerrno>
#include <system_error>

#include "base/Cancellation.h"
#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"
#include "platform/CloneAttributes.h"

namespace bm {
namespace {

constexpr int kDepthLimit = 255;

// The record for a file whose sharing is unknown: every allocated byte counts as private, so 8
// blocks give 4096 bytes in both fields. A link count of 0 is raised to 1.
CloneAttributes withoutCloneInformation(const FileStatus& metadata) {
  CloneAttributes record;
  record.device = metadata.device;
  record.inode = metadata.inode;
  record.linkCount = metadata.linkCount == 0 ? 1 : metadata.linkCount;
  record.allocatedBytes = metadata.blocks * 512;
  record.privateBytes = record.allocatedBytes;
  return record;
}

void traverse(const std::stop_token& stop, const std::string& path, std::optional<FileIdentity> expected,
              std::vector<std::string>& warnings, const CloneRecordVisitor& visit, CloneAttributeReader& clones) {
  throwIfStopped(stop);
  std::string normalised = normalizeAbsolutePath(path);
  std::optional<OpenedParent> parent = CoreFileSystem::openParent(normalised);
  if (!parent) return;
  std::optional<FileStatus> start = CoreFileSystem::statEntry(parent->fd.get(), parent->name, normalised);
  if (!start || start->isSymlink()) return;
  // Checked before anything is opened or visited, so a path that now names another file or folder
  // ends the walk without a single record.
  if (expected && (start->device != expected->device || start->inode != expected->inode))
    throw CleanerError::safetyViolation("Changed since it was measured: " + normalised);
  if (!start->isDirectory()) {
    if (auto record = CoreFileSystem::readCloneAttributes(parent->fd.get(), parent->name, *start, normalised, clones))
      visit(*record);
    return;
  }
  std::vector<CoreFileSystem::FootprintFrame> stack;
  {
    UniqueFd fd = openVerifiedDirectory(parent->fd.get(), parent->name, normalised, *start);
    std::vector<std::string> names = CoreFileSystem::readDirectoryNames(fd.get(), normalised, stop);
    stack.push_back({std::move(fd), normalised, std::move(names), 0, 0});
  }
  while (!stack.empty()) {
    throwIfStopped(stop);
    CoreFileSystem::FootprintFrame& frame = stack.back();
    if (frame.next >= frame.names.size()) {
      stack.pop_back();
      continue;
    }
    // The index moves on before the entry is handled, so a skipped or failing entry is never tried
    // again.
    const std::string& name = frame.names[frame.next++];
    std::string child = frame.path + "/" + name;
    try {
      std::optional<FileStatus> status = CoreFileSystem::statEntry(frame.fd.get(), name, child);
      if (!status || status->isSymlink()) continue;
      // Compared with the start of the walk, not with the direct parent.
      if (isOtherMount(*status, *start)) {
        warnings.push_back("Skipped mounted filesystem: " + child);
        continue;
      }
      if (status->isDirectory()) {
        // The start has depth 0, so folders down to depth 255 are opened and one at 256 is only
        // reported. Each level of the current branch holds one open descriptor.
        int depth = frame.depth + 1;
        if (depth > kDepthLimit) {
          warnings.push_back("Traversal depth limit: " + child);
          continue;
        }
        UniqueFd fd = openVerifiedDirectory(frame.fd.get(), name, child, *status);
        std::vector<std::string> names = CoreFileSystem::readDirectoryNames(fd.get(), child, stop);
        // `frame` may move when the stack grows; it is not used after this.
        stack.push_back({std::move(fd), std::move(child), std::move(names), depth, 0});
        continue;
      }
      if (auto record = CoreFileSystem::readCloneAttributes(frame.fd.get(), name, *status, child, clones))
        visit(*record);
    } catch (const CleanerError& error) {
      // Comes before the warning is stored, so that cancellation can end the walk instead of being
      // listed as an unreadable entry.
      CoreFileSystem::throwIfCancelled(error, stop);
      warnings.push_back(error.message());
    }
  }
}

}  // namespace

std::optional<CloneAttributes> CoreFileSystem::readCloneAttributes(int dirfd, const std::string& name,
                                                                   const FileStatus& metadata, const std::string& path,
                                                                   CloneAttributeReader& clones) {
  if (!metadata.isRegular()) return std::nullopt;
  CloneAttributes record = withoutCloneInformation(metadata);
  std::optional<CloneInfo> info;
  try {
    info = clones.read(dirfd, name, metadata);
  } catch (const std::system_error& error) {
    int code = error.code().value();
    // The file vanished after it was examined, so it gets no record at all; the cases below keep
    // the plain stat record.
    if (code == ENOENT) return std::nullopt;
    if (code == EINVAL || code == ENOTSUP || code == EOPNOTSUPP) return record;
    // The extents of a file can only be asked through a descriptor opened for
    // reading; a file we may not read simply has no clone information.
    if (code == EACCES || code == EPERM) return record;
    throw posixErrorMessage("Reading clone attributes for", path, code);
  }
  if (!info) return record;
  // Private bytes never exceed the allocation: 8192 reported for a file with 4096 allocated
  // becomes 4096.
  record.privateBytes = std::min(info->privateBytes, record.allocatedBytes);
  record.sharedExtents = std::move(info->sharedExtents);
  if (info->cloneId && info->cloneRefCount) {
    record.cloneID = *info->cloneId;
    uint64_t count = *info->cloneRefCount;
    // Clamped before narrowing, because a count of 4294967296 would otherwise wrap to 0.
    record.cloneRefCount = count == 0 ? 1 : static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX));
  }
  return record;
}

void CoreFileSystem::freeableFootprint(const std::string& path, std::optional<FileIdentity> expected,
                                       const std::stop_token& stop, std::vector<std::string>& warnings,
                                       const CloneRecordVisitor& visit, CloneAttributeReader& clones) {
  traverse(stop, path, expected, warnings, visit, clones);
}

}  // namespace bm
