#pragma once

#include <string>

namespace bm {

class PathPolicy;

// Each check judges against the home folder of the path policy it is given.

// Whether the core may operate on a path: inside the home folder or an owned
// mock root, not protected, not the home folder or a trash folder, no link
// at the end. Returns the normalised path; throws
// SafetyViolation (or the errors of normalisation and verification).
std::string checkProtectedOrOutOfHome(const PathPolicy& policy, const std::string& path);

// The validator of the cache clean: returns when the path is a recognised
// cache location, throws SafetyViolation otherwise.
void classifyPathScope(const PathPolicy& policy, const std::string& path);

// The validator of the leftover clean: returns when the path lies below one
// of the folders where Linux apps keep what they own (not the folder itself).
void validateAppDataPath(const PathPolicy& policy, const std::string& path);

}  // namespace bm
