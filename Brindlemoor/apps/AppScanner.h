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

// When an app was last used and when it arrived, as far as this system
// knows: the desktop's recently used list and the access time of the app's
// program (where the mount records access times); the bundle's birth time.
struct SpotlightRecord {
  bool indexed = false;  // a last-used source covers the bundle
  std::optional<Date> lastUsed;
  std::optional<Date> added;
  bool operator==(const SpotlightRecord&) const = default;
};

class PathPolicy;
class ProcessRunner;

// The installed apps: the Linux apps of the folders (Flatpak apps, AppImages,
// the desktop entries of packages and snaps) and the bundles directly in the
// application folders, each read without opening or running it, largest
// first. One caller at a time; up to six apps are read at once. Never
// changes anything on disk.
class AppScanner {
 public:
  struct Environment {
    // The home folder (where sandbox containers are looked for) and the
    // app's rules for it, which a bundle's size is measured by; required.
    std::shared_ptr<const PathPolicy> paths;
    std::function<std::unordered_map<std::string, Date>()> recentlyUsed;
    std::function<std::vector<MountEntry>()> mounts;
    // Left out of the list: this application's own bundle, when it runs as one.
    std::optional<std::string> ownBundleIdentifier;
    // Where Linux apps are installed; the default reads none.
    AppFolders folders = {};
    // The desktop's recently used list with its applications; when unset,
    // `recentlyUsed` gives the files alone.
    std::function<RecentlyUsedList()> recentlyUsedList = {};
    // Asks the package database (RPM); the system's runner when null.
    ProcessRunner* runner = nullptr;

    static Environment live(const AppFolders& folders, std::shared_ptr<const PathPolicy> paths);
  };

  // Throws std::logic_error when the environment holds no path policy.
  explicit AppScanner(Environment environment);
  virtual ~AppScanner() = default;

  // The system's application folder, its Utilities folder and the home
  // folder's application folder.
  static std::vector<std::string> defaultRoots(const AppFolders& folders);

  // Returns what was built before a stop, sorted.
  virtual std::vector<InstalledApp> scan(const std::vector<std::string>& roots, std::stop_token stop);

  // "Example Corp" from "Copyright © 2020–2024 Example Corp. All rights reserved.".
  static std::optional<std::string> developerName(const std::optional<std::string>& copyright);
  // The icon file the bundle's Info.plist names, when it is a regular file in
  // Contents/Resources.
  static std::optional<std::string> bundleIconFile(const std::string& bundlePath);
  // The bundle's allocated bytes, each multiply-linked file once, other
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
  std::optional<InstalledApp> makeInstalledApp(const std::string& bundlePath, const Sources& sources) const;
  InstalledApp makeLinuxApp(const LinuxApp& linux, const Sources& sources) const;
  void readFlatpakFacts(const LinuxApp& linux, InstalledApp& app, const Sources& sources) const;
  void readAppImageFacts(const LinuxApp& linux, InstalledApp& app, const Sources& sources) const;
  void readPackageFacts(const LinuxApp& linux, InstalledApp& app, const Sources& sources) const;
  void readSnapFacts(const LinuxApp& linux, InstalledApp& app, const Sources& sources) const;
  std::optional<std::string> systemIcon(const std::optional<std::string>& icon) const;
  SpotlightRecord spotlightRecord(const std::string& bundlePath, const std::optional<std::string>& program,
                                  const Sources& sources) const;

  Environment env_;
  std::mutex oneCaller_;
};

}  // namespace bm
