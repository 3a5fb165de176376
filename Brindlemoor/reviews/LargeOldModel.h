#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Date.h"

namespace bm {

enum class LargeOldKind { video, diskImage, archive, other };

inline constexpr LargeOldKind allLargeOldKinds[] = {LargeOldKind::video, LargeOldKind::diskImage, LargeOldKind::archive,
                                                    LargeOldKind::other};

const char* toString(LargeOldKind kind);
std::optional<LargeOldKind> parseLargeOldKind(std::string_view text);
// "Video", "Disk images", "Archives", "Other".
const char* largeOldKindTitle(LargeOldKind kind);
// From the name's extension alone, without touching the file system.
LargeOldKind classifyLargeOldKind(std::string_view path);

// How a file's last use is known.
struct LastUseEvidence {
  enum class Kind {
    opened,          // the desktop's recently used list or the last-used attribute
    notOpenedSince,  // no record of its opening, and its access time is no read (the mount keeps none)
    fileTimesOnly,   // only the file system's own times, access time included
  };
  Kind kind = Kind::fileTimesOnly;
  Date date;

  bool isFileTimesOnly() const { return kind == Kind::fileTimesOnly; }
  bool operator==(const LastUseEvidence&) const = default;
};

struct LargeOldItem {
  std::string path;
  uint64_t physicalBytes = 0;
  LargeOldKind kind = LargeOldKind::other;
  bool isPackage = false;
  LastUseEvidence evidence;
  uint64_t device = 0;
  uint64_t inode = 0;
  // A file (never a package) as the listing saw it: a move takes it only
  // while its change time and size are still these.
  std::optional<std::pair<int64_t, int64_t>> changed = std::nullopt;  // seconds, nanoseconds
  std::optional<uint64_t> size = std::nullopt;

  bool operator==(const LargeOldItem&) const = default;
};

struct LargeOldReport {
  std::vector<LargeOldItem> items;  // largest first
  uint64_t scannedCount = 0;
  bool truncated = false;
  int64_t datalessSkipped = 0;
  std::vector<std::string> warnings;
  uint64_t durationMs = 0;
  Date cutoff;

  uint64_t totalBytes() const;
  std::vector<LargeOldItem> itemsOfKind(LargeOldKind kind) const;
  uint64_t bytesOfKind(LargeOldKind kind) const;
  int64_t fileTimesOnlyCount() const;

  bool operator==(const LargeOldReport&) const = default;
};

struct LargeOldOptions {
  uint64_t minimumBytes = 52'428'800;  // 50 MiB
  double unusedFor = 31'536'000;       // 365 days
  double budget = 30;                  // seconds, for a walk of its own
  int64_t maximumItems = 500;
  Date now = Date::now();

  bool operator==(const LargeOldOptions&) const = default;
};

}  // namespace bm
