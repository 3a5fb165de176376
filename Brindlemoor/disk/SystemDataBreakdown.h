#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "disk/StorageReport.h"
#include "disk/SystemDataMeasurement.h"
#include "disk/SystemDataPart.h"

namespace bm {

// The System Data share of the data volume, split into named parts.
struct SystemDataBreakdown {
  enum class Completeness { complete, homeIncomplete, homeNotMeasured, limitedBuild };

  std::optional<uint64_t> totalBytes;  // absent when it cannot be worked out
  std::vector<SystemDataPart> parts;   // in display order
  uint64_t namedBytes = 0;             // the bytes of the total that the parts name
  std::optional<uint64_t> unexplainedBytes;
  uint64_t homeOvercountBytes = 0;
  // Of the parts, what lies inside the home folder (a swap file Linux uses
  // there): System Data's, so the home folder's share leaves it out.
  uint64_t systemInHomeBytes = 0;
  // Blocks the file system keeps back from the user: outside the total, as
  // they hold no files and are not free to the user either.
  uint64_t reservedBytes = 0;
  ReserveKind reserveKind = ReserveKind::unnamed;  // what they are kept for
  Completeness completeness = Completeness::complete;
  // Why the grade is homeIncomplete: the home scan stopped at its time
  // limit; false when the home scan finished and a System Data folder was
  // not measured in full.
  bool homeScanStopped = false;

  bool operator==(const SystemDataBreakdown&) const = default;

  // The parts with a size above 0 that count toward the named total, whole
  // and in their order. The stacked bar is drawn only when there are any.
  std::vector<SystemDataPart> namedParts() const;

  // namedBytes / totalBytes, at most 1; nothing without a total or with a
  // total of 0.
  std::optional<double> namedFraction() const;
};

// What a breakdown is built from.
struct SystemDataInput {
  StorageReport report;
  // The home scan's figure, absent when the home folder was not measured;
  // what the measurement counts of it (a swap file) is System Data's.
  std::optional<uint64_t> homeBytes;
  bool homeComplete = true;  // the home measurement finished within its limit
  // The apps' files outside the home folder, where the measurement has no
  // figure of its own (the measurement's wins).
  std::optional<uint64_t> applicationsBytes;
  std::optional<SystemDataMeasurement> measurement;
  bool operator==(const SystemDataInput&) const = default;
};

namespace SystemData {
// A part measured in bytes (every kind but other accounts and unexplained).
SystemDataPart sizedPart(SystemDataPart::Kind kind, uint64_t bytes);
SystemDataPart otherAccountsPart(int64_t count);
// The snapshots snapper listed: sized where quota groups tell their space
// (a part like the measured ones), else counted only.
SystemDataPart snapshotsPart(int64_t count, std::optional<uint64_t> heldBytes);
// Timeshift's snapshots: only root can measure them.
SystemDataPart rootOnlySnapshotsPart();
// `homeScanStopped` gives homeIncomplete its reason (the breakdown's field
// of that name).
SystemDataPart unexplainedPart(uint64_t bytes, SystemDataBreakdown::Completeness completeness,
                               bool homeScanStopped = true);

// Names what it can of the System Data figure; pure.
SystemDataBreakdown makeBreakdown(const SystemDataInput& input);
}  // namespace SystemData

}  // namespace bm
