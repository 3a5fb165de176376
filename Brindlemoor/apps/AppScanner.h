#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "apps/AppFolders.h"
#include "apps/AppRecords.h"
#include "platform/Volume.h"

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

// The installed apps directly in the application folders, each read without
// opening it, largest bundle first. One caller at a time; up to six bundles
// are read at once. Never changes anything on disk.
class AppScanner {
 public:
  struct Environment {
    std::string home;  // where sandbox containers are looked for
    std::function<std::unordered_map<std::string, Date>()> recentlyUsed;
    std::function<std::vector<MountEntry>()> mounts;
    // Left out of the list: this application's own bundle, when it runs as one.
    std::optional<std::string> ownBundleIdentifier;

    static Environment live(const AppFolders& folders);
  };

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
  static uint64_t bundleAllocatedSize(const std::string& path, std::stop_token stop = {});

 private:
  struct Sources;
  std::optional<InstalledApp> makeInstalledApp(const std::string& bundlePath, const Sources& sources) const;
  SpotlightRecord spotlightRecord(const std::string& bundlePath, const std::optional<std::string>& program,
                                  const Sources& sources) const;

  Environment env_;
  std::mutex oneCaller_;
};

}  // namespace bm
