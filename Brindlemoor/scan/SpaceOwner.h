#pragma once

#include <optional>
#include <string>

namespace bm {

// The app that owns part of the home folder.
struct SpaceOwner {
  std::string name;  // shown to the user
  std::optional<std::string> appId;

  // Names the owner for grouping and in graph keys: "app:" + the app
  // identifier lower-cased, else "name:" + the name lower-cased. Owners with
  // equal keys are the same owner.
  std::string key() const;

  bool operator==(const SpaceOwner&) const = default;
};

}  // namespace bm
