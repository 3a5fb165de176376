#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "apps/AppFolders.h"
#include "apps/AppRecords.h"
#include "apps/LinuxPackages.h"
#include "platform/Volume.h"
#include "reviews/LastOpenedReading.h"

namespace bm {

class PathPolicy;
class ProcessRunner;

// The installed apps: the Linux apps of the folders (Flatpak apps, AppImages,
// the desktop entries of packages and snaps), each read without opening or
// running it, largest first. One caller at a time; up to six apps are read at once. Never
// changes anything on disk.
class AppScanner {
 public:
  struct Environment {
    // The home folder and the app's rules for it, which an app's size is
    // measured by; required.
    std::shared_ptr<const PathPolicy> paths;
    std::function<std::unordered_map<std::string, Date>()> recentlyUsed;
    std::function<std::vector<MountEntry>()> mounts;
    // Left out of the list: this application itself, when it is installed.
    std::optional<std::string> ownBundleIdentifier;
    // Where Linux apps are installed; the default reads none.
    AppFolders folders = {};
    // The desktop's recently used list with its applications; when unset,
    // `recentlyUsed` gives the files alone.
    std::function<RecentlyUsedList()> recentlyUsedList = {};
    // Asks the package database (RPM); a system runner of the scan's own when
    // null.
    ProcessRunner* runner = nullptr;

    static Environment live(const AppFolders& folders, std::shared_ptr<const PathPolicy> paths);
  };

  // Throws std::logic_error when the environment holds no path policy.
  explicit AppScanner(Environment environment);
  virtual ~AppScanner() = default;

  // Returns what was built before a stop, sorted.
  virtual std::vector<InstalledApp> scan(std::stop_token stop);

  // A folder's allocated bytes, each multiply-linked file once, other
  // mounts skipped.
  static uint64_t bundleAllocatedSize(const PathPolicy& paths, const std::string& path, std::stop_token stop = {});

  // The first <release version> of an AppStream file, and its developer's
  // name (<developer><name>, else <developer_name>).
  struct MetaInfo {
    std::optional<std::string> version;
    std::optional<std::string> developer;
    bool operator==(const MetaInfo&) const = default;
  };
  static MetaInfo parseMetaInfo(std::string_view xml);

 private:
  struct Sources;
  InstalledApp makeLinuxApp(const LinuxApp& linux, const Sources& sources) const;
  void readFlatpakFacts(const LinuxApp& linux, InstalledApp& app, const Sources& sources) const;
  void readAppImageFacts(const LinuxApp& linux, InstalledApp& app, const Sources& sources) const;
  void readPackageFacts(const LinuxApp& linux, InstalledApp& app, const Sources& sources) const;
  void readSnapFacts(const LinuxApp& linux, InstalledApp& app, const Sources& sources) const;
  std::optional<std::string> systemIcon(const std::optional<std::string>& icon) const;

  Environment env_;
  std::mutex oneCaller_;
};

}  // namespace bm
