#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/FileIdentity.h"
#include "apps/InstalledBundleCatalog.h"

namespace bm {

// Why an installer in Downloads is not offered, or not moved. The raw value
// is the case name.
enum class InstallerRefusal {
  notARegularFile,
  symbolicLink,
  multiplyLinked,
  dataless,
  locked,
  empty,
  unreadable,
  weakName,
  noMatchingApp,
  ambiguousMatch,
  weakMatch,
  appIdentifierUnreadable,
  appNotNewerThanInstaller,
  notInDownloads,
  stalePlan,
  identityChanged,
  matchChanged,
};

const char* toString(InstallerRefusal reason);
// Exactly one of the 17 case names; nothing for any other text.
std::optional<InstallerRefusal> parseInstallerRefusal(std::string_view text);

// The installed app an installer belongs to.
struct InstallerMatchedApp {
  std::string name;  // the name it is installed under (package, app id, file)
  std::optional<std::string> displayName;
  std::string appId;
  std::string path;
  FileTimestamp installedAt;
  InstallDateSource installedAtSource = InstallDateSource::creation;
  bool operator==(const InstallerMatchedApp&) const = default;
};

// One installer offered for the Trash.
struct InstallerPlanItem {
  std::string path;  // the download folder + "/" + fileName
  std::string fileName;
  uint64_t physicalBytes = 0;
  LaneFileIdentity identity;
  FileTimestamp modifiedAt;
  InstallerMatchedApp matchedApp;
  std::string planNonce;
  bool operator==(const InstallerPlanItem&) const = default;
};

struct InstallerRefusedEntry {
  std::string path;
  std::string fileName;
  InstallerRefusal reason = InstallerRefusal::unreadable;
  std::optional<std::string> appName;  // the matched app's name, for the two reasons about it
  bool operator==(const InstallerRefusedEntry&) const = default;
};

// One planning run: items and refusals in ascending order of file name.
struct InstallerPlan {
  std::vector<InstallerPlanItem> items;
  std::vector<InstallerRefusedEntry> refused;
  uint64_t totalBytes = 0;  // saturating
  std::string planNonce;
  std::vector<std::string> warnings;  // the catalogue's notes and warnings, then the lane's own
  bool operator==(const InstallerPlan&) const = default;
};

}  // namespace bm
