#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace bm {

// Identity of a mock root taken right after it was made.
struct MockRootIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const MockRootIdentity&) const = default;
};

// The mock roots this process made in the temporary folder, by path. Not
// persisted: a new process owns none. Guarded by its own lock; no file-system
// call runs under it.
struct OwnedMockRootRegistry {
  std::mutex lock;
  std::map<std::string, MockRootIdentity> roots;
};
OwnedMockRootRegistry& ownedMockRoots();

inline constexpr const char* kMockRootPrefix = "BrindlemoorMock-";

// The temporary folder as a normalised real path; throws IoError "Could not
// resolve the temporary directory".
std::string resolvedTemporaryDirectory();

// The normalised path when it is a mock root this process made and its
// identity is unchanged; throws SafetyViolation otherwise.
std::string verifyOwnedMockRoot(const std::string& path);

// Whether the path equals or lies below a registered mock root.
bool isInsideOwnedMockRoot(const std::string& path);
// That root, or nothing.
std::optional<std::string> ownedMockRootContaining(const std::string& path);

}  // namespace bm
