#include "platform/Home.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/FileStatus.h"
#include "platform/HomePaths.h"
#include "platform/RealPath.h"
#include "platform/SwapFiles.h"

namespace bm {
namespace {

struct HomeFolder {
  std::string path;
  bool fixture = false;  // BM_HOME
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

// An absolute XDG variable without trailing slashes; nothing when unset or
// relative (XDG says a relative value is invalid and must be ignored).
std::optional<std::string> xdgVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return tidiedHome(value);
}

}  // namespace

// The one reading of the process's home that the app hands down.
HomePaths HomePaths::ofProcess() {
  const HomeFolder& process = processHome();
  if (process.fixture) return forFixture(process.path);
  HomePaths paths = forFixture(process.path);
  // A variable that names a folder of the home the way the password
  // database does (through the link) names it below the real home.
  const auto variable = [&paths](const char* name) -> std::optional<std::string> {
    std::optional<std::string> folder = xdgVariable(name);
    if (folder) folder = rebasedOnHome(*folder, paths.home);
    return folder;
  };
  static constexpr std::pair<const char*, const char*> kVariables[] = {{"XDG_CACHE_HOME", ".cache"},
                                                                       {"XDG_CONFIG_HOME", ".config"},
                                                                       {"XDG_DATA_HOME", ".local/share"},
                                                                       {"XDG_STATE_HOME", ".local/state"}};
  for (const auto& [name, relative] : kVariables) {
    std::optional<std::string> folder = variable(name);
    if (folder && *folder != paths.home + "/" + relative) paths.xdg.push_back(XdgBase{relative, *folder});
  }
  paths.dataHome = variable("XDG_DATA_HOME").value_or("");
  paths.configHome = variable("XDG_CONFIG_HOME").value_or("");
  paths.trash = paths.xdgDataHome() + "/Trash";
  paths.swapFiles = swapFilesInUse();
  return paths;
}

HomePaths HomePaths::forFixture(const std::string& home) {
  std::string tidied = tidiedHome(home.c_str()).value_or(home);
  // The links on the way to the home and at it are the system's (a home
  // moved to another disk and linked, /home a link to var/home): resolved
  // once, here, every path below it opens from "/" without meeting one.
  // Links inside the home stay, and are refused where they are met.
  if (tidied != "/" && !tidied.empty() && tidied[0] == '/') tidied = resolveExistingLinks(tidied);
  std::string trash = (tidied == "/" ? "" : tidied) + "/.local/share/Trash";
  return {std::move(tidied), std::move(trash)};
}

std::string rebasedOnHome(const std::string& path, const std::string& home) {
  const auto within = [](const std::string& inner, const std::string& outer) {
    return outer == "/" || (inner.size() >= outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                            (inner.size() == outer.size() || inner[outer.size()] == '/'));
  };
  if (path.empty() || path[0] != '/' || home.empty() || within(path, home)) return path;
  // The shortest leading part that is the home folder: a link further in
  // that leads back to the home stays in the rest, as it is.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (realPath(prefix) == home) return home + (slash == std::string::npos ? "" : path.substr(slash));
    if (slash == std::string::npos) return path;
  }
}

std::string HomePaths::xdgDataHome() const {
  return dataHome.empty() ? (home == "/" ? "" : home) + "/.local/share" : dataHome;
}

std::string HomePaths::xdgConfigHome() const {
  return configHome.empty() ? (home == "/" ? "" : home) + "/.config" : configHome;
}

std::string HomePaths::stateFolder() const {
  return xdgDataHome() + "/Brindlemoor";
}

std::string HomePaths::configFolder() const {
  return xdgConfigHome() + "/Brindlemoor";
}

const std::vector<std::string>& appImageFolderNames() {
  static const std::vector<std::string> names = {"Applications", "AppImages"};
  return names;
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

std::string applicationSupportPath(const HomePaths& paths) {
  std::string path = paths.stateFolder();
  makeDirectories(path, 0700);
  return path;
}

std::string applicationConfigPath(const HomePaths& paths) {
  std::string path = paths.configFolder();
  makeDirectories(path, 0700);
  return path;
}

}  // namespace bm
