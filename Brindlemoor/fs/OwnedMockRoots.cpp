#include "fs/OwnedMockRoots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <stop_token>
#include <system_error>

#include "base/CleanerError.h"
#include "base/Uuid.h"
#include "fs/CoreFileSystem.h"
#include "fs/DirectoryListing.h"
#include "fs/PathPolicy.h"
#include "platform/FileStatus.h"
#include "platform/Home.h"
#include "platform/RealPath.h"

namespace bm {
namespace {

// The folders of a mock tree, made in this order below the root.
constexpr const char* kMockCacheFolders[] = {
    "cache/mozilla/firefox",   "cache/google-chrome",     "cache/thumbnails/normal",    "Caches/com.test.app1",
    "Caches/com.test.app2",    "cache/huggingface/hub",   "cache/torch/kernels",        "cache/pip/http",
    "npm/_cacache/content-v2", "gradle/caches/modules-2", "gradle/caches/transforms-4", "state/logs",
};
constexpr int kMockFilesPerFolder = 5;
constexpr size_t kMockFileUnit = 102400;

struct MockRootIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
};

// The mock roots this process made, by path, with the identity each had
// right after it was made. Process-wide and never written anywhere: a new
// process owns none. Only the creation below adds to it and only a teardown
// that removed its folder takes a root out; no file-system call runs under
// the lock.
class MockRootRegistry {
 public:
  void add(const std::string& root, MockRootIdentity identity) {
    std::lock_guard guard(lock_);
    roots_[root] = identity;
  }
  void erase(const std::string& root) {
    std::lock_guard guard(lock_);
    roots_.erase(root);
  }
  std::optional<MockRootIdentity> identityOf(const std::string& root) {
    std::lock_guard guard(lock_);
    auto it = roots_.find(root);
    if (it == roots_.end()) return std::nullopt;
    return it->second;
  }
  // Mock roots never nest, so at most one contains a path.
  std::optional<std::string> containing(const std::string& path) {
    std::lock_guard guard(lock_);
    for (const auto& [root, identity] : roots_)
      if (pathIsWithin(path, root)) return root;
    return std::nullopt;
  }

