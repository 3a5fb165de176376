/*
 * Fills in the app folders of the running system and strips the system root from paths.
 */
#include "apps/AppFolders.h"

#include "base/HomePath.h"
#include "platform/Home.h"
#include "platform/HomePaths.h"
#include "platform/UserDirectories.h"

namespace bm {

std::string AppFolders::withoutSystemRoot(const std::string& path) const {
  return pathWithoutRoot(path, systemRoot);
}

AppFolders AppFolders::live(const HomePaths& paths) {
  AppFolders folders = linuxDefaults(paths.home, systemRootPath());
  // linuxDefaults leaves `downloads` empty, so it is set here.
  folders.downloads = userDownloadDirectory(paths);
  return folders;
}

}  // namespace bm
