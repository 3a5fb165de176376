#include "support/AppHome.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <plist/plist.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "platform/Home.h"

namespace bm::test {
namespace {

std::string xmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> infoStrings(const BundleSpec& spec) {
  std::vector<std::pair<std::string, std::string>> strings;
  if (!spec.identifier.empty()) strings.emplace_back("CFBundleIdentifier", spec.identifier);
  if (!spec.name.empty()) strings.emplace_back("CFBundleName", spec.name);
  if (!spec.displayName.empty()) strings.emplace_back("CFBundleDisplayName", spec.displayName);
  if (!spec.copyright.empty()) strings.emplace_back("NSHumanReadableCopyright", spec.copyright);
  if (!spec.executable.empty()) strings.emplace_back("CFBundleExecutable", spec.executable);
  if (!spec.icon.empty()) strings.emplace_back("CFBundleIconFile", "AppIcon.png");
  strings.emplace_back("CFBundlePackageType", "APPL");
  return strings;
}

bool setImmutable(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

std::string localTimestamp(double secondsSince1970) {
  const time_t seconds = static_cast<time_t>(secondsSince1970);
  tm parts{};
  ::localtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  return text;
}

struct LocationItem {
  const char* folder;  // below Library
  const char* prefix;
  const char* suffix;
  bool isFolder;
};

LocationItem locationItem(std::string_view id) {
  if (id == "application_support") return {"Application Support", "", "", true};
  if (id == "caches") return {"Caches", "", "", true};
  if (id == "preferences") return {"Preferences", "", ".plist", false};
  if (id == "preferences_byhost") return {"Preferences/ByHost", "", ".0123456789AB.plist", false};
  if (id == "containers") return {"Containers", "", "", true};
  if (id == "group_containers") return {"Group Containers", "ABCDE12345.", "", true};
  if (id == "saved_state") return {"Saved Application State", "", ".savedState", true};
  if (id == "http_storages") return {"HTTPStorages", "", "", true};
  if (id == "webkit") return {"WebKit", "", "", true};
  if (id == "cookies") return {"Cookies", "", ".binarycookies", false};
  if (id == "logs") return {"Logs", "", "", true};
  if (id == "launch_agents") return {"LaunchAgents", "", ".plist", false};
  if (id == "application_scripts") return {"Application Scripts", "", "", true};
  if (id == "diagnostic_reports") return {"Logs/DiagnosticReports", "", "-2024-05-01-101010.ips", false};
  if (id == "crash_reporter") return {"Application Support/CrashReporter", "", "_0123456789AB.plist", false};
  if (id == "synced_preferences") return {"SyncedPreferences", "", ".plist", false};
  throw std::invalid_argument("no leftover location " + std::string(id));
}

}  // namespace

AppHome::AppHome() : tree_("bm-apps-") {
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  home_ = tree_.dir("home");
  tree_.dir("Applications");
  setUserHomePathForTesting(home_);
}

AppHome::~AppHome() {
  for (const std::string& path : locked_) setImmutable(path, false);
}

AppFolders AppHome::folders() const {
  AppFolders folders;
  folders.home = home_;
  folders.applications = tree_.path("Applications");
  folders.systemApplications = tree_.path("System/Applications");
  folders.downloads = downloads();
  return folders;
}

std::string AppHome::library(std::string_view relative) const {
  return home_ + "/Library/" + std::string(relative);
}

std::string AppHome::relative(const std::string& absolute) const {
  const std::string& root = tree_.root();
  if (absolute.compare(0, root.size() + 1, root + "/") != 0)
    throw std::invalid_argument(absolute + " is not inside the fixture");
  return absolute.substr(root.size() + 1);
}

std::string AppHome::addBundle(const std::string& folder, std::string_view fileName, const BundleSpec& spec) {
  const std::string bundle = relative(folder) + "/" + std::string(fileName);
  tree_.dir(bundle);
  const std::string contents = spec.infoAtTop ? bundle : bundle + "/Contents";
  const auto strings = infoStrings(spec);
  tree_.file(contents + "/Info.plist", spec.binary ? binaryPropertyList(strings) : xmlPropertyList(strings));
  if (!spec.executable.empty()) tree_.file(contents + "/MacOS/" + spec.executable, "#!/bin/sh\n", 0755);
  if (spec.bytes > 0) tree_.sizedFile(contents + "/Resources/data.bin", spec.bytes);
  if (!spec.icon.empty()) tree_.file(contents + "/Resources/AppIcon.png", spec.icon);
  for (size_t i = 0; i < spec.wrapped.size(); ++i) {
    const std::string inner = bundle + "/Wrapper/Inner" + std::to_string(i) + ".app";
    tree_.file(inner + "/Info.plist", xmlPropertyList({{"CFBundleIdentifier", spec.wrapped[i]}}));
  }
  return tree_.path(bundle);
}

std::string AppHome::addAppLink(const std::string& folder, std::string_view fileName, std::string_view target) {
  return tree_.symlink(target, relative(folder) + "/" + std::string(fileName));
}

std::string AppHome::keep(std::string_view match, std::string_view locationId, size_t bytes) {
  const LocationItem item = locationItem(locationId);
  const std::string name = item.prefix + std::string(match) + item.suffix;
  const std::string path = relative(library(item.folder)) + "/" + name;
  if (item.isFolder) {
    tree_.sizedFile(path + "/data.bin", bytes);
  } else {
    tree_.sizedFile(path, bytes);
  }
  return tree_.path(path);
}

std::string AppHome::addContainerRecord(std::string_view identifier, std::string_view bundlePath) {
  const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>MCMMetadataIdentifier</key><string>)" +
                           xmlEscaped(identifier) +
                           R"(</string>
  <key>MCMMetadataInfo</key>
  <dict>
    <key>SandboxProfileDataValidationInfo</key>
    <dict>
      <key>Parameters</key>
      <dict>
        <key>application_bundle</key><string>)" +
                           xmlEscaped(bundlePath) + R"(</string>
      </dict>
    </dict>
  </dict>
</dict>
</plist>
)";
  return tree_.file(
      relative(library("Containers")) + "/" + std::string(identifier) + "/.com.apple.containermanagerd.metadata.plist",
      text);
}

