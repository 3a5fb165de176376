/*
 * Converts refusal reasons to their case names and back through one table indexed by the enum's
 * value.
 */
#include "apps/InstallerRecords.h"

#include <array>

namespace bm {
namespace {

// The order must follow the enum, from notARegularFile at 0 to matchChanged at 16; a case inserted
// in just one of them gives wrong names.
constexpr std::array<const char*, 17> kNames = {
    "notARegularFile",
    "symbolicLink",
    "multiplyLinked",
    "dataless",
    "locked",
    "empty",
    "unreadable",
    "weakName",
    "noMatchingApp",
    "ambiguousMatch",
    "weakMatch",
    "appIdentifierUnreadable",
    "appNotNewerThanInstaller",
    "notInDownloads",
    "stalePlan",
    "identityChanged",
    "matchChanged",
};

}  // namespace

const char* toString(InstallerRefusal reason) {
  return kNames[static_cast<size_t>(reason)];
}

std::optional<InstallerRefusal> parseInstallerRefusal(std::string_view text) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (text == kNames[i]) return static_cast<InstallerRefusal>(i);
  return std::nullopt;
}

}  // namespace bm
