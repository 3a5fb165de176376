#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/Date.h"

namespace bm {

// One local Time Machine snapshot, identified by its stamp everywhere.
struct LocalSnapshot {
  std::string name;               // as the tool printed it
  std::string stamp;              // YYYY-MM-DD-HHMMSS
  std::optional<Date> date;       // the stamp in local time; absent when no valid date
  std::optional<uint64_t> bytes;  // the tool reports no sizes

  bool operator==(const LocalSnapshot&) const = default;
};

struct SnapshotCommandResult {
  int32_t status = 0;
  std::string standardOutput;
  std::string standardError;
  bool operator==(const SnapshotCommandResult&) const = default;
};

// Runs the Time Machine utility with the given arguments and waits for it.
// Throws std::runtime_error (its text the message shown) when the tool
// cannot be run at all; a tool that runs and fails is a non-zero status.
class SnapshotCommandRunner {
 public:
  virtual ~SnapshotCommandRunner() = default;
  // Whether there is a tool to run; false makes listing answer "unavailable"
  // without starting anything.
  virtual bool isAvailable() const { return true; }
  virtual SnapshotCommandResult run(const std::vector<std::string>& arguments) = 0;
};

struct LocalSnapshotListing {
  enum class Kind { listed, failed, unavailable };
  Kind kind = Kind::listed;
  std::vector<LocalSnapshot> snapshots;  // newest first, when listed
  std::string message;                   // when failed

  static LocalSnapshotListing listed(std::vector<LocalSnapshot> snapshots) {
    return {Kind::listed, std::move(snapshots), {}};
  }
  static LocalSnapshotListing failed(std::string message) { return {Kind::failed, {}, std::move(message)}; }
  static LocalSnapshotListing unavailable() { return {Kind::unavailable, {}, {}}; }
  bool operator==(const LocalSnapshotListing&) const = default;
};

struct SnapshotDeletionConsent {
  std::unordered_set<std::string> stamps;
  bool acknowledgedIrreversible = false;
  bool operator==(const SnapshotDeletionConsent&) const = default;
};

struct SnapshotDeletionStep {
  enum class Kind { starting, finished };
  Kind kind = Kind::starting;
  std::string stamp;
  bool ok = false;  // finished: the tool exited with status 0
  bool operator==(const SnapshotDeletionStep&) const = default;
};

struct SnapshotDeletionOutcome {
  std::vector<std::string> deleted;  // run order
  // Stamp and message, in run order, for snapshots tried and not confirmed gone.
  std::vector<std::pair<std::string, std::string>> failed;
  std::vector<std::string> refused;  // input order
  std::vector<LocalSnapshot> remaining;
  std::vector<std::string> stopped;  // input order

  const std::string* failureOf(const std::string& stamp) const;
  bool operator==(const SnapshotDeletionOutcome&) const = default;
};

namespace LocalSnapshots {

inline constexpr std::string_view kNamePrefix = "com.apple.TimeMachine.";
inline constexpr std::string_view kNameSuffix = ".local";

LocalSnapshotListing list(SnapshotCommandRunner& runner);
std::vector<LocalSnapshot> parseList(std::string_view output);
std::optional<std::string> stampFromName(std::string_view name);
bool isStamp(std::string_view text);
std::optional<Date> dateFromStamp(std::string_view stamp);

// Deletes the consented snapshots one at a time, then lists again and
// counts as deleted only what is gone. Never throws. `stop` (the user's Stop)
// is read once per snapshot before anything is done for it, so a tool run
// that began always finishes.
SnapshotDeletionOutcome deleteSnapshots(const std::vector<LocalSnapshot>& snapshots,
                                        const SnapshotDeletionConsent& consent, SnapshotCommandRunner& runner,
                                        const std::function<void(const SnapshotDeletionStep&)>& onStep,
                                        const std::stop_token& stop);

}  // namespace LocalSnapshots

}  // namespace bm
