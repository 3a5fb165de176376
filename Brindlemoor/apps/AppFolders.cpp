#include "apps/AppFolders.h"

#include "platform/Home.h"
#include "platform/UserDirectories.h"

namespace bm {

std::string AppFolders::withoutSystemRoot(const std::string& path) const {
  if (systemRoot.empty() || path.compare(0, systemRoot.size(), systemRoot) != 0) return path;
  if (path.size() == systemRoot.size()) return "/";
  return path[systemRoot.size()] == '/' ? path.substr(systemRoot.size()) : path;
}

AppFolders AppFolders::live(const std::string& home) {
  AppFolders folders = linuxDefaults(home, systemRootPath());
  folders.downloads = userDownloadDirectory(folders.home);
  return folders;
}

}  // namespace bm
