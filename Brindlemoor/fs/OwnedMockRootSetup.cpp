/*
 * Builds a throwaway directory tree in the temporary folder and takes it down again, tracking the
 * root by device and inode rather than by name alone. Creation registers the root before filling
 * it, because its error path calls the removal, which accepts registered roots only. Removal drops
 * the registry entry only once the root itself is gone, so a partly removed tree can be tried
 * again. The tree is filled through descriptors, each folder opened relative to its parent.
 */
#include "fs/OwnedMockRootSetup.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "fs/CoreFileSystem.h"
#include "fs/OwnedMockRoots.h"
#include "fs/PathPolicy.h"

namespace bm {
namespace {

// Folders may share leading components: "cache" is made for the first entry and met again by the
// next, which is why fillMockTree accepts EEXIST.
constexpr const char* kMockCacheFolders[] = {
    "cache/google-chrome/Default", "cache/mozilla/firefox",   "cache/thumbnails/normal",    "cache/com.test.app1",
    "cache/com.test.app2",         "cache/huggingface/hub",   "cache/torch/kernels",        "cache/pip/http",
    "npm/_cacache/content-v2",     "gradle/caches/modules-2", "gradle/caches/transforms-4", "state/logs",
};
constexpr size_t kMockFileUnit = 102400;

// Random version 4 UUID in upper-case hex. The text needs 37 bytes: 32 digits, 4 hyphens and the
// terminating NUL.
std::string newUuid() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom can be interrupted or return fewer bytes than asked for, so the loop continues
    // behind what has already arrived.
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CleanerError::ioError("Could not create a unique mock directory");
    }
    got += static_cast<size_t>(n);
  }
  // The high four bits of byte 6 carry the version and the top two bits of byte 8 the variant:
  // 0xAB becomes 0x4B, and 0xFF becomes 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

// Writes in chunks of at most one unit from a shared zero buffer and carries on after short
// writes.
void writeZeros(int fd, size_t bytes) {
  static const std::vector<char> zeros(kMockFileUnit, 0);
  while (bytes > 0) {
    ssize_t n = ::write(fd, zeros.data(), std::min(bytes, zeros.size()));
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure too; otherwise the loop could spin without progress.
    if (n <= 0) throw CleanerError::ioError("Could not write mock file");
    bytes -= static_cast<size_t>(n);
  }
}

