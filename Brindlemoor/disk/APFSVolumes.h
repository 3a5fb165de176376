#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "disk/SystemDataMeasurement.h"

namespace bm {

class ProcessRunner;

namespace SystemData {

// The disk utility that lists the containers; absent on this system, so the
// measurement holds no volumes.
inline constexpr const char* kDiskUtility = "/usr/sbin/diskutil";

// The volumes of the container holding the data volume, without the data
// volume itself, from the utility's property list. With `dataDevice`, the
// container with a volume of that device; without, the first with both a
// "Data" and a "System" volume. Nothing when the text is no such listing or
// no container matches.
std::optional<std::vector<APFSVolumeUsage>> parseAPFSList(std::string_view bytes,
                                                          const std::optional<std::string>& dataDevice);

// The bytes in use of the volumes having any of `roles`.
uint64_t volumeBytes(const std::set<std::string>& roles, const std::vector<APFSVolumeUsage>& volumes);

// Runs the disk utility (30 s at most, ended early when `stop` says
// so) and reads its listing; nothing when it cannot start, fails or prints
// no listing.
std::optional<std::vector<APFSVolumeUsage>> readAPFSVolumes(ProcessRunner& runner, const std::stop_token& stop,
                                                            const std::optional<std::string>& dataDevice);

}  // namespace SystemData
}  // namespace bm
