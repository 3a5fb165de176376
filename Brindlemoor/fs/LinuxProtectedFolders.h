#pragma once

#include <string>
#include <vector>

#include "platform/HomePaths.h"

namespace bm {

// What a Linux desktop adds to the protected folders of a home folder. The
// path policy, the vault and the verdicts each keep their own fixed list and
// all refuse these too.

// The secret stores, relative to the home folder.
const std::vector<std::string>& linuxSecretStores();

// The user's XDG folders of $XDG_CONFIG_HOME/user-dirs.dirs (translated names
// included), as normalised absolute paths.
std::vector<std::string> linuxUserFolders(const std::string& home);

// The home Trash `trash` (normalised), its files/ and info/ folders, and its
// ancestors strictly below `home`. Only these folders themselves are
// refused, not what else lies below the ancestors.
std::vector<std::string> trashFoldersAndAncestors(const std::string& home, const std::string& trash);

// The Trash of `paths` normalised, or empty when that is no usable path.
std::string normalisedHomeTrash(const HomePaths& paths);

// All of them for `home`, absolute.
std::vector<std::string> linuxProtectedFolders(const std::string& home);

}  // namespace bm
