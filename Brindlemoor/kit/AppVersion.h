#pragma once

#include <string>

namespace bm {

// The version facts the About panel shows, fixed when the app is built.
struct AppVersion {
  std::string version;  // "1.0"
  std::string build;    // "1"

  static const AppVersion& current();
};

}  // namespace bm
