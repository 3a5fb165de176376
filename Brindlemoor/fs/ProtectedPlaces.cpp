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
  constexpr unsigned kSecretStore = core | duplicatesExclusion | assistantHidden;
  constexpr unsigned kPrivateData = core | vault | duplicatesExclusion;
  static const std::vector<ProtectedPlace> table = {
      {"Documents", kOwnFolder},
      {"Desktop", kOwnFolder},
      {"Downloads", kOwnFolder},
      {"Pictures", kOwnFolder},
      {"Movies", kOwnFolder},
      {"Music", kOwnFolder},
      {"Public", core | vault | assistantHidden},
      {".ssh", kSecretStore | vault},
      {".gnupg", kSecretStore | vault},
      {".aws", kSecretStore | vault},
      {".config", vault | appData},
      {".config/git", static_cast<unsigned>(core)},
      {".local/share", vault | appData},
      {"Library/Keychains", kPrivateData},
      {"Library/Mobile Documents", vault | cloud | duplicatesExclusion},
      {"Library/CloudStorage", vault | cloud | duplicatesExclusion},
      {".Trash", vault | duplicatesExclusion},
      {"Library/Group Containers", static_cast<unsigned>(vault)},
      {"Library/Containers", vault | appData},
      {"Library/Containers/com.docker.docker", static_cast<unsigned>(core)},
      {"Library/Application Support", vault | appData},
      {"Library/Application Support/MobileSync", static_cast<unsigned>(core)},
      {"Library/Mail", kPrivateData},
      {"Library/Messages", kPrivateData},
      {"Library/Calendars", kPrivateData},
      {"Library/Contacts", kPrivateData},
      {"Library/Photos", vault | duplicatesExclusion},
      {"Library/Safari", vault | duplicatesExclusion},
      {"Library/Safari/Bookmarks.plist", static_cast<unsigned>(core)},
      {"Library/Safari/History.db", static_cast<unsigned>(core)},
      {"Library/Safari/LocalStorage", static_cast<unsigned>(core)},
      {"Library/Caches", static_cast<unsigned>(duplicatesExclusion)},
      {".gradle/gradle.properties", static_cast<unsigned>(core)},
      {".gradle/init.d", static_cast<unsigned>(core)},
      {".m2/settings.xml", static_cast<unsigned>(core)},
      // What a Linux desktop adds: the XDG folders' default names and the
      // secret stores.
      {"Videos", core | assistantHidden | userFolder},
      {"Templates", core | assistantHidden},
      {".password-store", kSecretStore},
      {".local/share/keyrings", kSecretStore},
      {".pki", kSecretStore},
      {".local/share/Trash", static_cast<unsigned>(duplicatesExclusion)},
  };
  return table;
}

std::vector<std::string> protectedPlacesFor(PlaceUse use) {
  std::vector<std::string> places;
  for (const ProtectedPlace& place : protectedPlaces())
    if (place.has(use)) places.emplace_back(place.relative);
  return places;
}

const std::vector<std::string>& secretNameFragments() {
  static const std::vector<std::string> fragments = {".ssh",    ".gnupg", "keychain", "credentials",
                                                     "secrets", ".env",   "id_rsa",   ".password-store"};
  return fragments;
}

const std::vector<std::string>& libraryMarkers() {
  static const std::vector<std::string> markers = {".photoslibrary",     ".photolibrary", ".aplibrary",
                                                   ".migratedaplibrary", ".lrcat",        ".lrdata",
                                                   ".cocatalog",         ".sparsebundle"};
  return markers;
}

bool hasSecretNameFragment(std::string_view text) {
  const std::string folded = foldedForComparison(text);
  for (const std::string& fragment : secretNameFragments())
    if (folded.find(fragment) != std::string::npos) return true;
  return false;
}

std::vector<std::string> userFolders(const std::string& home) {
  std::vector<std::string> folders;
  for (const std::string& folder : userDirectories(home)) {
    try {
      folders.push_back(normalizeUserPath(folder, home));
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
