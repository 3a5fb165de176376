#include "apps/AppFolders.h"

#include "platform/Home.h"
#include "platform/UserDirectories.h"

namespace bm {

AppFolders AppFolders::live() {
  AppFolders folders;
  folders.home = userHomePath();
  folders.downloads = userDownloadDirectory(folders.home);
  return folders;
}

}  // namespace bm
