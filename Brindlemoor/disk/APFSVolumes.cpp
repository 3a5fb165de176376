/*
 * Runs the disk utility and finds the volumes that share a container with the data volume. The
 * runner's output goes to the parser only when it is complete; the parser picks one container and
 * strips the volumes with the "Data" role, and the rest can then be summed by role. No value means
 * there was no usable listing or no match, while an empty list means the chosen container held
 * nothing else.
 */
#include "disk/APFSVolumes.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/SaturatingAdd.h"
#include "platform/ProcessRunner.h"
#include "platform/PropertyList.h"

namespace bm::SystemData {
namespace {

using nlohmann::json;

// Takes a number in whichever form the parser stored it. A fraction is cut off (10.9 gives 10), a
// float that is not above zero gives 0, and so does a value that is not a number.
uint64_t unsignedValue(const json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer()) return static_cast<uint64_t>(value.get<int64_t>());
  if (value.is_number_float()) {
    double d = value.get<double>();
    return d > 0 ? static_cast<uint64_t>(d) : 0;
  }
  return 0;
}

std::vector<APFSVolumeUsage> volumesOf(const json& container) {
  std::vector<APFSVolumeUsage> volumes;
  auto list = container.find("Volumes");
  if (list == container.end() || !list->is_array()) return volumes;
  for (const json& entry : *list) {
    if (!entry.is_object()) continue;
    auto device = entry.find("DeviceIdentifier");
    if (device == entry.end() || !device->is_string()) continue;
    APFSVolumeUsage volume;
    volume.device = device->get<std::string>();
    auto capacity = entry.find("CapacityInUse");
    if (capacity != entry.end()) volume.bytesInUse = unsignedValue(*capacity);
    auto name = entry.find("Name");
    volume.name = name != entry.end() && name->is_string() ? name->get<std::string>() : volume.device;
    auto roles = entry.find("Roles");
    if (roles != entry.end() && roles->is_array()) {
      // Roles are taken all or not at all: one entry that is not text leaves the volume without
      // roles, so it can neither mark its container nor be counted by role.
      bool allText = true;
      for (const json& role : *roles) allText = allText && role.is_string();
      if (allText)
        for (const json& role : *roles) volume.roles.push_back(role.get<std::string>());
    }
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

bool hasRole(const std::vector<APFSVolumeUsage>& volumes, const std::string& role) {
  for (const APFSVolumeUsage& volume : volumes)
    for (const std::string& candidate : volume.roles)
      if (candidate == role) return true;
  return false;
}

}  // namespace

std::optional<std::vector<APFSVolumeUsage>> parseAPFSList(std::string_view bytes,
                                                          const std::optional<std::string>& dataDevice) {
  json top;
  try {
    top = parsePropertyList(bytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!top.is_object() || top.empty()) return std::nullopt;
  auto containers = top.find("Containers");
  if (containers == top.end() || !containers->is_array()) return std::nullopt;
  // Every container is checked before one is chosen, so a malformed entry rejects the listing even
  // when an earlier container would have matched.
  for (const json& container : *containers)
    if (!container.is_object()) return std::nullopt;

  for (const json& container : *containers) {
    std::vector<APFSVolumeUsage> volumes = volumesOf(container);
    bool chosen = false;
    if (dataDevice) {
      for (const APFSVolumeUsage& volume : volumes) chosen = chosen || volume.device == *dataDevice;
    } else {
      // The two roles may sit on different volumes of the container.
      chosen = hasRole(volumes, "Data") && hasRole(volumes, "System");
    }
    if (!chosen) continue;
    // Removal goes by role, also when the container was chosen by its device.
    std::erase_if(volumes, [](const APFSVolumeUsage& volume) {
      return std::find(volume.roles.begin(), volume.roles.end(), "Data") != volume.roles.end();
    });
    return volumes;
  }
  return std::nullopt;
}

uint64_t volumeBytes(const std::set<std::string>& roles, const std::vector<APFSVolumeUsage>& volumes) {
  uint64_t total = 0;
  for (const APFSVolumeUsage& volume : volumes) {
    // The flag makes a volume with several of the wanted roles count once.
    bool shares = false;
    for (const std::string& role : volume.roles) shares = shares || roles.contains(role);
    if (shares) total = saturatingAdd(total, volume.bytesInUse);
  }
  return total;
}

std::optional<std::vector<APFSVolumeUsage>> readAPFSVolumes(ProcessRunner& runner, const std::stop_token& stop,
                                                            const std::optional<std::string>& dataDevice) {
  ProcessRequest request;
  request.executable = kDiskUtility;
  request.arguments = {"apfs", "list", "-plist"};
  request.timeout = std::chrono::seconds(30);
  ProcessResult result = runner.run(request, stop);
  // Half a listing is no listing.
  if (!result.succeeded() || !result.outputComplete || result.outputTruncated) return std::nullopt;
  return parseAPFSList(result.standardOutput, dataDevice);
}

}  // namespace bm::SystemData
