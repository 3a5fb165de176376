#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Date.h"

namespace bm {

// An app that left the application folders, as the companion records it.
struct DepartedApp {
  enum class State { pending, found, nothingLeft, dismissed };

  std::string bundleIdentifier;
  std::string name;
  Date departedAt;
  std::optional<bool> wentToTrash;  // true: the user moved it to the Trash
  State state = State::pending;
  uint64_t bytes = 0;  // of the leftovers found
  int64_t places = 0;  // leftover locations found

  bool operator==(const DepartedApp&) const = default;
};

}  // namespace bm
