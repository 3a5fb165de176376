#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace bm {

using BundleInfoValue = std::variant<std::string, int64_t, double, bool>;
using BundleInfoDictionary = std::map<std::string, BundleInfoValue>;

// The version facts of the application (its information dictionary); the
// About panel reads the main bundle's.
struct Bundle {
  std::optional<BundleInfoDictionary> info;

  // "CFBundleShortVersionString" when it holds a string, else "1.0".
  std::string appVersion() const;
  // "CFBundleVersion" when it holds a string, else "1".
  std::string buildNumber() const;

  static const Bundle& main();
};

}  // namespace bm
