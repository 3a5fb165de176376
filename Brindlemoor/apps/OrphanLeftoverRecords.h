#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/FileIdentity.h"
#include "apps/LeftoverModel.h"

namespace bm {

// Why a candidate leftover of a removed app is not offered, or not moved.
// The raw value is the case name.
enum class OrphanRefusal {
  platformIdentifier,
  installedApp,
  sameVendorInstalled,
  registeredApp,
  appIndexIncomplete,
  recentlyModified,
  noAppEvidence,
  protectedPath,
  symbolicLink,
  multiplyLinked,
  dataless,
  otherDevice,
  unsupportedType,
  tooLargeToVerify,
  unreadable,
  stalePlan,
  notFound,
  identityChanged,
  contentsChanged,
};

const char* toString(OrphanRefusal reason);
// Exactly one of the 19 case names; nothing for any other text.
std::optional<OrphanRefusal> parseOrphanRefusal(std::string_view text);

// What ties a leftover to its app: the app's identifier in the item's name,
// or the item's whole name being one the app was recorded under when
// Brindlemoor listed it (an AppImage, whose folders carry no identifier).
enum class OrphanMatch { identifier, recordedName };

// One leftover item of a removed app, offered for the Trash.
struct OrphanLeftoverEntry {
  std::string appId;  // as spelled in the item's name, or the recorded app's
  OrphanMatch match = OrphanMatch::identifier;
  std::string locationId;
  std::string locationLabel;
  LeftoverCategory category = LeftoverCategory::appData;
  std::string path;
  bool isDirectory = false;
  uint64_t physicalBytes = 0;  // saturating
  int64_t itemCount = 0;       // the item and everything visited below it
  FileTimestamp lastChanged;   // latest modification or status change, inside included
  bool mayHoldUserData = false;
  LaneFileIdentity identity;
  std::string contentFingerprint;  // 64 lower-case hex digits
  std::string planNonce;
  bool operator==(const OrphanLeftoverEntry&) const = default;
};

// Less than this left behind by a removed app is a small trace: the Apps
// list keeps it apart, and no count of the removed apps that left files
// behind (the Apps list's, the Sweep's, Today's) includes it.
inline constexpr uint64_t kSmallLeftBehindBytes = 1'048'576;
inline bool isSmallTrace(uint64_t leftBytes) {
  return leftBytes < kSmallLeftBehindBytes;
}

// The entries of one app.
struct OrphanLeftoverGroup {
  std::string appId;  // the first entry's
  std::vector<OrphanLeftoverEntry> entries;
  uint64_t totalBytes = 0;
  FileTimestamp lastChanged;
  bool mayHoldUserData = false;
  bool operator==(const OrphanLeftoverGroup&) const = default;
};

struct OrphanRefusedEntry {
  std::string path;
  std::string appId;
  std::string locationId;
  OrphanRefusal reason = OrphanRefusal::unreadable;
  bool operator==(const OrphanRefusedEntry&) const = default;
};

// One planning run: the groups largest first, the refusals in the order
// decided.
struct OrphanLeftoverPlan {
  std::vector<OrphanLeftoverGroup> groups;
  std::vector<OrphanRefusedEntry> refused;
  uint64_t totalBytes = 0;
  bool installedAppIndexComplete = true;
  std::vector<std::string> warnings;
  std::string planNonce;
  bool operator==(const OrphanLeftoverPlan&) const = default;
};

// Planned entries checked again right before a move.
struct OrphanValidation {
  std::vector<OrphanLeftoverEntry> approved;  // exactly as handed in
  std::vector<OrphanRefusedEntry> refused;
  bool operator==(const OrphanValidation&) const = default;
};

// Measuring one candidate: an entry, or a refusal with the latest change
// seen before it (absent only when the rule's folder or the item's status
// could not be read).
struct OrphanMeasurement {
  std::optional<OrphanLeftoverEntry> entry;
  OrphanRefusal refusal = OrphanRefusal::unreadable;
  std::optional<FileTimestamp> lastChanged;

  static OrphanMeasurement of(OrphanLeftoverEntry entry);
  static OrphanMeasurement refused(OrphanRefusal reason, std::optional<FileTimestamp> lastChanged);
  bool operator==(const OrphanMeasurement&) const = default;
};

}  // namespace bm
