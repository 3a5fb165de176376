#include <fcntl.h>

#include <deque>

#include "base/Cancellation.h"
#include "base/ProgressCallback.h"
#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"

namespace bm {
namespace {

constexpr int kDepthLimit = 256;

struct FootprintWalk {
  const PathPolicy& policy;
  const std::stop_token& stop;
  std::vector<std::string>& warnings;
  const std::string& root;
  const std::vector<std::string>& exclusions;
  HardlinkLedger& ledger;
  const VisitedProgress& progress;
  uint64_t& total;
  FileStatus* top = nullptr;  // the starting entry's status, when asked for
  struct Level {
    CoreFileSystem::PackedNames names;
    std::string child;
  };
  std::deque<Level> levels;  // stable while deeper levels are added

  // `path` is a buffer the walk appends child names to and trims again, so a
  // deep walk does not allocate a path per entry.
  // `folder` is the status of the folder holding the entry when the walk read
  // it (not for the starting entry): a bind mount keeps its source's device,
  // so only the mount tells it apart.
  // `wholePath`: whether the entry's whole path must be tested; below a
  // folder that holds no protected location only the entry's name can make it
  // protected, which spares a test of every full path.
  void walk(int parentFd, const std::string& name, std::string& path, std::optional<uint64_t> expectedDevice, int depth,
            const FileStatus* folder = nullptr, bool wholePath = true) {
    throwIfStopped(stop);
    if (depth > kDepthLimit) {
      warnings.push_back("Traversal depth limit: " + path);
      return;
    }
    if (wholePath ? policy.isProtectedPath(path, true) : PathPolicy::isSensitiveName(name)) return;
    if (!exclusions.empty() && CoreFileSystem::matchesExclusion(path, root, exclusions)) return;
    std::optional<FileStatus> status = CoreFileSystem::statEntry(parentFd, name, path);
    if (!status || status->isSymlink()) return;
    if (depth == 0 && !folder && top) *top = *status;
    if ((expectedDevice && status->device != *expectedDevice) || (folder && isOtherMount(*status, *folder))) {
      warnings.push_back("Skipped mounted filesystem: " + path);
      return;
    }
    ++ledger.visited;
    if (progress && ledger.visited % 4096 == 0) progress(ledger.visited);
    if (status->isRegular()) {
      if (ledger.recordSighting(*status)) total = saturatingAdd(total, status->blocks * 512);
      return;
    }
    if (!status->isDirectory()) return;

    UniqueFd fd = openVerifiedDirectory(parentFd, name, path, *status);
    // The total does not depend on the order: names as the file system lists
    // them, in buffers kept per depth, so a walk allocates nothing per entry.
    if (levels.size() <= static_cast<size_t>(depth)) levels.resize(depth + 1);
    Level& level = levels[depth];
    CoreFileSystem::readDirectoryNamesUnsorted(fd.get(), path, stop, level.names);
    const bool childrenWholePath = wholePath && policy.holdsProtectedBelow(path);
    const size_t length = path.size();
    for (size_t i = 0; i < level.names.size(); ++i) {
      std::string& child = level.child;
      child.assign(level.names[i]);
      path.append(1, '/').append(child);
      try {
        walk(fd.get(), child, path, status->device, depth + 1, &*status, childrenWholePath);
      } catch (const CleanerError& error) {
        CoreFileSystem::throwIfCancelled(error, stop);
        warnings.push_back(error.message());
      }
      path.resize(length);
    }
  }
};

void runWalk(const PathPolicy& policy, const std::stop_token& stop, int parentFd, const std::string& name,
             const std::string& path, std::optional<uint64_t> expectedDevice, int depth,
             std::vector<std::string>& warnings, const std::string& root, const std::vector<std::string>& exclusions,
             HardlinkLedger& ledger, const VisitedProgress& progress, uint64_t& total, FileStatus* top = nullptr) {
  std::string buffer = path;
  buffer.reserve(path.size() + 256);
  FootprintWalk{policy, stop, warnings, root, exclusions, ledger, progress, total, top, {}}.walk(parentFd, name, buffer,
                                                                                                 expectedDevice, depth);
}

uint64_t measure(const PathPolicy& policy, const std::stop_token& stop, const std::string& path,
                 const std::vector<std::string>& exclusions, std::vector<std::string>& warnings,
                 std::optional<FileStatus>* measured = nullptr) {
  HardlinkLedger ledger;
  uint64_t total = 0;
  throwIfStopped(stop);
  std::string normalised = policy.normalizeUserPath(path);
  if (policy.isProtectedPath(normalised, true) || CoreFileSystem::matchesExclusion(normalised, normalised, exclusions))
    return 0;
  std::optional<OpenedParent> parent = CoreFileSystem::openParent(normalised);
  if (!parent) return 0;
  std::optional<FileStatus> parentStatus = statFd(parent->fd.get());
  if (!parentStatus) throw CoreFileSystem::posixErrorMessage("Reading parent metadata for", normalised, errno);
  FileStatus top;
  try {
    runWalk(policy, stop, parent->fd.get(), parent->name, normalised, parentStatus->device, 0, warnings, normalised,
            exclusions, ledger, VisitedProgress{}, total, measured ? &top : nullptr);
  } catch (const CleanerError& error) {
    CoreFileSystem::throwIfCancelled(error, stop);
    warnings.push_back(error.message());
  }
  if (measured && ledger.visited > 0) *measured = top;
  return total;
}

}  // namespace

void CoreFileSystem::walkFootprint(const PathPolicy& policy, int parentFd, const std::string& name,
                                   const std::string& path, std::optional<uint64_t> expectedDevice, int depth,
                                   const std::stop_token& stop, std::vector<std::string>& warnings,
                                   const std::string& root, const std::vector<std::string>& exclusions,
                                   HardlinkLedger& ledger, const VisitedProgress& progress, uint64_t& total) {
  runWalk(policy, stop, parentFd, name, path, expectedDevice, depth, warnings, root, exclusions, ledger, progress,
          total);
}

uint64_t CoreFileSystem::measureFolder(const PathPolicy& policy, const std::string& path,
                                       const std::vector<std::string>& exclusions, std::vector<std::string>& warnings) {
  return measure(policy, {}, path, exclusions, warnings);
}

uint64_t CoreFileSystem::measureFootprint(const PathPolicy& policy, const std::string& path,
                                          const std::vector<std::string>& exclusions, const std::stop_token& stop,
                                          std::vector<std::string>& warnings) {
  return measure(policy, stop, path, exclusions, warnings);
}

uint64_t CoreFileSystem::measureLeftoverPath(const PathPolicy& policy, const std::string& path,
                                             const std::vector<std::string>& exclusions,
                                             std::vector<std::string>& warnings, ProgressCallback& progress,
                                             std::optional<FileStatus>* measured) {
  return measure(policy, progress.stopToken(), path, exclusions, warnings, measured);
}

}  // namespace bm
