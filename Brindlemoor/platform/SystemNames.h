#pragma once

#include <string>

namespace bm::systemNames {

// Words of the app's texts that name the operating system or its programs,
// in one place so that every screen says the same.
inline constexpr const char* operatingSystem = "Linux";  // for "macOS"
inline constexpr const char* computer = "computer";      // for "Mac" (this computer)
inline constexpr const char* fileManager = "Files";      // for "Finder"
inline constexpr const char* settings = "Settings";      // for "System Settings"
inline constexpr const char* taskbar = "taskbar";        // for "Dock"

// For "Macintosh HD": the label of the root volume, else "Linux".
std::string rootVolumeName();

}  // namespace bm::systemNames
