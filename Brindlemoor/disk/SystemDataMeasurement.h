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
  // Measured bytes per kind, summed over the readable locations of the kind,
  // less what the installed apps' own files hold there (they are Apps).
  std::map<SystemDataPart::Kind, uint64_t> locations;
  // The installed apps' own files on the data volume outside the home folder
  // (the home scan counts those inside it): the storage bar's Apps. Absent
  // in a measurement kept from before apps were measured, whose locations
  // still hold them.
  std::optional<uint64_t> applicationsBytes;
  // Of the locations' bytes, those that lie inside the home folder: the swap
  // files Linux uses there, virtual memory. The home scan counts them too,
  // so the home folder's share beside Apps and System leaves them out.
  uint64_t systemInHomeBytes = 0;
  int64_t otherAccounts = 0;
  // The distribution's name from os-release ("Debian GNU/Linux"); empty
  // when it names none.
  std::string systemName;
  bool complete = true;  // false when a location walk was stopped or failed
  Date measuredAt;
  bool operator==(const SystemDataMeasurement&) const = default;
};

}  // namespace bm