 private:
  std::mutex lock_;
  std::map<std::string, MockRootIdentity> roots_;
};

MockRootRegistry& mockRootRegistry() {
  static MockRootRegistry registry;
  return registry;
}

std::string newMockRootName() {
  try {
    return std::string(kMockRootPrefix) + Uuid::random().uuidString();
  } catch (const std::system_error&) {
    throw CleanerError::ioError("Could not create a unique mock directory");
  }
}

void writeMockFile(int folderFd, int index) {
  static const std::string unit(kMockFileUnit, '\0');
  const std::string name = "mock_file_" + std::to_string(index) + ".cache";
  UniqueFd file(::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) throw CleanerError::ioError("Could not create mock file");
  for (int i = 0; i <= index; ++i)
    if (!writeAll(file.get(), unit)) throw CleanerError::ioError("Could not write mock file");
}

// Makes one folder of the tree below the open root, one component at a
// time relative to the one before, and its five files.
void makeMockFolder(int rootFd, std::string_view folder) {
  UniqueFd current(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
  if (!current) throw CleanerError::ioError("Could not open mock root");
  for (std::string_view component : pathComponents(folder)) {
    const std::string name(component);
    if (::mkdirat(current.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
      throw CleanerError::ioError("Could not create mock directory");
    UniqueFd next = openChildDirectory(current.get(), name);
    if (!next) throw CleanerError::safetyViolation("Mock directory changed");
    current = std::move(next);
  }
  for (int index = 0; index < kMockFilesPerFolder; ++index) writeMockFile(current.get(), index);
}

// Opens the new root and fills it, after checking that the folder opened is
// the one registered.
void fillMockRoot(int temporaryFd, const std::string& name, const MockRootIdentity& made) {
  UniqueFd root = openChildDirectory(temporaryFd, name);
  if (!root) throw CleanerError::ioError("Could not open the new mock directory");
  std::optional<FileStatus> opened = statFd(root.get());
  if (!opened || opened->device != made.device || opened->inode != made.inode)
    throw CleanerError::safetyViolation("Mock root changed during setup");
  for (const char* folder : kMockCacheFolders) makeMockFolder(root.get(), folder);
}

// Removes `target` (the verified `root`) depth first with the removal's
// re-checks, no stop source, and the guard for every entry. Whether the
// root itself went; what stayed is in `tally`.
bool tearDownMockRoot(const PathPolicy& policy, const std::string& target, const std::string& root,
                      RemovalTally& tally) {
  if (policy.isProtectedPath(target, true)) return false;
  std::optional<OpenedParent> parent = CoreFileSystem::openParent(target);
  if (!parent) return false;
  std::optional<FileStatus> parentStatus = statFd(parent->fd.get());
  if (!parentStatus) throw CoreFileSystem::posixErrorMessage("Reading parent metadata for", target, errno);
  const RemovalValidator guard = [&root](const std::string& entry) { mockTeardownGuard(entry, root); };
  try {
    return CoreFileSystem::removeTreeEntry(policy, parent->fd.get(), parent->name, target, parentStatus->device, 0,
                                           target, {}, tally, false, std::stop_token{}, guard);
  } catch (const CleanerError& error) {
    if (error.isCancellation()) throw;
    tally.errors.push_back(CleanError::of(target, error));
    return false;
  }
}

}  // namespace

std::string resolvedTemporaryDirectory() {
  std::optional<std::string> resolved = realPath(temporaryDirectoryPath());
  if (!resolved) throw CleanerError::ioError("Could not resolve the temporary directory");
  return normalizeAbsolutePath(*resolved);
}

std::string verifyOwnedMockRoot(const std::string& path) {
  const std::string normalised = normalizeAbsolutePath(path);
  const std::string temporary = resolvedTemporaryDirectory();
  const size_t slash = normalised.rfind('/');
  const std::string parent = slash == 0 ? "/" : normalised.substr(0, slash);
  const std::string_view name = std::string_view(normalised).substr(slash + 1);
  if (parent != temporary || !name.starts_with(kMockRootPrefix))
    throw CleanerError::safetyViolation("Not an owned temporary mock root");
  const std::optional<MockRootIdentity> identity = mockRootRegistry().identityOf(normalised);
  if (!identity) throw CleanerError::safetyViolation("Mock root was not created by this process");
  CoreFileSystem::refuseSymlink(normalised);
  const std::optional<FileStatus> status = statPath(normalised);
  if (!status || !status->isDirectory() || status->device != identity->device || status->inode != identity->inode)
    throw CleanerError::safetyViolation("Mock root is missing or its identity changed");
  return normalised;
}

bool isInsideOwnedMockRoot(const std::string& path) {
  return mockRootRegistry().containing(path).has_value();
}

std::optional<std::string> ownedMockRootContaining(const std::string& path) {
  return mockRootRegistry().containing(path);
}

std::string createOwnedMockRoot(const PathPolicy& policy) {
  const std::string temporary = resolvedTemporaryDirectory();
  const UniqueFd temporaryFd = CoreFileSystem::openDirectory(temporary);
  const std::string name = newMockRootName();
  const std::string root = temporary + "/" + name;
  if (::mkdirat(temporaryFd.get(), name.c_str(), 0700) != 0)
    throw CleanerError::ioError("Could not create a unique mock directory");
  const std::optional<FileStatus> made = statAt(temporaryFd.get(), name);
  if (!made || !made->isDirectory()) {
    ::unlinkat(temporaryFd.get(), name.c_str(), AT_REMOVEDIR);
    throw CleanerError::ioError("Could not identify the new mock directory");
  }
  const MockRootIdentity identity{made->device, made->inode};
  mockRootRegistry().add(root, identity);
  try {
    fillMockRoot(temporaryFd.get(), name, identity);
  } catch (...) {
    try {
      removeOwnedMockRoot(policy, root);
    } catch (const CleanerError&) {
      // The creation's own error is the one to report; what could not be
      // removed stays registered so a later teardown can take it.
    }
    throw;
  }
  return root;
}

void removeOwnedMockRoot(const PathPolicy& policy, const std::string& path) {
  std::string root = verifyOwnedMockRoot(path);
  const std::string target = policy.normalizeUserPath(root);
  root = verifyOwnedMockRoot(root);
  if (!pathIsWithin(target, root)) throw CleanerError::safetyViolation("Mock teardown escaped its owned root");
  CoreFileSystem::refuseSymlink(target);
  RemovalTally tally;
  if (tearDownMockRoot(policy, target, root, tally)) {
    mockRootRegistry().erase(root);
    return;
  }
  if (!tally.errors.empty()) throw CleanerError::ioError(tally.errors.front().message);
  throw CleanerError::ioError("Mock root was retained because it contains protected or unremoved entries");
}

void mockTeardownGuard(const std::string& path, const std::string& root) {
  verifyOwnedMockRoot(root);
  if (!pathIsWithin(path, root)) throw CleanerError::safetyViolation("Mock teardown escaped its owned root");
  CoreFileSystem::refuseSymlink(path);
}

}  // namespace bm
