/*
 * Reads version texts out of an optional dictionary of mixed-type values, with a fixed fallback
 * for each.
 */
#include "kit/BundleInfo.h"

#ifndef BM_APP_VERSION
#define BM_APP_VERSION "1.0"
#endif

namespace bm {

namespace {

// A missing dictionary, a missing key and a value of another type all end in the fallback; an
// empty string is returned as it is.
std::string stringOr(const std::optional<BundleInfoDictionary>& info, const char* key, const char* fallback) {
  if (!info) return fallback;
  const auto found = info->find(key);
  if (found == info->end()) return fallback;
  if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
  return fallback;
}

}  // namespace

std::string Bundle::appVersion() const {
  return stringOr(info, "CFBundleShortVersionString", "1.0");
}

std::string Bundle::buildNumber() const {
  return stringOr(info, "CFBundleVersion", "1");
}

const Bundle& Bundle::main() {
  // Carries no CFBundleVersion, so buildNumber() on it gives "1".
  static const Bundle bundle{BundleInfoDictionary{{"CFBundleShortVersionString", std::string(BM_APP_VERSION)}}};
  return bundle;
}

}  // namespace bm
