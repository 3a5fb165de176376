/*
 * Gathers the folders to protect below a Linux home: the user's own folders, the secret stores and
 * the Trash with its ancestors. linuxProtectedFolders joins the three sources into one list. A
 * path that cannot be normalised is left out rather than failing the whole list.
 */
#include "fs/LinuxProtectedFolders.h"

#include "base/CleanerError.h"
#include "base/HomePath.h"
#include "fs/PathPolicy.h"
#include "platform/Logging.h"
#include "platform/Trash.h"
#include "platform/UserDirectories.h"

namespace bm {

const std::vector<std::string>& linuxSecretStores() {
  static const std::vector<std::string> stores = {".local/share/keyrings", ".password-store", ".gnupg", ".ssh", ".pki"};
  return stores;
}

std::vector<std::string> linuxUserFolders(const std::string& home) {
  std::vector<std::string> folders;
  for (const std::string& folder : userDirectories(home)) {
    try {
      // Caught per folder, so one unusable entry is logged and the rest are still protected.
      folders.push_back(normalizeUserPath(folder));
    } catch (const CleanerError& error) {
      logLine("PathPolicy", std::string("A user folder is not protected: ") + error.what());
    }
  }
  return folders;
}

std::vector<std::string> trashFoldersAndAncestors(const std::string& home, const std::string& trash) {
  if (trash.empty()) return {};
  std::vector<std::string> folders = {trash + "/files", trash + "/info", trash};
  // For home "/home/u" and Trash "/home/u/.local/share/Trash" this adds "/home/u/.local/share" and
  // "/home/u/.local", then stops before the home itself. A Trash outside the home adds no
  // ancestors.
  for (std::string folder = trash.substr(0, trash.rfind('/'));
       folder.size() > home.size() && pathIsWithin(folder, home); folder = folder.substr(0, folder.rfind('/')))
    folders.push_back(folder);
  return folders;
}

std::string normalisedHomeTrash(const HomePaths& paths) {
  try {
    return normalizeUserPath(expandedHomePath(paths.trash, paths.home));
  } catch (const CleanerError&) {
    // The empty result makes trashFoldersAndAncestors return no folders.
    return {};
  }
}

std::vector<std::string> linuxProtectedFolders(const std::string& home) {
  std::vector<std::string> folders = linuxUserFolders(home);
  for (const std::string& store : linuxSecretStores()) folders.push_back(home + "/" + store);
  for (std::string& folder : trashFoldersAndAncestors(home, normalisedHomeTrash({home, Trash::homeTrashPath()})))
    folders.push_back(std::move(folder));
  return folders;
}

}  // namespace bm
