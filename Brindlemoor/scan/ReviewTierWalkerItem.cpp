#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "fs/DirectoryListing.h"
#include "fs/ProtectedPlaces.h"
#include "platform/CloneAttributes.h"
#include "scan/ReviewTier.h"
#include "scan/ReviewTierWalker.h"

namespace bm {
namespace {

constexpr size_t kWarningCap = 24;
constexpr int kDeepestLevel = 255;   // folders below level 256 are not entered
constexpr size_t kShallowSlice = 8;  // entries of a shallow folder handed to an idle worker at once

void warn(ReviewWalkResult& partial, std::string message) {
  if (partial.warnings.size() < kWarningCap) partial.warnings.push_back(std::move(message));
}

bool isAccessError(int error) {
  return error == EPERM || error == EACCES;
}

// Opens a child folder for listing; a link is refused by O_NOFOLLOW (names
// come from readdir, so they are single components).
UniqueFd openFolderAt(int parent, const char* name) {
  return UniqueFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool sameObject(const FileStatus& a, const FileStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

// A stream on `fd` when it is still the folder that was seen as `expected`;
// invalid when it was replaced in between or cannot be streamed.
DirectoryStream streamIfSame(UniqueFd fd, const FileStatus& expected) {
  if (!fd) return {};
  std::optional<FileStatus> opened = statFd(fd.get());
  if (!opened || !sameObject(*opened, expected)) return {};
  return DirectoryStream(std::move(fd));
}

// A folder that could not be opened: counted, and reported when access was refused.
void noteUnopenable(ReviewWalkResult& partial, const std::string& path, int error) {
  ++partial.unreadable;
  if (isAccessError(error)) warn(partial, "Cannot read " + path + ": " + systemErrorText(error));
}

// Where the file system names no clone group (Linux), a file whose every
// byte lies in shared extents is named by the list of those extents: files of
// one size with the same list are reflinked copies of one another, the same
// blocks on the disk.
uint64_t extentListIdentifier(const std::vector<SharedExtent>& extents) {
  uint64_t hash = 0xcbf29ce484222325ull;
  auto mix = [&hash](uint64_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
  };
  for (const SharedExtent& extent : extents) {
    mix(extent.physical);
    mix(extent.length);
  }
  return hash;
}

// The clone identifier of a file that shares its storage with at least one
// other clone. A failed read only means no clone grouping for the file.
std::optional<uint64_t> cloneGroupOf(int dirfd, const char* name, const FileStatus& status, const std::string& path,
                                     CloneAttributeReader& clones) {
  try {
    std::optional<CloneAttributes> clone = CoreFileSystem::readCloneAttributes(dirfd, name, status, path, clones);
    if (!clone) return std::nullopt;
    if (clone->cloneRefCount >= 2) return clone->cloneID;
    if (!clone->cloneID && clone->allocatedBytes > 0 && clone->privateBytes == 0 && !clone->sharedExtents.empty())
      return extentListIdentifier(clone->sharedExtents);
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

struct Frame {
  EntryReader reader;
  std::string path;
  int depth = 0;
  bool passThrough = false;
  uint64_t read = 0;  // entries read here
};

}  // namespace

void ReviewTierWalker::walkItem(const WorkItem& item, WorkerState& state) const {
  std::optional<OpenedParent> parent = openDirectoryPath(item.path);
  if (!parent) {
    ++state.partial.unreadable;
    return;
  }
  std::optional<FileStatus> status = statAt(parent->fd.get(), parent->name);
  if (!status || !status->isDirectory() || status->device != item.device) return;
  switch (item.kind) {
    case WorkKind::filesOnly:
      walkFolder(parent->fd.get(), parent->name, item.path, *status, item.depth, false, true, state);
      break;
    case WorkKind::tree:
      walkFolder(parent->fd.get(), parent->name, item.path, *status, item.depth, item.passThrough, false, state);
      break;
    case WorkKind::package:
      if (std::optional<ReviewCandidate> candidate =
              measurePackage(parent->fd.get(), parent->name, item.path, *status, state)) {
        if (std::max(candidate->logicalSize, candidate->physicalBytes) >= minimumBytes)
          appendCandidate(std::move(*candidate), state);
      }
      break;
  }
}

void ReviewTierWalker::walkFolder(int parent, const std::string& name, const std::string& path,
                                  const FileStatus& status, int depth, bool passThrough, bool filesOnly,
                                  WorkerState& state) const {
  ReviewWalkResult& partial = state.partial;
  UniqueFd fd = openFolderAt(parent, name.c_str());
  if (!fd) return noteUnopenable(partial, path, errno);
  DirectoryStream stream = streamIfSame(std::move(fd), status);
  if (!stream) return;
  walkStream(EntryReader(std::move(stream)), path, depth, passThrough, filesOnly, status, state);
}

void ReviewTierWalker::walkStream(EntryReader reader, const std::string& path, int depth, bool passThrough,
                                  bool filesOnly, const FileStatus& status, WorkerState& state) const {
  ReviewWalkResult& partial = state.partial;
  std::vector<Frame> stack;
  stack.push_back(Frame{std::move(reader), path, depth, passThrough});
  state.currentPath = path;

  while (!stack.empty()) {
    if (state.stop) return;
    // An idle worker gets the rest of the shallowest folder still being
    // listed: its entries hold the largest subtrees left, so the receiver is
    // not idle again soon (a subfolder met deep down is small).
    if (state.sharing && stack.size() > 1 && state.sharing->wantsWork()) {
      for (Frame& frame : stack) {
        if (&frame == &stack.back() || frame.reader.isSlice()) continue;
        std::optional<EntrySlice> slice = frame.reader.cut(kShallowSlice);
        if (!slice) continue;
        state.sharing->give(ReviewFolderTask{EntryReader(std::move(*slice)), frame.path, frame.depth, frame.passThrough,
                                             status, filesOnly});
        break;
      }
    }
    Frame& top = stack.back();
    // Before the next entry is read: cutting a slice reads on in the stream,
    // which reuses the memory of the entries read before.
    if (state.sharing)
      handOutSlices(*state.sharing, top.reader, top.read, [&](EntrySlice slice) {
        return ReviewFolderTask{EntryReader(std::move(slice)), top.path, top.depth, top.passThrough, status, filesOnly};
      });
    const std::optional<EntryReader::Entry> entry = top.reader.next();
    if (!entry) {
      stack.pop_back();
      if (!stack.empty()) state.currentPath = stack.back().path;
      continue;
    }
    ++top.read;
    countEntry(state);
    if (state.stop) return;
    if (entry->type == DT_LNK) continue;

    const int topFd = top.reader.fd();
    std::optional<FileStatus> entryStatus = statAt(topFd, entry->name);
    if (!entryStatus) continue;

    if (entryStatus->isRegular()) {
      if (top.passThrough) continue;
      joinPathInto(state.scratchPath, top.path, entry->name);
      if (dataless.isDataless(*entryStatus, state.scratchPath)) {
        ++partial.datalessSkipped;
        continue;
      }
      uint64_t size = std::max(entryStatus->size, entryStatus->allocatedBytes());
      if (size < minimumBytes) continue;
      if (ReviewTier::isSensitiveName(entry->name)) continue;
      ReviewCandidate candidate = reviewCandidateOf(state.scratchPath, *entryStatus);
      if (readsCloneIDs) {
        candidate.cloneID = cloneGroupOf(topFd, entry->name, *entryStatus, candidate.path, *clones);
      }
      appendCandidate(std::move(candidate), state);
      continue;
    }

    if (!entryStatus->isDirectory()) continue;
    if (filesOnly) continue;
    if (isOtherDevice(*entryStatus, status)) continue;  // another volume, or a bind mount
    const std::string childName(entry->name);
    if (isVersionControlFolderName(childName) || scope.skippedNames.count(childName) ||
        ReviewTier::isSensitiveName(childName))
      continue;
    std::string child = joinPath(top.path, childName);
    const ReviewScope::Placement placement = scope.classify(child);
    if (ReviewTier::isPackageName(childName)) {
      if (packages == ReviewPackageHandling::skip || placement != ReviewScope::Placement::inside) continue;
      if (std::optional<ReviewCandidate> candidate = measurePackage(topFd, childName, child, *entryStatus, state)) {
        if (std::max(candidate->logicalSize, candidate->physicalBytes) >= minimumBytes)
          appendCandidate(std::move(*candidate), state);
      }
      continue;
    }
    if (placement == ReviewScope::Placement::outside) continue;
    if (top.depth > kDeepestLevel) {
      warn(partial, "Skipped folders nested deeper than 256 levels");
      continue;
    }
    UniqueFd childFd = openFolderAt(topFd, entry->name);
    if (!childFd) {
      noteUnopenable(partial, child, errno);
      continue;
    }
    DirectoryStream childStream = streamIfSame(std::move(childFd), *entryStatus);
    if (!childStream) continue;
    const int childDepth = top.depth + 1;
    const bool childPassThrough = placement == ReviewScope::Placement::passThrough;
    if (state.sharing && state.sharing->wantsWork()) {
      state.sharing->give(ReviewFolderTask{EntryReader(std::move(childStream)), std::move(child), childDepth,
                                           childPassThrough, status});
      continue;
    }
    stack.push_back(Frame{EntryReader(std::move(childStream)), child, childDepth, childPassThrough});
    state.currentPath = std::move(child);
  }
}

std::optional<ReviewCandidate> ReviewTierWalker::measurePackage(int parent, const std::string& name,
                                                                const std::string& path, const FileStatus& status,
                                                                WorkerState& state) const {
  ReviewWalkResult& partial = state.partial;
  if (dataless.isDataless(status, path)) return std::nullopt;
  UniqueFd fd = openFolderAt(parent, name.c_str());
  if (!fd) {
    noteUnopenable(partial, path, errno);
    return std::nullopt;
  }
  DirectoryStream stream = streamIfSame(std::move(fd), status);
  if (!stream) return std::nullopt;

  FileTime modified = status.modified;
  uint64_t total = 0;
  state.currentPath = path;
  struct PackageFrame {
    DirectoryStream stream;
    int depth = 0;
    std::string path;  // for the dataless test, which is asked with the entry's own path
  };
  std::vector<PackageFrame> stack;
  stack.push_back(PackageFrame{std::move(stream), 0, path});

  while (!stack.empty()) {
    PackageFrame& top = stack.back();
    const dirent* entry = top.stream.read();
    if (!entry) {
      stack.pop_back();
      continue;
    }
    if (isDotOrDotDot(entry->d_name)) continue;
    countEntry(state);
    if (state.stop) return std::nullopt;  // a package cut short is no candidate
    if (entry->d_type == DT_LNK) continue;
    const int topFd = top.stream.fd();
    std::optional<FileStatus> entryStatus = statAt(topFd, entry->d_name);
    if (!entryStatus || isOtherDevice(*entryStatus, status)) continue;
    joinPathInto(state.scratchPath, top.path, entry->d_name);
    if (dataless.isDataless(*entryStatus, state.scratchPath)) {
      ++partial.datalessSkipped;
      return std::nullopt;
    }
    modified = std::max(modified, entryStatus->modified);
    if (entryStatus->isRegular()) {
      if (state.hardlinks->recordSighting(*entryStatus)) total = saturatingAdd(total, entryStatus->allocatedBytes());
    } else if (entryStatus->isDirectory()) {
      if (top.depth + 1 > kDeepestLevel) continue;
      DirectoryStream childStream = streamIfSame(openFolderAt(topFd, entry->d_name), *entryStatus);
      if (!childStream) return std::nullopt;  // a package that changed under us is given up
      const int childDepth = top.depth + 1;
      stack.push_back(PackageFrame{std::move(childStream), childDepth, state.scratchPath});
    }
  }

  ReviewCandidate candidate = reviewCandidateOf(path, status);
  candidate.links = 1;
  candidate.logicalSize = total;
  candidate.physicalBytes = total;
  candidate.modified = modified.asSeconds();
  candidate.isPackage = true;
  return candidate;
}

}  // namespace bm
