#include "platform/Home.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace bm {
namespace {

struct HomeFolder {
  std::string path;
  bool fixture = false;  // BM_HOME or a test override
};

HomeFolder computeHome() {
  if (const char* fixture = std::getenv("BM_HOME"); fixture && *fixture) {
    std::string home = fixture;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return {home, true};
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir &&
      result->pw_dir[0] == '/')
    return {result->pw_dir, false};
  const char* login = getlogin();
  return {std::string("/home/") + (login ? login : "user"), false};
}

const HomeFolder& processHome() {
  static const HomeFolder home = computeHome();
  return home;
}

std::atomic<const std::string*> homeOverride{nullptr};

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
  const std::string& home = userHomePath();
  const char* value = std::getenv(name);
  if (value && value[0] == '/') {
    std::string folder = value;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!homeIsFixture() || isWithin(folder, home)) return folder;
  }
  return home + relativeDefault;
}

}  // namespace

const std::string& userHomePath() {
  if (const std::string* override = homeOverride.load(std::memory_order_acquire)) return *override;
  return processHome().path;
}

void setUserHomePathForTesting(const std::string& path) {
  // Leaked on purpose: references handed out earlier stay valid.
  homeOverride.store(new std::string(path), std::memory_order_release);
}

std::string xdgDataHome() {
  return xdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string xdgConfigHome() {
  return xdgFolder("XDG_CONFIG_HOME", "/.config");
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
