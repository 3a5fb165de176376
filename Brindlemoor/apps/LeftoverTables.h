#pragma once

#include <string>
#include <vector>

#include "apps/LeftoverModel.h"

namespace bm {

// The eight places a Linux app keeps data, in their fixed order: its Flatpak
// folder, the XDG settings, data, cache and state folders, its autostart and
// menu entries, and its snap folder. A new list at every call.
std::vector<LeftoverLocation> linuxLeftoverLocations();

// The other names an app's folders carry, for the apps whose folders are not
// named as the app is ("Visual Studio Code" keeps "~/.config/Code").
std::vector<std::string> linuxNameAliases(const std::string& appName);

}  // namespace bm
