#include "fs/ProtectedPlaces.h"

#include "base/CleanerError.h"
#include "base/HomePath.h"
#include "fs/PathPolicy.h"
#include "platform/Logging.h"
#include "platform/Unicode.h"
#include "platform/UserDirectories.h"

namespace bm {
namespace {

constexpr unsigned operator|(PlaceUse a, PlaceUse b) {
  return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}
constexpr unsigned operator|(unsigned a, PlaceUse b) {
  return a | static_cast<unsigned>(b);
}

}  // namespace

const std::vector<ProtectedPlace>& protectedPlaces() {
  using enum PlaceUse;
  constexpr unsigned kOwnFolder = core | vault | assistantHidden | userFolder;
  constexpr unsigned kKeptFirst = kOwnFolder | keepFirst;
  constexpr unsigned kSecretStore = core | vault | duplicatesExclusion | assistantHidden;
  // A person's mail, browser profiles and desktop settings.
  constexpr unsigned kPersonal = kSecretStore;
  // The Chromium family's profiles hold the caches the catalogue cleans, so
  // the core walks them; nothing else takes anything from them.
  constexpr unsigned kProfileWithCaches = vault | duplicatesExclusion | assistantHidden;
  constexpr unsigned kAppData = vault | appData | whole;
  static const std::vector<ProtectedPlace> table = {
      {"Documents", kKeptFirst, "DOCUMENTS"},
      {"Desktop", kKeptFirst, "DESKTOP"},
      {"Downloads", kOwnFolder, "DOWNLOAD"},
      {"Pictures", kKeptFirst, "PICTURES"},
      {"Videos", core | assistantHidden | userFolder | keepFirst, "VIDEOS"},
      {"Music", kKeptFirst, "MUSIC"},
      {"Public", core | vault | assistantHidden, "PUBLICSHARE"},
      {".ssh", kSecretStore},
      {".gnupg", kSecretStore},
      {".aws", kSecretStore},
      {".config", kAppData},
      {".config/git", static_cast<unsigned>(core)},
      {".local/share", kAppData},
      // Folders a sync client mirrors: what goes to the Trash here goes
      // from every device.
      {"Nextcloud", vault | cloud | duplicatesExclusion},
      {"OneDrive", vault | cloud | duplicatesExclusion},
      {".gradle/gradle.properties", static_cast<unsigned>(core)},
      {".gradle/init.d", static_cast<unsigned>(core)},
      {".m2/settings.xml", static_cast<unsigned>(core)},
      // What a Linux desktop adds: the XDG folders' default names and the
      // secret stores.
      {"Templates", core | assistantHidden, "TEMPLATES"},
      {".password-store", kSecretStore},
      {".local/share/keyrings", kSecretStore},
      {".local/share/kwalletd", kSecretStore},
      {".pki", kSecretStore},
      {".netrc", kSecretStore},
      {".git-credentials", kSecretStore},
      {".docker/config.json", kSecretStore},
      {".kube", kSecretStore},
      {".config/gh/hosts.yml", kSecretStore},
      {".config/rclone", kSecretStore},
      {".local/share/Trash", static_cast<unsigned>(duplicatesExclusion)},
      // Mail and browser profiles: only their cache folders elsewhere are
      // catalogue targets.
      {".thunderbird", kPersonal},
      {".var/app/org.mozilla.Thunderbird/.thunderbird", kPersonal},
      {".mozilla", kPersonal},
      {".var/app/org.mozilla.firefox/.mozilla", kPersonal},
      {"snap/firefox/common/.mozilla", kPersonal},
      {".librewolf", kPersonal},
      {".waterfox", kPersonal},
      {".zen", kPersonal},
      {".moonchild productions", kPersonal},
      {".local/share/evolution", kPersonal},
      {".config/evolution", kPersonal},
      {".config/google-chrome", kProfileWithCaches},
      {".config/google-chrome-beta", kProfileWithCaches},
      {".config/google-chrome-unstable", kProfileWithCaches},
      {".config/chromium", kProfileWithCaches},
      {".config/BraveSoftware", kProfileWithCaches},
      {".config/microsoft-edge", kProfileWithCaches},
      {".config/vivaldi", kProfileWithCaches},
      {".config/opera", kProfileWithCaches},
      {".var/app/com.google.Chrome/config/google-chrome", kProfileWithCaches},
      {".var/app/org.chromium.Chromium/config/chromium", kProfileWithCaches},
      {".var/app/com.brave.Browser/config/BraveSoftware", kProfileWithCaches},
      // Desktop settings. Only an uninstalled app's own autostart entry is a
      // leftover.
      {".config/dconf", kPersonal},
      {".local/share/gnome-shell", kPersonal},
      {".config/autostart", vault | appData},
      {".config/kdeglobals", kPersonal},
      {".config/kwinrc", kPersonal},
      {".config/kwinrulesrc", kPersonal},
      {".config/plasmarc", kPersonal},
      {".config/plasmashellrc", kPersonal},
      {".config/plasma-org.kde.plasma.desktop-appletsrc", kPersonal},
      {".config/kglobalshortcutsrc", kPersonal},
      {".config/khotkeysrc", kPersonal},
      {".config/ksmserverrc", kPersonal},
      {".config/kscreenlockerrc", kPersonal},
      {".config/kcminputrc", kPersonal},
      {".config/kxkbrc", kPersonal},
      {".config/kded5rc", kPersonal},
      {".config/kded6rc", kPersonal},
      {".config/kactivitymanagerdrc", kPersonal},
      {".config/kwalletrc", kPersonal},
      {".config/krunnerrc", kPersonal},
      {".config/kiorc", kPersonal},
      {".config/powermanagementprofilesrc", kPersonal},
      {".config/systemsettingsrc", kPersonal},
      {".config/baloofilerc", kPersonal},
      {".config/dolphinrc", kPersonal},
      {".config/konsolerc", kPersonal},
      // The folders the desktop and every app rely on being there.
      {".cache", static_cast<unsigned>(whole)},
      {".local", static_cast<unsigned>(whole)},
      {".local/state", static_cast<unsigned>(whole)},
      {".var", static_cast<unsigned>(whole)},
      {".var/app", static_cast<unsigned>(whole)},
      {"snap", static_cast<unsigned>(whole)},
  };
  return table;
}

std::vector<std::string> protectedPlacesFor(PlaceUse use) {
  std::vector<std::string> places;
  for (const ProtectedPlace& place : protectedPlaces())
    if (place.has(use)) places.emplace_back(place.relative);
  return places;
}

// Not /root: it is root's home, judged by its own rules when Brindlemoor runs
// there, and outside any other home the vault moves nothing anyway.
const std::vector<std::string>& systemFolders() {
  static const std::vector<std::string> folders = {
      "/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/etc",  "/boot", "/efi", "/opt",
      "/var", "/srv", "/proc", "/sys", "/dev",   "/run",   "/tmp",    "/snap", "/nix",  "/gnu",
  };
  return folders;
}

namespace {

bool isWordByte(char c) {
  // Bytes of other scripts count as letters: only ASCII separates words.
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

bool isSecretComponent(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      ".ssh",      ".gnupg",     ".aws",   ".pki",    ".kube",   ".password-store",
      ".env",      ".envrc",     ".netrc", ".npmrc",  ".pypirc", ".git-credentials",
      ".electrum", "wallet.dat", "backup", "backups",
  };
  static constexpr std::string_view kKeyFilePrefixes[] = {"id_rsa", "id_dsa", "id_ecdsa", "id_ed25519"};
  static constexpr std::string_view kSuffixes[] = {".pem",      ".p12",         ".key",  ".pfx",
                                                   ".keychain", ".keychain-db", ".kdbx", ".env"};
  static constexpr std::string_view kWords[] = {"keychain", "keychains", "credential", "credentials",
                                                "secret",   "secrets",   "token",      "tokens"};
  for (std::string_view exact : kNames)
    if (name == exact) return true;
  // Environment files: ".env.local", "prod.env", "prod.env.local".
  if (name.starts_with(".env.") || name.find(".env.") != std::string_view::npos) return true;
  for (std::string_view prefix : kKeyFilePrefixes)
    if (name.starts_with(prefix)) return true;
  for (std::string_view suffix : kSuffixes)
    if (name.size() > suffix.size() && name.ends_with(suffix)) return true;
  for (size_t at = 0; at < name.size();) {
    if (!isWordByte(name[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < name.size() && isWordByte(name[end])) ++end;
    const std::string_view word = name.substr(at, end - at);
    for (std::string_view secret : kWords)
      if (word == secret) return true;
    at = end;
  }
  return false;
}

const std::vector<std::string>& libraryMarkers() {
  static const std::vector<std::string> markers = {".photoslibrary",     ".photolibrary", ".aplibrary",
                                                   ".migratedaplibrary", ".lrcat",        ".lrdata",
                                                   ".cocatalog",         ".sparsebundle"};
  return markers;
}

bool isSharedFolderName(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "dconf",
      "kwalletd",
      "keyrings",
      "evolution",
      "pulse",
      "systemd",
      "gtk-2.0",
      "gtk-3.0",
      "gtk-4.0",
      "fontconfig",
      "fonts",
      "menus",
      "mime",
      "mimeapps.list",
      "applications",
      "icons",
      "themes",
      "sounds",
      "autostart",
      "environment.d",
      "user-dirs.dirs",
      "user-dirs.locale",
      "flatpak",
      "snap",
      "trash",
      "dbus-1",
      "desktop-directories",
      "gvfs-metadata",
      "recently-used.xbel",
      "thumbnails",
      "brindlemoor",
  };
  static constexpr std::string_view kPrefixes[] = {"gnome-", "kde", "plasma", "xdg-"};
  for (std::string_view shared : kNames)
    if (name == shared) return true;
  for (std::string_view prefix : kPrefixes)
    if (name.starts_with(prefix)) return true;
  return false;
}

std::vector<std::string> userFolders(const HomePaths& paths) {
  std::vector<std::string> folders;
  for (const std::string& folder : userDirectories(paths)) {
    try {
      folders.push_back(normalizeUserPath(folder, paths.home));
    } catch (const CleanerError& error) {
      logLine("PathPolicy", std::string("A user folder is not protected: ") + error.what());
    }
  }
  return folders;
}

std::vector<std::string> trashFoldersAndAncestors(const std::string& home, const std::string& trash) {
  if (trash.empty()) return {};
  std::vector<std::string> folders = {trash + "/files", trash + "/info", trash};
  for (std::string folder = trash.substr(0, trash.rfind('/'));
       folder.size() > home.size() && pathIsWithin(folder, home); folder = folder.substr(0, folder.rfind('/')))
    folders.push_back(folder);
  return folders;
}

std::string normalisedHomeTrash(const HomePaths& paths) {
  try {
    return normalizeUserPath(paths.trash, paths.home);
  } catch (const CleanerError&) {
    return {};
  }
}

}  // namespace bm
