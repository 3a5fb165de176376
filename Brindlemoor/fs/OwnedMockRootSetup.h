#pragma once

#include <string>

#include "platform/UniqueFd.h"

namespace bm {

class PathPolicy;

// Makes a fresh mock root ("BrindlemoorMock-" + UUID) in the temporary
// folder, registers it with its identity and fills it with twelve cache-like
// folders of five zero-filled files each. Returns its path. A failure tears
// down what was made (as removeOwnedMockRoot) and throws.
std::string createOwnedMockRoot(const PathPolicy& policy);

// Removes an owned mock root with everything in it, depth first with the
// removal's re-checks (the protected places those of `policy`), and
// unregisters it. Throws (leaving it registered) when anything stayed.
void removeOwnedMockRoot(const PathPolicy& policy, const std::string& path);

// The teardown's check of each entry: the root still verifies, the path lies
// within it and is no symbolic link.
void mockTeardownGuard(const std::string& path, const std::string& root);

// openat of `name` under `fd` as a directory, never through a link; invalid
// on failure.
UniqueFd openDirectoryNoFollow(int fd, const std::string& name);

}  // namespace bm
