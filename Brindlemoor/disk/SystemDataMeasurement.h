#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "disk/SystemDataPart.h"
#include "platform/Date.h"

namespace bm {

// One volume of the container that holds the data volume.
struct APFSVolumeUsage {
  std::string device;  // without "/dev/"
  std::string name;    // the device when the listing names none
  std::vector<std::string> roles;
  uint64_t bytesInUse = 0;
  bool operator==(const APFSVolumeUsage&) const = default;
};

// The result of one System Data measuring run.
struct SystemDataMeasurement {
  // The other volumes of the data volume's container; empty when they could
  // not be listed, absent only where nothing outside the home folder can be
  // looked at.
  std::optional<std::vector<APFSVolumeUsage>> volumes;
  // Measured bytes per kind, summed over the readable locations of the kind.
  std::map<SystemDataPart::Kind, uint64_t> locations;
  std::optional<uint64_t> applicationsBytes;
  bool appleIntelligenceUnreadable = false;
  int64_t otherAccounts = 0;
  bool complete = true;  // false when a location walk was stopped or failed
  Date measuredAt;
  bool operator==(const SystemDataMeasurement&) const = default;
};

}  // namespace bm
