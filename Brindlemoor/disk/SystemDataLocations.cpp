/*
 * Lists the system folders and swap files that make up System Data, measures them one row at a
 * time, and finds the distribution's name, the other accounts and the apps outside the home
 * folder. The table comes first: measureLocation takes an index into it, and appsOutsideHome
 * matches app paths against the same rows, so both must be given the same table for their figures
 * to fit together. Measured rows meet in one LocationResults, whose lock guards the sums per kind,
 * the share inside the home folder and the completeness flag.
 */
#include "disk/SystemDataLocations.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"
#include "platform/BoundedFile.h"
#include "platform/FileStatus.h"
#include "platform/UniqueFd.h"
#include "platform/Volume.h"

namespace bm::SystemData {
namespace {

// Accounts people log in with: the system's own users sit below 1000, and
// 65534 is "nobody".
bool isLoginAccount(uint32_t uid) {
  return uid >= 1000 && uid != 65534;
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Trailing slashes go first, so "/home/ann/" gives "ann" rather than an empty name; "/" alone
// gives an empty one.
std::string lastComponent(const std::string& path) {
  std::string trimmed = withoutTrailingSlashes(path);
  size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::optional<struct stat> statNoFollow(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

}  // namespace

std::vector<LocationSpec> locationTable(const std::string& root, const std::vector<std::string>& swapFiles) {
  // An empty prefix for "/" keeps joined paths from starting with two slashes: "/" gives "/usr",
  // while "/tmp/t" gives "/tmp/t/usr".
  const std::string r = root == "/" ? "" : root;
  const std::string aptArchives = r + "/var/cache/apt/archives";
  // The distribution's own files: what its packages install in /usr, and
  // its settings. Where /bin, /sbin and /lib* are links into /usr they are
  // never walked (a link is not readable as a row), so nothing counts twice.
  std::vector<LocationSpec> rows = {
      {Kind::operatingSystem, r + "/usr", {r + "/usr/local"}},
      {Kind::operatingSystem, r + "/etc", {}},
  };
  for (const char* folder : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"})
    rows.push_back({Kind::operatingSystem, r + folder, {}});
  rows.push_back({Kind::startup, r + "/boot", {}});
  std::vector<std::string> swaps;
  // Empty, relative and repeated names are dropped; a repeated one would make a second row and
  // count the same file twice.
  for (const std::string& file : swapFiles)
    if (!file.empty() && file.front() == '/' && std::find(swaps.begin(), swaps.end(), r + file) == swaps.end())
      swaps.push_back(r + file);
  for (const std::string& swap : swaps) rows.push_back({Kind::virtualMemory, swap, {}});
  const std::vector<LocationSpec> rest = {
      {Kind::developerTools, r + "/usr/local", {}},
      {Kind::developerTools, r + "/opt", {}},
      {Kind::updates, aptArchives, {}},
      {Kind::systemCaches, r + "/var/cache", {aptArchives}},
      {Kind::systemCaches, r + "/var/log", {}},
      {Kind::systemCaches, r + "/var/tmp", {}},
      {Kind::systemCaches, r + "/tmp", {}},
      {Kind::sharedLibrary, r + "/var/lib/flatpak", {}},
      {Kind::sharedLibrary, r + "/var/lib/snapd", {}},
  };
  rows.insert(rows.end(), rest.begin(), rest.end());
  // Swap rows are passed over and stay whole; the folder rows around them give way. With a swap
  // file at "/var/tmp/swap", the "/var/tmp" row gains that path as an exclude.
  for (LocationSpec& row : rows) {
    if (row.kind == Kind::virtualMemory) continue;
    for (const std::string& swap : swaps)
      if (swap != row.path && pathIsWithin(swap, row.path)) row.excludes.push_back(swap);
  }
  return rows;
}

namespace {

// One os-release value: quoted with " (backslash escapes "\$`) or ', or
// bare.
std::string osReleaseValue(std::string_view text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
    const char quote = text.front();
    text = text.substr(1, text.size() - 2);
    if (quote == '\'') return std::string(text);
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
      // A backslash is dropped and the character after it kept as it is, so a\"b becomes a"b. A
      // backslash at the very end has nothing to escape and stays.
      if (text[i] == '\\' && i + 1 < text.size()) ++i;
      value += text[i];
    }
    return value;
  }
  return std::string(text);
}

}  // namespace

std::string systemName(std::string_view osRelease) {
  std::string name, prettyName;
  size_t at = 0;
  while (at < osRelease.size()) {
    size_t end = osRelease.find('\n', at);
    if (end == std::string_view::npos) end = osRelease.size();
    std::string_view line = osRelease.substr(at, end - at);
    // Steps past the newline. For a last line without one, this lands beyond the text and ends the
    // loop.
    at = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    const size_t equals = line.find('=');
    if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    // A repeated key replaces the earlier value, and a NAME that is present but empty still falls
    // back to PRETTY_NAME.
    if (key == "NAME") name = osReleaseValue(line.substr(equals + 1));
    if (key == "PRETTY_NAME") prettyName = osReleaseValue(line.substr(equals + 1));
  }
  return name.empty() ? prettyName : name;
}

std::string readOSRelease(const std::string& root) {
  const std::string r = root == "/" ? "" : root;
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"})
    if (std::optional<std::string> text = readBoundedFile(r + file, kConfigFileSizeLimit).contents) return *text;
  return {};
}

std::vector<AccountHome> passwordDatabaseHomes() {
  // The enumeration is one cursor per process.
  static std::mutex cursor;
  std::lock_guard guard(cursor);
  std::vector<AccountHome> homes;
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* result = nullptr;
  ::setpwent();
  // The entry's strings point into buffer, which the next call overwrites, so the home path is
  // copied out at once.
  while (::getpwent_r(&entry, buffer.data(), buffer.size(), &result) == 0 && result)
    if (result->pw_dir) homes.push_back({result->pw_dir, static_cast<uint32_t>(result->pw_uid)});
  ::endpwent();
  return homes;
}

int64_t countOtherAccounts(const std::string& usersFolder, const std::string& homePath,
                           const std::vector<AccountHome>& accounts) {
  const std::string folder = withoutTrailingSlashes(usersFolder);
  const std::string own = lastComponent(homePath);
  std::vector<std::string> accountHomes;
  // Trimmed like the folder below, since the homes are compared as plain text.
  for (const AccountHome& account : accounts)
    if (isLoginAccount(account.uid)) accountHomes.push_back(withoutTrailingSlashes(account.home));

  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int64_t count = 0;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.' || name == "lost+found" || name == own) continue;
    const std::string path = (folder == "/" ? "" : folder) + "/" + name;
    std::optional<struct stat> st = statNoFollow(path);
    if (!st || !S_ISDIR(st->st_mode)) continue;
    // Folders are counted, not accounts: two accounts sharing one home add 1, and a folder that
    // belongs to no login account adds nothing.
    if (std::find(accountHomes.begin(), accountHomes.end(), path) != accountHomes.end()) ++count;
  }
  ::closedir(dir);
  return count;
}

std::optional<std::string> volumeDevice(const std::string& path) {
  std::error_code error;
  std::filesystem::path real = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  struct stat st;
  if (::stat(real.c_str(), &st) != 0) return std::nullopt;
  std::optional<MountEntry> entry = mountEntryFor(currentMounts(), real.string(), st.st_dev);
  // Sources such as tmpfs or a network share have no device here and give nothing. Only the prefix
  // is cut, so "/dev/mapper/root" gives "mapper/root".
  if (!entry || entry->source.rfind("/dev/", 0) != 0) return std::nullopt;
  return entry->source.substr(5);
}

bool isReadable(const std::string& path) {
  std::optional<struct stat> st = statNoFollow(path);
  if (!st) return false;
  if (S_ISREG(st->st_mode)) return true;
  if (!S_ISDIR(st->st_mode)) return false;
  // Opening the folder asks the system itself whether it can be listed, and O_NOFOLLOW still
  // refuses a link put there after the check above.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return fd.get() >= 0;
}

AppsOutsideHome appsOutsideHome(const std::vector<InstalledApp>& apps, const std::string& home,
                                const std::vector<LocationSpec>& rows, const OnDataVolume& onDataVolume) {
  AppsOutsideHome placed;
  std::set<std::string> counted;
  for (const InstalledApp& app : apps) {
    const std::string& path = app.filesPath;
    if (app.appSize == 0 || path.empty() || pathIsWithin(path, home)) continue;
    if (onDataVolume && !onDataVolume(path)) continue;
    // Office suites and snaps list one entry per program of one package.
    const std::string key = app.packageName ? std::string(toString(app.kind)) + ":" + *app.packageName : path;
    // Only entries that passed the checks above record their key, so a package whose first entry
    // has size 0 can still count through a later one. The kind in the key keeps packages of the
    // same name but different kinds apart.
    if (!counted.insert(key).second) continue;
    placed.bytes = saturatingAdd(placed.bytes, app.appSize);
    // The first row that holds the path takes the app. One in "/usr/local/x" is excluded from the
    // "/usr" row and lands in the "/usr/local" row; one in no row counts in bytes alone.
    for (const LocationSpec& row : rows) {
      if (!pathIsWithin(path, row.path)) continue;
      if (std::any_of(row.excludes.begin(), row.excludes.end(),
                      [&](const std::string& left) { return pathIsWithin(path, left); }))
        continue;
      placed.inPlaces[row.kind] = saturatingAdd(placed.inPlaces[row.kind], app.appSize);
      break;
    }
  }
  return placed;
}

void measureLocation(const PathPolicy& paths, size_t index, const std::vector<LocationSpec>& rows,
                     const std::stop_token& stop, LocationResults& results, const OnDataVolume& onDataVolume) {
  const LocationSpec& row = rows[index];
  if (stop.stop_requested()) {
    std::lock_guard guard(results.lock);
    results.complete = false;
    return;
  }
  // A row that is absent, a link or not listable is passed over without clearing complete, so only
  // walks that were begun or stopped affect the grade.
  if (!isReadable(row.path) || (onDataVolume && !onDataVolume(row.path))) return;

  std::optional<uint64_t> bytes;
  if (row.kind == Kind::virtualMemory) {
    // Gone since it was listed: nothing to count, as a walk would find.
    const std::optional<FileStatus> file = statPath(row.path);
    bytes = file && file->isRegular() ? file->allocatedBytes() : 0;
  } else {
    // A walk that throws leaves bytes empty, which is told apart below from a measured 0.
    try {
      std::vector<std::string> warnings;
      bytes = CoreFileSystem::measureFootprint(paths, row.path, row.excludes, stop, warnings);
    } catch (const std::exception&) {
    }
  }
  // Taken only once the measuring is over, so rows measured on several threads do not wait for
  // each other's walks.
  std::lock_guard guard(results.lock);
  if (!bytes) {
    results.complete = false;
    return;
  }
  // Several rows can share a kind, such as "/usr" and "/etc", so each adds to the sum instead of
  // setting it.
  results.locations[row.kind] = saturatingAdd(results.locations[row.kind], *bytes);
  if (pathIsWithin(row.path, paths.home())) results.inHome = saturatingAdd(results.inHome, *bytes);
}

}  // namespace bm::SystemData
