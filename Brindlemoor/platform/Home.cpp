#include "platform/Home.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/HomePaths.h"
#include "platform/Trash.h"

namespace bm {
namespace {

struct HomeFolder {
  std::string path;
  bool fixture = false;  // BM_HOME or a test override
};

// "/" and the non-empty pieces of `path` joined with "/" (repeated and
// trailing slashes disappear); nothing when no piece remains or a piece is
// "." or "..".
std::optional<std::string> tidiedHome(const char* path) {
  if (!path) return std::nullopt;
  std::string tidied;
  const std::string text = path;
  size_t at = 0;
  while (at <= text.size()) {
    size_t slash = text.find('/', at);
    if (slash == std::string::npos) slash = text.size();
    std::string piece = text.substr(at, slash - at);
    if (piece == "." || piece == "..") return std::nullopt;
    if (!piece.empty()) tidied += "/" + piece;
    at = slash + 1;
  }
  if (tidied.empty()) return std::nullopt;
  return tidied;
}

HomeFolder computeHome() {
  if (const char* fixture = std::getenv("BM_HOME"); fixture && *fixture) {
    // A relative fixture counts from the working folder, not from "/".
    std::string path = fixture;
    if (path[0] != '/') {
      char* cwd = ::getcwd(nullptr, 0);
      path = std::string(cwd ? cwd : "") + "/" + path;
      std::free(cwd);
    }
    if (auto home = tidiedHome(path.c_str())) return {*home, true};
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result) {
    if (auto home = tidiedHome(result->pw_dir)) return {*home, false};
  }
  const char* login = getlogin();
  return {std::string("/home/") + (login ? login : "user"), false};
}

const HomeFolder& processHome() {
  static const HomeFolder home = computeHome();
  return home;
}

std::atomic<const std::string*> homeOverride{nullptr};

const std::string& processHomePath() {
  if (const std::string* override = homeOverride.load(std::memory_order_acquire)) return *override;
  return processHome().path;
}

bool homeIsFixture() {
  return homeOverride.load(std::memory_order_acquire) || processHome().fixture;
}

bool isWithin(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            (folder == "/" || path[folder.size()] == '/'));
}

// An XDG variable, else the default below the home folder. XDG says a relative
// value is invalid and must be ignored. With a fixture home, a value outside
// that home is ignored too, so tests and previews never touch the real
// user's folders.
std::string xdgFolder(const char* name, const char* relativeDefault) {
  const std::string& home = processHomePath();
  const char* value = std::getenv(name);
  if (value && value[0] == '/') {
    std::string folder = value;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!homeIsFixture() || isWithin(folder, home)) return folder;
  }
  return home + relativeDefault;
}

}  // namespace

void setUserHomePathForTesting(const std::string& path) {
  // Every override is kept for the life of the process, so references handed
  // out earlier stay valid.
  static std::mutex mutex;
  static std::list<std::string> kept;
  std::lock_guard lock(mutex);
  kept.push_back(path);
  homeOverride.store(&kept.back(), std::memory_order_release);
}

// The one reading of the process's home that the app hands down.
HomePaths HomePaths::ofProcess() {
  return {processHomePath(), Trash::homeTrashPath(), movedXdgBases()};
}

std::string xdgDataHome() {
  return xdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string xdgConfigHome() {
  return xdgFolder("XDG_CONFIG_HOME", "/.config");
}

const std::vector<std::string>& appImageFolderNames() {
  static const std::vector<std::string> names = {"Applications", "AppImages"};
  return names;
}

std::vector<XdgBase> movedXdgBases() {
  std::vector<XdgBase> bases;
  if (homeIsFixture()) return bases;
  const std::string& home = processHomePath();
  static constexpr std::pair<const char*, const char*> kVariables[] = {{"XDG_CACHE_HOME", ".cache"},
                                                                       {"XDG_CONFIG_HOME", ".config"},
                                                                       {"XDG_DATA_HOME", ".local/share"},
                                                                       {"XDG_STATE_HOME", ".local/state"}};
  for (const auto& [name, relative] : kVariables) {
    const char* value = std::getenv(name);
    if (!value) continue;
    std::optional<std::string> folder = tidiedHome(value);
    if (value[0] != '/' || !folder || *folder == home + "/" + relative) continue;
    bases.push_back(XdgBase{relative, *folder});
  }
  return bases;
}

const std::string& systemRootPath() {
  static const std::string root = [] {
    const char* value = std::getenv("BM_SYSTEM_ROOT");
    std::string text = value ? value : "";
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return !text.empty() && text.front() == '/' && text != "/" ? text : std::string();
  }();
  return root;
}

std::string temporaryDirectoryPath() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && tmp[0] == '/') {
    std::string path = tmp;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
  return "/tmp";
}

void makeDirectories(const std::string& path, unsigned mode) {
  if (path.empty() || path[0] != '/') throw std::runtime_error("Creating " + path + ": not an absolute path");
  size_t at = 1;
  while (true) {
    size_t slash = path.find('/', at);
    std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
      throw std::runtime_error("Creating " + prefix + ": " + std::strerror(errno));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) throw std::runtime_error("Creating " + path + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) throw std::runtime_error("Creating " + path + ": not a folder");
}

std::string applicationSupportPath() {
  std::string path = xdgDataHome() + "/Brindlemoor";
  makeDirectories(path, 0700);
  return path;
}

std::string applicationConfigPath() {
  std::string path = xdgConfigHome() + "/Brindlemoor";
  makeDirectories(path, 0700);
  return path;
}

}  // namespace bm
