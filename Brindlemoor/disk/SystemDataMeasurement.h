#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "disk/SystemDataPart.h"
#include "platform/Date.h"

namespace bm {

// The result of one System Data measuring run.
struct SystemDataMeasurement {
  // Measured bytes per kind, summed over the readable locations of the kind.
  std::map<SystemDataPart::Kind, uint64_t> locations;
  int64_t otherAccounts = 0;
  // The distribution's name from os-release ("Debian GNU/Linux"); empty
  // when it names none.
  std::string systemName;
  bool complete = true;  // false when a location walk was stopped or failed
  Date measuredAt;
  bool operator==(const SystemDataMeasurement&) const = default;
};

}  // namespace bm
