#include "platform/ApplicationDirectory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/DesktopEntry.h"
#include "platform/Home.h"
#include "platform/PropertyList.h"
#include "platform/RealPath.h"

namespace bm {
namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string asciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::vector<std::string> sortedNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A folder, or a link to one (an app may be installed as a link).
bool isFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void collectBundles(const std::string& folder, int depth, std::vector<std::string>& out) {
  for (const std::string& name : sortedNames(folder)) {
    std::string path = folder + "/" + name;
    if (endsWith(name, ".app")) {
      if (isFolder(path)) out.push_back(path);
    } else if (depth > 0 && name[0] != '.') {
      struct stat st;
      // Only real subfolders are entered, never links.
      if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) collectBundles(path, depth - 1, out);
    }
  }
}

std::string stringField(const nlohmann::json& list, const char* key) {
  auto it = list.find(key);
  return it != list.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::vector<std::string> ApplicationDirectory::defaultFolders() {
  return {"/Applications", userHomePath() + "/Applications"};
}

std::vector<std::string> ApplicationDirectory::defaultEntryFolders() {
  const std::string& root = systemRootPath();
  return {userHomePath() + "/.local/share/flatpak/exports/share/applications",
          root + "/var/lib/flatpak/exports/share/applications", root + "/usr/share/applications",
          root + "/usr/local/share/applications", root + "/var/lib/snapd/desktop/applications"};
}

ApplicationDirectory::ApplicationDirectory() : ApplicationDirectory(defaultFolders(), defaultEntryFolders()) {}

ApplicationDirectory::ApplicationDirectory(std::vector<std::string> folders, std::vector<std::string> entryFolders)
    : folders_(std::move(folders)), entryFolders_(std::move(entryFolders)) {}

std::vector<std::string> ApplicationDirectory::bundlePaths() const {
  std::vector<std::string> paths;
  for (const std::string& folder : folders_) collectBundles(folder, 1, paths);
  return paths;
}

std::vector<BundleInfo> ApplicationDirectory::bundles() const {
  std::vector<BundleInfo> found;
  for (const std::string& path : bundlePaths()) {
    try {
      found.push_back(readBundle(path));
    } catch (const std::runtime_error&) {
      // A bundle without a readable Info.plist is no app we can name.
    }
  }
  return found;
}

std::optional<std::string> ApplicationDirectory::bundlePath(const std::string& bundleIdentifier) const {
  if (bundleIdentifier.empty()) return std::nullopt;
  if (bundleIdentifier.find('/') == std::string::npos && bundleIdentifier != "." && bundleIdentifier != ".." &&
      bundleIdentifier.find('\0') == std::string::npos)
    for (const std::string& folder : entryFolders_) {
      const std::string entry = folder + "/" + bundleIdentifier + ".desktop";
      // Flatpak exports its entries as links into the deploy folder.
      struct stat st;
      if (::stat(entry.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return entry;
    }
  const std::string wanted = asciiLower(bundleIdentifier);
  for (const std::string& path : bundlePaths()) {
    try {
      if (asciiLower(readBundle(path).bundleIdentifier) == wanted) return path;
    } catch (const std::runtime_error&) {
    }
  }
  return std::nullopt;
}

BundleInfo ApplicationDirectory::readBundle(const std::string& bundlePath) {
  nlohmann::json list = readPropertyList(bundlePath + "/Contents/Info.plist");
  if (!list.is_object()) throw std::runtime_error("Reading " + bundlePath + "/Contents/Info.plist: not a dictionary");
  BundleInfo info;
  info.path = bundlePath;
  info.bundleIdentifier = stringField(list, "CFBundleIdentifier");
  info.name = stringField(list, "CFBundleName");
  info.displayName = stringField(list, "CFBundleDisplayName");
  info.shortVersion = stringField(list, "CFBundleShortVersionString");
  info.version = stringField(list, "CFBundleVersion");
  info.executable = stringField(list, "CFBundleExecutable");
  return info;
}

std::string ApplicationDirectory::displayName(const std::string& bundlePath) {
  if (endsWith(bundlePath, ".desktop")) {
    // Only the name is read, so an exported entry is read where it links to.
    const std::optional<std::string> target = realPath(bundlePath);
    std::optional<DesktopEntry> entry = target ? readDesktopEntry(*target) : std::nullopt;
    if (entry && !entry->name.empty()) return entry->name;
    const std::string file = bundlePath.substr(bundlePath.rfind('/') + 1);
    return file.substr(0, file.size() - 8);
  }
  try {
    BundleInfo info = readBundle(bundlePath);
    if (!info.displayName.empty()) return info.displayName;
    if (!info.name.empty()) return info.name;
  } catch (const std::runtime_error&) {
  }
  std::string name = bundlePath.substr(bundlePath.rfind('/') + 1);
  if (endsWith(name, ".app")) name.resize(name.size() - 4);
  return name;
}

bool ApplicationDirectory::isRunning(const std::string& bundlePath) {
  const std::string bundle = realPath(bundlePath).value_or(bundlePath);
  if (bundle.empty() || bundle == "/") return false;
  for (const std::string& entry : sortedNames("/proc")) {
    if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
    char target[4096];
    ssize_t n = ::readlink(("/proc/" + entry + "/exe").c_str(), target, sizeof target - 1);
    if (n <= 0) continue;  // kernel threads, or another user's process
    std::string exe(target, static_cast<size_t>(n));
    if (endsWith(exe, " (deleted)")) exe.resize(exe.size() - 10);
    if (exe.size() > bundle.size() && exe.compare(0, bundle.size(), bundle) == 0 && exe[bundle.size()] == '/')
      return true;
  }
  return false;
}

}  // namespace bm
