#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/AppFolders.h"
#include "platform/Date.h"

namespace bm {

class PathPolicy;

struct InstalledApp;

// An AppImage Brindlemoor once listed: the evidence that folders named after
// it are its data once it is gone.
struct SeenApp {
  std::string identifier;          // "appimage.<name>"
  std::string name;                // as shown
  std::vector<std::string> names;  // the names its folders may carry
  std::string path;                // where the AppImage was
  Date firstSeen;
  bool operator==(const SeenApp&) const = default;
};

// What one machine's list of AppImages can hold: a larger file, or one with
// more apps or names, is taken for no list (and moved aside before the next
// save); recording keeps the newest sightings within it.
inline constexpr uint64_t kMostSeenAppsBytes = 2 * 1024 * 1024;
inline constexpr size_t kMostSeenApps = 4096;
inline constexpr size_t kMostNamesPerApp = 64;

// The AppImages Brindlemoor has listed, kept in seen-apps.json in its data
// folder ($XDG_DATA_HOME/Brindlemoor). Read within the bounds above (a file
// that cannot be read or decoded is moved aside before the next save) and
// written atomically. Names and paths keep their exact bytes, UTF-8 or not.
class SeenApps {
 public:
  explicit SeenApps(std::string path);
  // The file of the policy's home (in its data folder, moved or not).
  static std::string pathFor(const PathPolicy& paths);

  // What the file holds; empty when it is missing or cannot be read.
  std::vector<SeenApp> load() const;
  // Adds the AppImages of `apps` not yet recorded (by identifier and path),
  // keeping the first sighting of each; writes only when something is new.
  // Throws std::runtime_error when the file cannot be written.
  void record(const std::vector<InstalledApp>& apps, Date now) const;

 private:
  bool tooLarge() const;

  std::string path_;
};

std::string encodeSeenApps(const std::vector<SeenApp>& apps);
// Nothing when the text is no list of seen apps.
std::optional<std::vector<SeenApp>> decodeSeenApps(const std::string& text);

}  // namespace bm
