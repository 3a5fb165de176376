#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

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

// The system locations below `root` ("/" outside tests), in order.
std::vector<LocationSpec> locationTable(const std::string& root);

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
  bool complete = true;
};

// Measures row `index` into `results`. A row on another device than
// `dataDevice` (when given) is not part of the data volume and counts
// nothing; a stopped or failed walk clears `complete`. `paths` leaves the
// home's protected places out.
void measureLocation(const PathPolicy& paths, size_t index, const std::vector<LocationSpec>& rows,
                     const std::stop_token& stop, LocationResults& results, std::optional<uint64_t> dataDevice);

}  // namespace bm::SystemData
