#include "fs/OwnedMockRoots.h"

#include "base/CleanerError.h"
#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"
#include "platform/FileStatus.h"
#include "platform/Home.h"
#include "platform/RealPath.h"

namespace bm {

OwnedMockRootRegistry& ownedMockRoots() {
  static OwnedMockRootRegistry registry;
  return registry;
}

std::string resolvedTemporaryDirectory() {
  std::optional<std::string> resolved = realPath(temporaryDirectoryPath());
  if (!resolved) throw CleanerError::ioError("Could not resolve the temporary directory");
  return normalizeAbsolutePath(*resolved);
}

std::string verifyOwnedMockRoot(const std::string& path) {
  std::string normalised = normalizeAbsolutePath(path);
  std::string temporary = resolvedTemporaryDirectory();
  size_t slash = normalised.rfind('/');
  std::string parent = slash == 0 ? "/" : normalised.substr(0, slash);
  std::string last = normalised.substr(slash + 1);
  if (parent != temporary || last.rfind(kMockRootPrefix, 0) != 0)
    throw CleanerError::safetyViolation("Not an owned temporary mock root");
  std::optional<MockRootIdentity> identity;
  {
    OwnedMockRootRegistry& registry = ownedMockRoots();
    std::lock_guard lock(registry.lock);
    if (auto it = registry.roots.find(normalised); it != registry.roots.end()) identity = it->second;
  }
  if (!identity) throw CleanerError::safetyViolation("Mock root was not created by this process");
  CoreFileSystem::refuseSymlink(normalised);
  std::optional<FileStatus> status = statPath(normalised);
  if (!status || !status->isDirectory() || status->device != identity->device || status->inode != identity->inode)
    throw CleanerError::safetyViolation("Mock root is missing or its identity changed");
  return normalised;
}

std::optional<std::string> ownedMockRootContaining(const std::string& path) {
  OwnedMockRootRegistry& registry = ownedMockRoots();
  std::lock_guard lock(registry.lock);
  for (const auto& [root, identity] : registry.roots)
    if (pathIsWithin(path, root)) return root;
  return std::nullopt;
}

bool isInsideOwnedMockRoot(const std::string& path) {
  return ownedMockRootContaining(path).has_value();
}

}  // namespace bm
