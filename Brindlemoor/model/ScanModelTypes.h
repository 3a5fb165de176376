#pragma once

#include <QMetaType>
#include <cstdint>
#include <optional>
#include <string>

#include "base/BMSection.h"
#include "base/Uuid.h"
#include "disk/StorageReport.h"
#include "model/HomeMeasurement.h"

namespace bm {

// Where the reclaim flow of the scan model stands.
enum class ScanStage { browsing, planning, confirming, working, result };

// Progress of a running plan (checking) or move (moving).
struct ScanWork {
  enum class Phase { checking, moving };
  Phase phase = Phase::checking;
  int64_t done = 0;
  int64_t total = 0;
  int64_t entries = 0;  // files read or checked so far
  int64_t moved = 0;
  uint64_t movedBytes = 0;
  uint64_t totalBytes = 0;
  bool stopping = false;  // a stop was asked for
  bool operator==(const ScanWork&) const = default;
};

// One of the biggest items a running scan has reported; identified by path.
struct StreamedItem {
  std::string path;
  uint64_t bytes = 0;
  bool operator==(const StreamedItem&) const = default;
};

}  // namespace bm

Q_DECLARE_METATYPE(bm::ScanStage)
Q_DECLARE_METATYPE(bm::ScanWork)
Q_DECLARE_METATYPE(std::optional<bm::StorageReport>)
Q_DECLARE_METATYPE(std::optional<bm::HomeMeasurement>)
Q_DECLARE_METATYPE(std::optional<bm::ScanWork>)
Q_DECLARE_METATYPE(std::optional<bm::Uuid>)
Q_DECLARE_METATYPE(std::optional<bm::BMSection>)
