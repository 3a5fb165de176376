#include "apps/AppFolders.h"

#include "base/HomePath.h"
#include "platform/Home.h"
#include "platform/UserDirectories.h"

namespace bm {

std::string AppFolders::withoutSystemRoot(const std::string& path) const {
  return pathWithoutRoot(path, systemRoot);
}

AppFolders AppFolders::live(const std::string& home) {
  AppFolders folders = linuxDefaults(home, systemRootPath());
  folders.downloads = userDownloadDirectory(folders.home);
  return folders;
}

}  // namespace bm
