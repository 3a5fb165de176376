#include "disk/StorageReport.h"

#include <array>
#include <utility>

#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"
#include "platform/SystemNames.h"

namespace bm {
namespace {

constexpr std::array<std::pair<BucketAvailability, const char*>, 6> bucketNames{{
    {BucketAvailability::measured, "measured"},
    {BucketAvailability::unavailableSandbox, "unavailableSandbox"},
    {BucketAvailability::needsHomeAccess, "needsHomeAccess"},
    {BucketAvailability::notApplicable, "notApplicable"},
    {BucketAvailability::inconsistentRead, "inconsistentRead"},
    {BucketAvailability::measuring, "measuring"},
}};

constexpr std::array<std::pair<SnapshotAvailability, const char*>, 3> snapshotNames{{
    {SnapshotAvailability::measured, "measured"},
    {SnapshotAvailability::unavailableSandbox, "unavailableSandbox"},
    {SnapshotAvailability::noSnapshots, "noSnapshots"},
}};

template <typename Enum, size_t N>
std::string nameOf(const std::array<std::pair<Enum, const char*>, N>& names, Enum value) {
  for (const auto& [candidate, name] : names)
    if (candidate == value) return name;
  return {};
}

template <typename Enum, size_t N>
std::optional<Enum> parseName(const std::array<std::pair<Enum, const char*>, N>& names, const std::string& text) {
  for (const auto& [candidate, name] : names)
    if (text == name) return candidate;
  return std::nullopt;
}

// Decodes the UTF-8 sequence at `at`; invalid bytes read as themselves.
char32_t decodeAt(std::string_view text, size_t at, size_t& length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t count = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (count <= 1 || at + count > text.size()) {
    length = 1;
    return lead;
  }
  char32_t value = lead & (0x7F >> count);
  for (size_t i = 1; i < count; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      length = 1;
      return lead;
    }
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  length = count;
  return value;
}

bool isLineBreak(char32_t c) {
  return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The tab and the Unicode space separators.
bool isHorizontalSpace(char32_t c) {
  return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trimmedLine(std::string_view line) {
  size_t begin = 0, length = 0;
  while (begin < line.size() && isHorizontalSpace(decodeAt(line, begin, length))) begin += length;
  size_t end = begin;
  for (size_t at = begin; at < line.size(); at += length)
    if (!isHorizontalSpace(decodeAt(line, at, length))) end = at + length;
  return line.substr(begin, end - begin);
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// yyyy-MM-dd-HHmmss; the month and day positions are not tested.
bool hasStampShape(std::string_view part) {
  if (part.size() != 17 || part[4] != '-' || part[7] != '-' || part[10] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 11, 12, 13, 14, 15, 16})
    if (!isDigit(part[i])) return false;
  return true;
}

}  // namespace

std::optional<std::string> snapshotCreatedIso(std::string_view line) {
  size_t start = 0;
  while (start <= line.size()) {
    size_t dot = line.find('.', start);
    std::string_view part = line.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (hasStampShape(part)) {
      std::string iso(part.substr(0, 10));
      iso.append(" ").append(part.substr(11, 2)).append(":").append(part.substr(13, 2)).append(":");
      iso.append(part.substr(15, 2));
      return iso;
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return std::nullopt;
}

std::vector<SnapshotInfo> parseSnapshotInfos(std::string_view listing) {
  std::vector<SnapshotInfo> snapshots;
  const auto take = [&](std::string_view piece) {
    std::string_view line = trimmedLine(piece);
    if (line.empty()) return;
    if (std::optional<std::string> iso = snapshotCreatedIso(line))
      snapshots.push_back({std::string(line), std::move(*iso)});
  };
  size_t lineStart = 0, length = 0;
  for (size_t at = 0; at < listing.size(); at += length) {
    char32_t c = decodeAt(listing, at, length);
    if (!isLineBreak(c)) continue;
    take(listing.substr(lineStart, at - lineStart));
    // CR LF is one break.
    if (c == U'\r' && at + 1 < listing.size() && listing[at + 1] == '\n') ++length;
    lineStart = at + length;
  }
  take(listing.substr(lineStart));
  return snapshots;
}

std::string snapshotBucketExplanation(const std::vector<SnapshotInfo>& snapshots, SnapshotAvailability availability) {
  switch (availability) {
    case SnapshotAvailability::measured:
      return "You have " + std::to_string(snapshots.size()) + " local Time Machine snapshot(s). " +
             systemNames::operatingSystem +
             " keeps these as a safety net and thins them automatically; their space is counted as purgeable.";
    case SnapshotAvailability::unavailableSandbox:
      return std::string("Local Time Machine snapshots don't exist on ") + systemNames::operatingSystem +
             ", so there are none to list or explain.";
    case SnapshotAvailability::noSnapshots:
      break;
  }
  return "No local Time Machine snapshots.";
}

StorageReport buildStorageReport(const StorageProbeInput& input, const std::function<uint64_t()>& measureDeveloper) {
  StorageReport report;
  report.totalCapacity = input.totalCapacity;
  report.rawFree = input.rawFree;
  report.importantAvailable = input.importantUsage;
  report.reservedBytes = input.reservedBytes;

  if (input.snapshotsStdout) {
    report.snapshots = parseSnapshotInfos(*input.snapshotsStdout);
    report.snapshotAvailability =
        report.snapshots.empty() ? SnapshotAvailability::noSnapshots : SnapshotAvailability::measured;
  } else {
    report.snapshotAvailability = SnapshotAvailability::unavailableSandbox;
  }

  uint64_t developerBytes = 0;
  BucketAvailability developer = BucketAvailability::needsHomeAccess;
  if (input.homeAccessAvailable) {
    developer = measureDeveloper ? BucketAvailability::measured : BucketAvailability::measuring;
    if (measureDeveloper) developerBytes = measureDeveloper();
  }

  const bool consistent = input.importantUsage >= input.rawFree;
  report.purgeable = consistent ? input.importantUsage - input.rawFree : 0;

  report.buckets = {
      {"purgeable", "Purgeable space", report.purgeable,
       consistent ? BucketAvailability::measured : BucketAvailability::inconsistentRead,
       std::string("Space the system would free on its own when it needs room. ") + systemNames::operatingSystem +
           " keeps none, so deleting files frees space at once."},
      {"snapshots", "Time Machine local snapshots", 0,
       report.snapshotAvailability == SnapshotAvailability::unavailableSandbox ? BucketAvailability::unavailableSandbox
                                                                               : BucketAvailability::measured,
       snapshotBucketExplanation(report.snapshots, report.snapshotAvailability)},
      {"developer", "Developer support & caches", developerBytes, developer,
       "Xcode device support, simulators, and build caches under ~/Library/Developer."},
  };
  return report;
}

uint64_t measureDeveloperFolder(const PathPolicy& paths) {
  std::vector<std::string> warnings;
  try {
    return CoreFileSystem::measureFolder(paths, paths.home() + "/Library/Developer", {}, warnings);
  } catch (const std::exception&) {
    return 0;
  }
}

std::string toString(BucketAvailability availability) {
  return nameOf(bucketNames, availability);
}
std::optional<BucketAvailability> parseBucketAvailability(const std::string& text) {
  return parseName(bucketNames, text);
}
std::string toString(SnapshotAvailability availability) {
  return nameOf(snapshotNames, availability);
}
std::optional<SnapshotAvailability> parseSnapshotAvailability(const std::string& text) {
  return parseName(snapshotNames, text);
}

}  // namespace bm
