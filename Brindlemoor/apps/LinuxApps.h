#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "apps/AppFolders.h"
#include "platform/RunningApps.h"

namespace bm {

// How an installed app came to the machine, which decides who may remove it.
enum class AppKind { flatpakUser, flatpakSystem, appImage, package, snap };

const char* toString(AppKind kind);
bool isFlatpak(AppKind kind);

// One Linux app as its installation shows it, read without running anything
// and without opening an AppImage.
struct LinuxApp {
  AppKind kind = AppKind::package;
  // The Flatpak id, "appimage." + the AppImage's folded loose name, the
  // desktop-file id of a package's entry, or "snap." + the snap's name.
  std::string identifier;
  std::string name;  // as the desktop entry writes it: what its folders are named after
  // The entry's Name in the user's language; empty: as `name`.
  std::string shownName;
  // What stands for the app on disk: the Flatpak's app/<id> folder, the
  // AppImage file, the desktop entry of a package or snap.
  std::string path;
  // A Flatpak's deploy folder, when its "current" and "active" links have
  // the expected shape (then the facts can be read from it).
  std::optional<std::string> deploy;
  // The desktop entry the name and icon come from: the Flatpak's exported
  // entry, the AppImage's integration entry, the package's or snap's entry.
  std::optional<std::string> entry;
  std::optional<std::string> icon;          // Icon=
  std::optional<std::string> program;       // Exec's program
  std::optional<std::string> wmClass;       // StartupWMClass
  std::optional<std::string> entryVersion;  // X-AppImage-Version
  std::string snapName;                     // snaps only
  bool operator==(const LinuxApp&) const = default;
};

// The Linux apps of the folders: Flatpak user then system apps, AppImages,
// packages' desktop entries, snaps. Warnings mean the list is incomplete (an
// installation or folder could not be read); notes name apps listed without
// facts (a Flatpak whose links have another shape).
struct LinuxAppListing {
  std::vector<LinuxApp> apps;
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
  bool operator==(const LinuxAppListing&) const = default;
};

// Reads the folders; with a stop that can be requested, a stop throws
// CleanerError OperationCancelled.
LinuxAppListing listLinuxApps(const AppFolders& folders, std::stop_token stop = {});

// The deploy folder of the Flatpak app folder `appFolder` (…/app/<id>):
// "current" must link to "<arch>/<branch>" and that folder's "active" to
// "<commit>" (relative, no ".."), every folder opened by components.
std::optional<std::string> flatpakDeployFolder(const std::string& appFolder);

// An AppImage file name ("Obsidian-1.6.7.AppImage", any case of the
// extension); false for a hidden name.
bool isAppImageName(std::string_view name);
// "appimage." and the folded loose form of the name without its extension;
// nothing when that form is empty.
std::optional<std::string> appImageIdentifier(std::string_view fileName);
// An identifier made by appImageIdentifier: its app's folders carry its
// names, never this identifier.
bool isAppImageIdentifier(std::string_view identifier);
// The name shown for an AppImage without an integration entry: its loose
// words, letters as written ("LM-Studio-0.2.31-x86_64.AppImage" gives
// "LM Studio").
std::string appImageName(std::string_view fileName);
// A version in the AppImage's file name ("1.6.7" of "Obsidian-1.6.7.AppImage").
std::optional<std::string> appImageFileVersion(std::string_view fileName);

// The desktop entries that name a file by their Exec or TryExec program
// (AppImage integration entries), in the user's entries folder.
struct IntegrationEntry {
  std::string path;
  std::string program;
  std::string name;
  std::string shownName;  // Name in the user's language
  std::optional<std::string> icon;
  std::optional<std::string> wmClass;
  std::optional<std::string> version;
  bool operator==(const IntegrationEntry&) const = default;
};
std::vector<IntegrationEntry> userIntegrationEntries(const std::string& entriesFolder);

// Whether the installed app that `path` stands for runs: a Flatpak's
// app/<id> folder by its control group, a snap's entry by its snap's, an
// AppImage or a bundle by its program. A package is never "running" here:
// Brindlemoor moves nothing of it.
bool installedAppRuns(const AppFolders& folders, const std::string& path, const std::vector<RunningProcess>& processes);

}  // namespace bm
