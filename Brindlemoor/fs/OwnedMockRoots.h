#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bm {

class PathPolicy;

// Owned temporary mock roots: folders this process made itself directly in
// the temporary folder, filled with a small tree of cache-like folders and
// registered with the device and inode they had right after creation. While
// one is registered and is still that very folder, the scope checks and root
// resolution take paths inside it as if they lay in the home folder, so the
// catalogue's measuring and cleaning can run on it without touching anything
// of the user's. Nothing in the app creates one: in a normal run the registry
// stays empty and only the home folder is in scope. A folder left by another
// run or another process, or one swapped in under the same name, never counts.

// Every mock root's name is this prefix and a fresh upper-case UUID.
inline constexpr std::string_view kMockRootPrefix = "BrindlemoorMock-";

// $TMPDIR (else /tmp) as a normalised real path. Throws IoError "Could not
// resolve the temporary directory".
std::string resolvedTemporaryDirectory();

// The normalised path when it names a mock root this process created, still
// the same folder (device and inode) and no link. Throws SafetyViolation
// "Not an owned temporary mock root", "Mock root was not created by this
// process", "Mock root is missing or its identity changed" or "Symlinks are
// not allowed: " + path.
std::string verifyOwnedMockRoot(const std::string& path);

// Whether the path equals or lies below a registered mock root.
bool isInsideOwnedMockRoot(const std::string& path);
// That root, or nothing.
std::optional<std::string> ownedMockRootContaining(const std::string& path);

// Makes a mock root in the temporary folder, registers it and fills it with
// twelve folders of five zero-filled files each (18,432,000 bytes). Returns
// its path. A failure tears down what was made and throws the creation's own
// error. The tree's protected places are those of `policy`.
std::string createOwnedMockRoot(const PathPolicy& policy);

// Removes an owned mock root with everything in it, depth first with the
// removal's re-checks and `mockTeardownGuard` for every entry, and
// unregisters it. Anything left inside (a link, a protected name, a failure)
// keeps the root registered and throws IoError with the first recorded
// failure's message.
void removeOwnedMockRoot(const PathPolicy& policy, const std::string& path);

// The teardown's check of each entry: `root` still verifies, `path` lies
// within it and is not a symbolic link. Throws SafetyViolation "Mock
// teardown escaped its owned root" for a path outside it.
void mockTeardownGuard(const std::string& path, const std::string& root);

}  // namespace bm