std::string AppHome::trashBundle(std::string_view fileName, const BundleSpec& spec, double deletedAt) {
  tree_.dir(relative(trash()) + "/files");
  const std::string path = addBundle(trash() + "/files", fileName, spec);
  tree_.file(relative(trash()) + "/info/" + std::string(fileName) + ".trashinfo",
             "[Trash Info]\nPath=" + homeApplications() + "/" + std::string(fileName) +
                 "\nDeletionDate=" + localTimestamp(deletedAt) + "\n");
  return path;
}

std::string AppHome::addInstaller(std::string_view fileName, size_t bytes) {
  return tree_.sizedFile(relative(downloads()) + "/" + std::string(fileName), bytes);
}

void AppHome::age(const std::string& path, double secondsSince1970) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(secondsSince1970);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
      ::utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
  }
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

bool AppHome::lock(const std::string& path) {
  if (!setImmutable(path, true)) return false;
  locked_.push_back(path);
  return true;
}

std::string AppHome::xmlPropertyList(const std::vector<std::pair<std::string, std::string>>& strings) {
  std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
)";
  for (const auto& [key, value] : strings)
    text += "  <key>" + xmlEscaped(key) + "</key>\n  <string>" + xmlEscaped(value) + "</string>\n";
  return text + "</dict>\n</plist>\n";
}

std::string AppHome::binaryPropertyList(const std::vector<std::pair<std::string, std::string>>& strings) {
  plist_t root = plist_new_dict();
  for (const auto& [key, value] : strings) plist_dict_set_item(root, key.c_str(), plist_new_string(value.c_str()));
  return binaryPropertyListBytes(root);
}

std::string binaryPropertyListBytes(plist_t root) {
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bytes, &length);
  std::string out(bytes ? bytes : "", bytes ? length : 0);
  std::free(bytes);
  plist_free(root);
  return out;
}

}  // namespace bm::test
