#include "apps/AppFolders.h"

#include <cstdlib>

#include "platform/Home.h"
#include "platform/UserDirectories.h"

namespace bm {
namespace {

// $BM_SYSTEM_ROOT when it is an absolute path: the tour and previews point
// the system's app folders at a fixture with it, as BM_HOME does the home.
const std::string& systemRootFromEnvironment() {
  static const std::string root = [] {
    const char* value = std::getenv("BM_SYSTEM_ROOT");
    std::string text = value ? value : "";
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return !text.empty() && text.front() == '/' && text != "/" ? text : std::string();
  }();
  return root;
}

}  // namespace

std::string AppFolders::withoutSystemRoot(const std::string& path) const {
  if (systemRoot.empty() || path.compare(0, systemRoot.size(), systemRoot) != 0) return path;
  if (path.size() == systemRoot.size()) return "/";
  return path[systemRoot.size()] == '/' ? path.substr(systemRoot.size()) : path;
}

AppFolders AppFolders::live() {
  AppFolders folders = linuxDefaults(userHomePath(), systemRootFromEnvironment());
  folders.downloads = userDownloadDirectory(folders.home);
  return folders;
}

}  // namespace bm
