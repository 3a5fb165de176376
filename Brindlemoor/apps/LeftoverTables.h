#pragma once

#include <string>
#include <vector>

#include "apps/LeftoverModel.h"

namespace bm {

// The sixteen places below the Library where apps keep data, in their fixed
// order. A new list at every call.
std::vector<LeftoverLocation> leftoverLocations();

// The eight places a Linux app keeps data, in their fixed order: its Flatpak
// folder, the XDG settings, data, cache and state folders, its autostart and
// menu entries, and its snap folder. A new list at every call.
std::vector<LeftoverLocation> linuxLeftoverLocations();

// The other names an app's folders carry, for the apps whose folders are not
// named as the app is ("Visual Studio Code" keeps "~/.config/Code").
std::vector<std::string> linuxNameAliases(const std::string& appName);

// The per-app rules for apps whose data lies under other names, or that are
// not looked for in some places. A new list at every call.
std::vector<AppOverride> appOverrides();

}  // namespace bm
