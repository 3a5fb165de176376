#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "apps/AppRecords.h"
#include "disk/SystemDataPart.h"

namespace bm {
class PathPolicy;
}

namespace bm::SystemData {

using Kind = SystemDataPart::Kind;
using Deadline = std::chrono::steady_clock::time_point;

// One system location whose bytes count toward a kind.
struct LocationSpec {
  Kind kind = Kind::systemCaches;
  std::string path;
  std::vector<std::string> excludes;  // absolute paths inside it left out
  bool operator==(const LocationSpec&) const = default;
};

// The system locations below `root` ("/" outside tests), in order: the
// system itself (/usr but /usr/local, /etc, and /bin, /sbin and /lib* where
// they are folders of their own rather than links into /usr), /boot, the
// swap files `swapFiles` names (absolute, as the system sees them: each is
// looked for below `root`), then added software (/usr/local, /opt), downloaded packages,
// system caches and shared app files. A swap file inside another row is
// left out of that row, so its bytes count once.
std::vector<LocationSpec> locationTable(const std::string& root, const std::vector<std::string>& swapFiles = {});

// The distribution's name in an os-release text: NAME, else PRETTY_NAME,
// unquoted; empty when it has neither.
std::string systemName(std::string_view osRelease);
// The os-release text of the system below `root`: /etc/os-release, else
// /usr/lib/os-release; empty when neither can be read.
std::string readOSRelease(const std::string& root);

// One entry of the password database.
struct AccountHome {
  std::string home;
  uint32_t uid = 0;
  bool operator==(const AccountHome&) const = default;
};
// Every entry of the password database (local files and the directory
// services the system is set up for).
std::vector<AccountHome> passwordDatabaseHomes();

// The other people's home folders in `usersFolder` (the folder holding
// `homePath`): folders, not links, that are the home of a login account of
// `accounts` other than the one at `homePath`; never lost+found or a hidden
// name. 0 when the folder cannot be listed.
int64_t countOtherAccounts(const std::string& usersFolder, const std::string& homePath,
                           const std::vector<AccountHome>& accounts);

// The device of the volume mounted at `path` without "/dev/" ("vda1"), when
// it comes from one.
std::optional<std::string> volumeDevice(const std::string& path);

// A directory that can be listed or a regular file, reached without
// following a link.
bool isReadable(const std::string& path);

// What the rows of one run measured; every field is written under `lock`.
struct LocationResults {
  std::mutex lock;
  std::map<Kind, uint64_t> locations;
  uint64_t inHome = 0;  // of them, what rows inside the home folder hold
  bool complete = true;
};

// Whether a path lies on the data volume, the file system that holds the
// home folder.
using OnDataVolume = std::function<bool(const std::string& path)>;

// What the installed apps' own files hold on the data volume outside the
// home folder (the home scan counts what lies inside it): `bytes` in all,
// each package or snap once however many menu entries it has, and of them
// what lies in a row of `rows`, by the row's kind (a row's excludes are no
// part of it).
struct AppsOutsideHome {
  uint64_t bytes = 0;
  std::map<Kind, uint64_t> inPlaces;
  bool operator==(const AppsOutsideHome&) const = default;
};
AppsOutsideHome appsOutsideHome(const std::vector<InstalledApp>& apps, const std::string& home,
                                const std::vector<LocationSpec>& rows, const OnDataVolume& onDataVolume);

// Measures row `index` into `results`. A row off the data volume (when
// `onDataVolume` is given) counts nothing; a stopped or failed walk clears
// `complete`. `paths` leaves the home's protected places out; a swap file is
// one file, measured whole wherever it lies (in the home folder too, where
// those rules keep it out of every walk).
void measureLocation(const PathPolicy& paths, size_t index, const std::vector<LocationSpec>& rows,
                     const std::stop_token& stop, LocationResults& results, const OnDataVolume& onDataVolume);

}  // namespace bm::SystemData
