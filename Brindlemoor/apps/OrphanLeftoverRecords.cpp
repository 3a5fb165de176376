/*
 * Turns refusal reasons into text and back, and builds the two shapes of a measurement: one
 * holding an entry, the other a reason.
 */
#include "apps/OrphanLeftoverRecords.h"

#include <array>

namespace bm {
namespace {

// Indexed by the enumerator's value, so the names must keep the enum's order: recentlyModified has
// the value 5, and kNames[5] is its text.
constexpr std::array<const char*, 19> kNames = {
    "platformIdentifier", "installedApp",  "sameVendorInstalled", "registeredApp",    "appIndexIncomplete",
    "recentlyModified",   "noAppEvidence", "protectedPath",       "symbolicLink",     "multiplyLinked",
    "dataless",           "otherDevice",   "unsupportedType",     "tooLargeToVerify", "unreadable",
    "stalePlan",          "notFound",      "identityChanged",     "contentsChanged",
};

}  // namespace

const char* toString(OrphanRefusal reason) {
  return kNames[static_cast<size_t>(reason)];
}

std::optional<OrphanRefusal> parseOrphanRefusal(std::string_view text) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (text == kNames[i]) return static_cast<OrphanRefusal>(i);
  // The name earlier versions wrote.
  if (text == "appleIdentifier") return OrphanRefusal::platformIdentifier;
  return std::nullopt;
}

OrphanMeasurement OrphanMeasurement::of(OrphanLeftoverEntry entry) {
  OrphanMeasurement measurement;
  // Copied before the next line moves the entry away.
  measurement.lastChanged = entry.lastChanged;
  measurement.entry = std::move(entry);
  return measurement;
}

OrphanMeasurement OrphanMeasurement::refused(OrphanRefusal reason, std::optional<FileTimestamp> lastChanged) {
  // `entry` stays empty, and that is what marks a refusal: `refusal` holds a value even in a
  // successful measurement.
  OrphanMeasurement measurement;
  measurement.refusal = reason;
  measurement.lastChanged = lastChanged;
  return measurement;
}

}  // namespace bm