void fillMockTree(int rootFd) {
  for (const char* folder : kMockCacheFolders) {
    // Works on a duplicate, so that replacing `current` on the way down never gives up the
    // caller's root descriptor, which the next folder starts from.
    UniqueFd current(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    if (!current) throw CleanerError::ioError("Could not open mock root");
    for (std::string_view component : pathComponents(folder)) {
      std::string name(component);
      if (::mkdirat(current.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
        throw CleanerError::ioError("Could not create mock directory");
      // After EEXIST the name could be something other than a directory, so the result of the open
      // decides whether the descent goes on.
      UniqueFd next = openDirectoryNoFollow(current.get(), name);
      if (!next) throw CleanerError::safetyViolation("Mock directory changed");
      current = std::move(next);
    }
    for (size_t i = 0; i < 5; ++i) {
      std::string name = "mock_file_" + std::to_string(i) + ".cache";
      // O_EXCL makes an existing file of that name an error instead of writing into it.
      UniqueFd file(::openat(current.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (!file) throw CleanerError::ioError("Could not create mock file");
      // Sizes grow with the index, from 102,400 bytes for file 0 to 512,000 for file 4, which
      // makes 1,536,000 bytes per folder.
      writeZeros(file.get(), (i + 1) * kMockFileUnit);
    }
  }
}

}  // namespace

UniqueFd openDirectoryNoFollow(int fd, const std::string& name) {
  return openDirectoryForListing(fd, name);
}

std::string createOwnedMockRoot(const PathPolicy& policy) {
  std::string temporary = resolvedTemporaryDirectory();
  UniqueFd dir = CoreFileSystem::openDirectory(temporary);
  std::string name = std::string(kMockRootPrefix) + newUuid();
  std::string root = temporary + "/" + name;
  // mkdirat fails when the name already exists, so success means this call made the folder.
  if (::mkdirat(dir.get(), name.c_str(), 0700) != 0)
    throw CleanerError::ioError("Could not create a unique mock directory");
  std::optional<FileStatus> made = statAt(dir.get(), name);
  // The root is not registered yet, so removeOwnedMockRoot would refuse it. AT_REMOVEDIR removes
  // an empty directory and nothing else.
  if (!made || !made->isDirectory()) {
    ::unlinkat(dir.get(), name.c_str(), AT_REMOVEDIR);
    throw CleanerError::ioError("Could not identify the new mock directory");
  }
  {
    OwnedMockRootRegistry& registry = ownedMockRoots();
    // Held for this block only: the error path below reaches removeOwnedMockRoot, which takes the
    // same lock.
    std::lock_guard lock(registry.lock);
    registry.roots[root] = MockRootIdentity{made->device, made->inode};
  }
  try {
    UniqueFd rootFd = openDirectoryNoFollow(dir.get(), name);
    if (!rootFd) throw CleanerError::ioError("Could not open the new mock directory");
    std::optional<FileStatus> opened = statFd(rootFd.get());
    // The name could point to another folder by the time it is opened, so the descriptor's
    // identity must match the one registered before anything is written through it.
    if (!opened || opened->device != made->device || opened->inode != made->inode)
      throw CleanerError::safetyViolation("Mock root changed during setup");
    fillMockTree(rootFd.get());
  } catch (const CleanerError&) {
    try {
      removeOwnedMockRoot(policy, root);
    } catch (const CleanerError&) {
      // The creation's own error is the one to report; the root stays registered for a later teardown.
    }
    // The inner handler has ended by now, so this rethrows the creation's error and not the
    // teardown's.
    throw;
  }
  return root;
}

void mockTeardownGuard(const std::string& path, const std::string& root) {
  verifyOwnedMockRoot(root);
  if (!pathIsWithin(path, root)) throw CleanerError::safetyViolation("Mock teardown escaped its owned root");
  CoreFileSystem::refuseSymlink(path);
}

void removeOwnedMockRoot(const PathPolicy& policy, const std::string& path) {
  std::string root = verifyOwnedMockRoot(path);
  std::string target = policy.normalizeUserPath(root);
  // Verified again on the normalised root, just before the containment check and the removal rely
  // on it.
  root = verifyOwnedMockRoot(root);
  if (!pathIsWithin(target, root)) throw CleanerError::safetyViolation("Mock teardown escaped its owned root");
  CoreFileSystem::refuseSymlink(target);
  RemovalTally tally;
  bool removed = false;
  // A protected target, or one whose parent does not open, skips the removal and ends in the last
  // throw with the root still registered.
  if (!policy.isProtectedPath(target, true)) {
    if (std::optional<OpenedParent> parent = CoreFileSystem::openParent(target)) {
      std::optional<FileStatus> parentStatus = statFd(parent->fd.get());
      if (!parentStatus) throw CoreFileSystem::posixErrorMessage("Reading parent metadata for", target, errno);
      // Captures `root` by reference, which holds because the guard is used only while this
      // function runs.
      RemovalValidator guard = [&root](const std::string& entry) { mockTeardownGuard(entry, root); };
      try {
        removed = CoreFileSystem::removeTreeEntry(policy, parent->fd.get(), parent->name, target, parentStatus->device,
                                                  0, target, {}, tally, false, std::stop_token{}, guard);
      } catch (const CleanerError& error) {
        // Cancellation keeps its own error type; other failures are recorded and come out below as
        // an I/O error.
        if (error.isCancellation()) throw;
        tally.errors.push_back(CleanError{target, error.message()});
      }
    }
  }
  if (removed) {
    OwnedMockRootRegistry& registry = ownedMockRoots();
    std::lock_guard lock(registry.lock);
    registry.roots.erase(root);
    return;
  }
  if (!tally.errors.empty()) throw CleanerError::ioError(tally.errors.front().message);
  throw CleanerError::ioError("Mock root was retained because it contains protected or unremoved entries");
}

}  // namespace bm
