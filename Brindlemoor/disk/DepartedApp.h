#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Date.h"

namespace bm {

// An app that left the application folders, and what it left behind, as the
// companion records it; the Activity feed and the Sweep page read it.
struct DepartedApp {
  enum class State { pending, found, nothingLeft, dismissed };

  std::string appId;  // letter case as recorded
  std::string name;
  std::string path;
  Date departedAt;
  std::optional<bool> wentToTrash;  // nothing when the Trash could not be read
  State state = State::pending;
  uint64_t bytes = 0;  // of the leftovers found
  int64_t places = 0;  // leftover locations found
  Date nextCheck;
  bool notified = false;

  // The lower-cased app ID: two records for one app share it.
  std::string id() const;
  bool operator==(const DepartedApp&) const = default;
};

// ASCII lower case, as app IDs are compared.
std::string lowercasedIdentifier(const std::string& identifier);

}  // namespace bm
