#include "platform/FileManager.h"

#include <set>

#include "platform/FreedesktopTrash.h"
#include "platform/ProcessRunner.h"
#include "platform/Trash.h"

namespace bm {
namespace {

std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

FileManager::FileManager(std::optional<std::string> opener, Launcher launch)
    : opener_(std::move(opener)), launch_(std::move(launch)) {}

void FileManager::setRevealer(Revealer revealer) {
  std::lock_guard lock(mutex_);
  revealer_ = std::move(revealer);
}

std::optional<std::string> FileManager::open(const std::string& target, const std::string& what) const {
  std::optional<std::string> opener = opener_ ? opener_ : findExecutable("xdg-open");
  if (!opener) return "Opening " + what + ": xdg-open is not installed";
  ProcessRequest request;
  request.executable = *opener;
  request.arguments = {target};
  if (auto error = launch_ ? launch_(request) : launchDetached(request)) return "Opening " + what + ": " + *error;
  return std::nullopt;
}

std::optional<std::string> FileManager::reveal(const std::vector<std::string>& paths) const {
  if (paths.empty()) return std::nullopt;
  Revealer current;
  {
    std::lock_guard lock(mutex_);
    current = revealer_;
  }
  if (current && current(paths)) return std::nullopt;
  std::set<std::string> parents;
  for (const std::string& path : paths) parents.insert(parentOf(path));
  for (const std::string& parent : parents)
    if (auto error = open(parent, parent)) return error;
  return std::nullopt;
}

std::optional<std::string> FileManager::openURL(const std::string& url) const {
  // An address that looks like an option would be read as one.
  if (url.empty() || url[0] == '-') return "Opening " + url + ": not an address";
  return open(url, url);
}

std::optional<std::string> FileManager::openTrashFolder(const std::string& homeTrash) const {
  // A file:// address percent-encodes its path as the Trash's Path= does.
  return openURL("file://" + encodeTrashInfoPath(homeTrash + "/files"));
}

}  // namespace bm
