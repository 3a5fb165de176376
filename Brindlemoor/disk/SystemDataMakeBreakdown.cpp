#include <algorithm>

#include "base/SaturatingAdd.h"
#include "disk/SystemDataBreakdown.h"
#include "disk/SystemDataLocations.h"

namespace bm::SystemData {
namespace {

using Kind = SystemDataPart::Kind;
using Completeness = SystemDataBreakdown::Completeness;

Completeness gradeOf(const SystemDataInput& input) {
  if (!input.measurement) return Completeness::limitedBuild;
  if (!input.homeBytes) return Completeness::homeNotMeasured;
  if (!input.homeComplete || !input.measurement->complete) return Completeness::homeIncomplete;
  return Completeness::complete;
}

}  // namespace

SystemDataPart sizedPart(Kind kind, uint64_t bytes) {
  SystemDataPart made;
  made.kind = kind;
  made.bytes = bytes;
  made.countsTowardNamed = true;
  return made;
}

SystemDataPart otherAccountsPart(int64_t count) {
  SystemDataPart made;
  made.kind = Kind::otherAccounts;
  made.count = count;
  made.note = SystemDataPart::Note::othersUnmeasurable;
  return made;
}

SystemDataPart snapshotsPart(int64_t count, std::optional<uint64_t> heldBytes) {
  SystemDataPart made;
  made.kind = Kind::snapshots;
  made.count = count;
  if (heldBytes && *heldBytes > 0) {
    made.bytes = heldBytes;
    made.countsTowardNamed = true;
  } else if (!heldBytes) {
    made.note = SystemDataPart::Note::snapshotSizesUnknown;
  }
  return made;
}

SystemDataPart rootOnlySnapshotsPart() {
  SystemDataPart made;
  made.kind = Kind::snapshots;
  made.note = SystemDataPart::Note::rootOnly;
  return made;
}

SystemDataPart unexplainedPart(uint64_t bytes, Completeness completeness, bool homeScanStopped) {
  SystemDataPart made = sizedPart(Kind::unexplained, bytes);
  using Note = SystemDataPart::Note;
  if (completeness == Completeness::limitedBuild)
    made.note = Note::limitedBuild;
  else if (completeness == Completeness::homeIncomplete)
    made.note = homeScanStopped ? Note::homeScanStopped : Note::systemFoldersUnfinished;
  return made;
}

SystemDataBreakdown makeBreakdown(const SystemDataInput& input) {
  const StorageReport& report = input.report;
  const std::optional<SystemDataMeasurement>& measurement = input.measurement;
  std::vector<SystemDataPart> named, trailing;
  if (measurement) {
    for (Kind kind : {Kind::operatingSystem, Kind::virtualMemory, Kind::startup, Kind::developerTools, Kind::updates,
                      Kind::systemCaches, Kind::sharedLibrary}) {
      auto found = measurement->locations.find(kind);
      if (found == measurement->locations.end() || found->second == 0) continue;
      named.push_back(sizedPart(kind, found->second));
      if (kind == Kind::operatingSystem) named.back().systemName = measurement->systemName;
    }
  }

  // The snapshots of the home folder's file system hold part of its used
  // space. Sized, they are named like a measured place; otherwise they lead
  // the parts that cannot be sized.
  const SnapshotFacts& snapshots = report.snapshots;
  if (snapshots.onHomeVolume && snapshots.availability == SnapshotAvailability::measured && snapshots.count > 0) {
    SystemDataPart part = snapshotsPart(snapshots.count, snapshots.heldBytes);
    (part.bytes ? named : trailing).push_back(std::move(part));
  } else if (snapshots.onHomeVolume && snapshots.availability == SnapshotAvailability::rootOnly) {
    trailing.push_back(rootOnlySnapshotsPart());
  }

  std::stable_sort(named.begin(), named.end(), [](const SystemDataPart& a, const SystemDataPart& b) {
    return a.bytes.value_or(0) > b.bytes.value_or(0);
  });

  if (measurement && measurement->otherAccounts > 0) trailing.push_back(otherAccountsPart(measurement->otherAccounts));

  uint64_t namedSum = 0;
  for (const SystemDataPart& part : named)
    if (part.countsTowardNamed) namedSum = saturatingAdd(namedSum, part.bytes.value_or(0));

  SystemDataBreakdown breakdown;
  breakdown.completeness = gradeOf(input);
  breakdown.homeScanStopped = breakdown.completeness == Completeness::homeIncomplete && !input.homeComplete;
  breakdown.reservedBytes = report.reservedBytes;
  breakdown.reserveKind = report.reserveKind;
  if (measurement) breakdown.systemInHomeBytes = measurement->systemInHomeBytes;
  const uint64_t capacity = report.usableCapacity();
  if (!input.homeBytes || capacity < report.available) {
    breakdown.parts = std::move(named);
    breakdown.parts.insert(breakdown.parts.end(), trailing.begin(), trailing.end());
    breakdown.namedBytes = namedSum;
    return breakdown;
  }

  const uint64_t used = capacity - report.available;
  // The apps the measurement found outside the home folder, which its
  // places leave out: the storage bar's Apps, so Home, Apps and System add
  // up to the used space and System reads the same on both.
  const uint64_t apps = measurement && measurement->applicationsBytes ? *measurement->applicationsBytes
                                                                      : input.applicationsBytes.value_or(0);
  // A swap file in the home folder is virtual memory here, not the home's.
  const uint64_t home = *input.homeBytes - std::min(*input.homeBytes, breakdown.systemInHomeBytes);
  const uint64_t homeAndApps = saturatingAdd(home, apps);
  const uint64_t remainder = homeAndApps > used ? 0 : used - homeAndApps;
  // Named parts beyond what is left outside the home folder and the apps
  // (figures read at other moments, files the file system compresses): the
  // named parts are the total.
  const uint64_t overcount = namedSum >= remainder ? namedSum - remainder : 0;
  const uint64_t total = overcount > 0 ? namedSum : remainder;

  breakdown.totalBytes = total;
  breakdown.unexplainedBytes = total > namedSum ? total - namedSum : 0;
  breakdown.homeOvercountBytes = overcount;
  breakdown.namedBytes = std::min(namedSum, total);
  breakdown.parts = std::move(named);
  breakdown.parts.insert(breakdown.parts.end(), trailing.begin(), trailing.end());
  breakdown.parts.push_back(
      unexplainedPart(*breakdown.unexplainedBytes, breakdown.completeness, breakdown.homeScanStopped));
  return breakdown;
}

}  // namespace bm::SystemData
