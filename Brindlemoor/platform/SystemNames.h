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
inline constexpr const char* appId = "app ID";           // for "bundle ID"

// For "Macintosh HD": the label of the root volume, else "Linux".
std::string rootVolumeName();

// Texts of the cleanup catalogue that named the other system or its
// programs, as they read here.
namespace catalogue {
inline constexpr const char* thumbnailsTitle = "Thumbnails";  // for "Quick Look thumbnails"
inline constexpr const char* iconCachesSubtitle =
    "App icons and the desktop's app menu cache (may require logout to refresh)";
inline constexpr const char* searchIndexTitle = "Desktop search index";  // in place of "Siri & Dictation"
inline constexpr const char* searchIndexSubtitle = "File search index (search is incomplete until it is rebuilt)";
inline constexpr const char* serviceCachesTitle = "System service caches";  // for "Apple service caches"
inline constexpr const char* serviceCachesSubtitle = "Software centre listings, map tiles";
inline constexpr const char* shaderCachesTitle = "GPU shader caches";  // for "WebKit process caches"
inline constexpr const char* shaderCachesSubtitle =
    "Graphics shader caches (rebuilt as apps and games run; first runs may stutter)";
inline constexpr const char* logsSubtitle = "Log files of past sessions (may remove useful diagnostics)";
inline constexpr const char* browsersSubtitle =
    "Chrome channels, Chromium, Firefox and its kin, Brave, Edge, Opera, Vivaldi, GNOME Web";
inline constexpr const char* messagingSubtitle =
    "Slack, Discord, Teams, Telegram, Signal, Element, Thunderbird, Zoom; logs may be lost";
inline constexpr const char* musicSubtitle = "Spotify (offline content will need re-download)";
inline constexpr const char* gamingSubtitle = "Steam, Heroic, Lutris, Wine & Bottles shader/download cache";
inline constexpr const char* editorsSubtitle =
    "VS Code and its forks (VSCodium, Cursor, Windsurf, Kiro, Trae, Void), Zed, Sublime, JetBrains";
inline constexpr const char* productivitySubtitle = "Obsidian";
inline constexpr const char* cloudStorageSubtitle = "Dropbox sync cache";
inline constexpr const char* pythonSubtitle = "pip, uv, Poetry, Ruff";
inline constexpr const char* pythonNarration =
    "The download and wheel caches of pip, uv and Poetry and Ruff's lint cache \u2014 your environments keep "
    "working; packages download again on the next install.";
inline constexpr const char* pythonReclaim = "pip cache purge; uv cache clean; ruff clean";
inline constexpr const char* javascriptSubtitle = "npm, Yarn, pnpm, Bun, Deno, Playwright browser builds";
inline constexpr const char* javascriptNarration =
    "Packages and test browsers that npm, Yarn, pnpm, Bun, Deno and Playwright downloaded \u2014 they download "
    "again on your next install (npx playwright install for the browsers).";
inline constexpr const char* javaSubtitle = "Gradle caches and wrapper downloads, Maven, Android SDK";
inline constexpr const char* rustGoSubtitle = "Cargo registry, Go build and module caches";
inline constexpr const char* otherToolsSubtitle = "Homebrew, Composer, Gem, Dart & Flutter, NuGet, Swift PM";
inline constexpr const char* otherToolsNarration =
    "Downloads kept by Homebrew, Composer, RubyGems, Dart/Flutter, NuGet and Swift PM \u2014 fetched again when a "
    "tool next needs them.";
inline constexpr const char* creativeTitle = "Creative app caches";  // in place of "Adobe Creative Cloud caches"
inline constexpr const char* creativeSubtitle = "darktable and Shotwell thumbnails, GIMP's swap (rebuilt on demand)";
}  // namespace catalogue

}  // namespace bm::systemNames
