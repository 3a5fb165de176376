#pragma once

#include <chrono>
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

// One snapper snapshot of the root file system, identified by its number
// everywhere.
struct LocalSnapshot {
  std::string number;             // snapper's number, in decimal
  std::string description;        // as the user or the tool wrote it; may be empty
  std::string cleanup;            // snapper's cleanup rule ("number", "timeline"); may be empty
  std::optional<Date> date;       // absent when snapper gave none that reads
  std::optional<uint64_t> bytes;  // the space it alone holds, where quota groups tell it

  bool operator==(const LocalSnapshot&) const = default;
};

struct SnapshotCommandResult {
  int32_t status = 0;
  std::string standardOutput;
  std::string standardError;
  bool stopped = false;   // the caller's stop ended the run before the tool did
  bool timedOut = false;  // the runner's time limit ended it
  int32_t timeLimitSeconds = 0;
  bool outputCut = false;  // its output could not be read to its end
  bool operator==(const SnapshotCommandResult&) const = default;
};

// Runs snapper with the given arguments and waits for it, or until `stop`
// ends the run (a non-zero status, marked stopped).
// Throws std::runtime_error (its text why, as the system told it) when the
// tool cannot be run at all; a tool that runs and fails is a non-zero status.
class SnapshotCommandRunner {
 public:
  virtual ~SnapshotCommandRunner() = default;
  // Whether there is a tool to run; false makes listing answer "unavailable"
  // without starting anything.
  virtual bool isAvailable() const { return true; }
  virtual SnapshotCommandResult run(const std::vector<std::string>& arguments, const std::stop_token& stop = {}) = 0;
};

// Why a snapper run came to nothing, as a record the screens word: only
// `said` quotes snapper; the other kinds are what Brindlemoor saw.
struct SnapperFailure {
  enum class Kind {
    said,               // snapper's own words, in `text`
    exitStatus,         // it failed without a word: its exit `status`
    unreadableListing,  // it answered with no listing that reads
    notRun,             // it could not be run; `text` is why, as the system told it
    stopped,            // the caller's stop ended it before it finished
    timedOut,           // it did not finish within `status` seconds
    outputCut,          // its output could not be read to its end
    unconfirmed,        // deleted, but the list could not be read again to confirm it
    stillListed,        // deleted without a complaint, yet still listed
  };
  Kind kind = Kind::said;
  std::string text;
  int32_t status = 0;

  static SnapperFailure saying(std::string text) { return {Kind::said, std::move(text), 0}; }
  static SnapperFailure of(Kind kind) { return {kind, {}, 0}; }
  bool operator==(const SnapperFailure&) const = default;
};

struct LocalSnapshotListing {
  enum class Kind { listed, failed, unavailable };
  Kind kind = Kind::listed;
  std::vector<LocalSnapshot> snapshots;  // newest first, when listed
  SnapperFailure failure;                // when failed

  static LocalSnapshotListing listed(std::vector<LocalSnapshot> snapshots) {
    return {Kind::listed, std::move(snapshots), {}};
  }
  static LocalSnapshotListing failed(SnapperFailure failure) { return {Kind::failed, {}, std::move(failure)}; }
  static LocalSnapshotListing unavailable() { return {Kind::unavailable, {}, {}}; }
  bool operator==(const LocalSnapshotListing&) const = default;
};

struct SnapshotDeletionConsent {
  std::unordered_set<std::string> numbers;
  bool acknowledgedIrreversible = false;
  bool operator==(const SnapshotDeletionConsent&) const = default;
};

struct SnapshotDeletionStep {
  enum class Kind { starting, finished };
  Kind kind = Kind::starting;
  std::string number;
  bool ok = false;  // finished: the tool exited with status 0
  bool operator==(const SnapshotDeletionStep&) const = default;
};

struct SnapshotDeletionOutcome {
  std::vector<std::string> deleted;  // run order
  // Number and why, in run order, for snapshots tried and not confirmed gone.
  std::vector<std::pair<std::string, SnapperFailure>> failed;
  std::vector<std::string> refused;  // input order
  std::vector<LocalSnapshot> remaining;
  std::vector<std::string> stopped;  // input order

  const SnapperFailure* failureOf(const std::string& number) const;
  bool operator==(const SnapshotDeletionOutcome&) const = default;
};

namespace LocalSnapshots {

// The snapper configuration of the root file system.
inline constexpr std::string_view kConfig = "root";

// Lists through snapper's JSON output, else (a snapper without it) through
// its table. A config snapper does not know is no snapshots to show:
// unavailable, as when snapper is missing. `stop` ends a listing under way
// (a failed listing).
LocalSnapshotListing list(SnapshotCommandRunner& runner, const std::stop_token& stop = {});
// The snapshots of `--jsonout list`, newest first; nothing when the text is
// no such listing. Snapshot 0 (the running system) is left out.
std::optional<std::vector<LocalSnapshot>> parseJsonList(std::string_view output);
// The same from the table of `list` (either snapper's ASCII or box-drawing
// rules).
std::optional<std::vector<LocalSnapshot>> parseTableList(std::string_view output);
// "2024-05-01 10:15:00" (local time), or a table's "Wed 01 May 2024
// 10:15:00 AM" in the C locale's words.
std::optional<Date> parseDate(std::string_view text);
// "16.00 KiB", "3 MiB", "512 B".
std::optional<uint64_t> parseSize(std::string_view text);
bool isNumber(std::string_view text);
// Whether snapper's message is its refusal of this user ("No permissions."):
// its ALLOW_USERS and ALLOW_GROUPS leave the user out.
bool isPermissionRefusal(std::string_view message);
bool isPermissionRefusal(const SnapperFailure& failure);

// Deletes the consented snapshots one at a time, then lists again and
// counts as deleted only what is gone. Never throws. `stop` (the user's Stop)
// is read before each snapshot: the deletion under way finishes, the later
// ones are stopped. Only the runner's own time limit ends a deletion that
// hangs; a run the runner reports stopped counts as stopped unless the
// listing after it shows it gone. That listing still runs after a Stop,
// with a short limit of its own.
inline constexpr std::chrono::seconds kListingAfterStop{5};
SnapshotDeletionOutcome deleteSnapshots(const std::vector<LocalSnapshot>& snapshots,
                                        const SnapshotDeletionConsent& consent, SnapshotCommandRunner& runner,
                                        const std::function<void(const SnapshotDeletionStep&)>& onStep,
                                        const std::stop_token& stop);

}  // namespace LocalSnapshots

}  // namespace bm
