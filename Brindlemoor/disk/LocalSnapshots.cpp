/*
 * Lists snapper's snapshots of the root file system and deletes chosen ones through a
 * SnapshotCommandRunner, turning its exit status and text into records. A listing asks for JSON
 * first and reads the table only when snapper rejects the option; both parsers give the same kind
 * of records, newest first. Deletion runs one number at a time and then lists again, and that
 * second listing, not the exit status, decides what counts as deleted. Failed runs on either path
 * go through the same classification, which judges how a run ended before it reads the text.
 */
#include "disk/LocalSnapshots.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/Cancellation.h"

namespace bm {
namespace {

bool isSpaceOrNewline(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && isSpaceOrNewline(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpaceOrNewline(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Why a run failed: how the runner ended it, else what snapper said in its
// own words, else its exit status.
SnapperFailure failureFrom(const SnapshotCommandResult& result) {
  using Kind = SnapperFailure::Kind;
  // The runner's flags come before the text, because a run ended early may leave partial output
  // that would read as snapper's reason.
  if (result.stopped) return {Kind::stopped, {}, result.status};
  // Here `status` carries the limit in seconds, not an exit status.
  if (result.timedOut) return {Kind::timedOut, {}, result.timeLimitSeconds};
  if (result.outputCut) return {Kind::outputCut, {}, result.status};
  std::string message = trimmed(!result.standardError.empty() ? result.standardError : result.standardOutput);
  if (message.empty()) return {SnapperFailure::Kind::exitStatus, {}, result.status};
  return SnapperFailure::saying(std::move(message));
}

std::vector<std::string> configArguments(std::initializer_list<std::string> rest) {
  std::vector<std::string> arguments = {"-c", std::string(LocalSnapshots::kConfig)};
  arguments.insert(arguments.end(), rest);
  return arguments;
}

// Compares decimal text without converting it: the longer number is larger, so "10" comes before
// "9", and equal lengths compare digit by digit. This holds only for numbers without leading
// zeros.
void newestFirst(std::vector<LocalSnapshot>& snapshots) {
  std::stable_sort(snapshots.begin(), snapshots.end(), [](const LocalSnapshot& a, const LocalSnapshot& b) {
    if (a.number.size() != b.number.size()) return a.number.size() > b.number.size();
    return a.number > b.number;
  });
}

// The cells of one table line, split at snapper's column rules.
std::vector<std::string> cellsOf(std::string_view line) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '|') {
      cells.push_back(trimmed(cell));
      cell.clear();
    } else if (line.compare(at, 3, "\u2502") == 0) {  // │
      cells.push_back(trimmed(cell));
      cell.clear();
      // The bar is three bytes in UTF-8; the loop's own step skips the third.
      at += 2;
    } else {
      cell += line[at];
    }
  }
  cells.push_back(trimmed(cell));
  return cells;
}

// A rule under the header: dashes, pluses and their box-drawing forms only.
bool isRule(std::string_view line) {
  bool any = false;
  for (size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '-' || c == '+' || c == '=' || isSpaceOrNewline(c)) {
      any = any || c != ' ';
      continue;
    }
    if (line.compare(at, 3, "\u2500") == 0 || line.compare(at, 3, "\u253c") == 0 ||
        line.compare(at, 3, "\u2534") == 0 || line.compare(at, 3, "\u252c") == 0) {
      any = true;
      at += 2;
      continue;
    }
    return false;
  }
  return any;
}

// mktime normalises impossible fields instead of refusing them, 30 February becoming a day in
// March, so comparing with the fields asked for turns such dates, and clock times skipped by a
// daylight-saving change, into no value. With tm_isdst at -1 the library works out whether
// daylight saving applies.
std::optional<Date> localDate(std::tm fields) {
  fields.tm_isdst = -1;
  const std::tm asked = fields;
  const time_t seconds = std::mktime(&fields);
  if (seconds == static_cast<time_t>(-1) || fields.tm_year != asked.tm_year || fields.tm_mon != asked.tm_mon ||
      fields.tm_mday != asked.tm_mday || fields.tm_hour != asked.tm_hour || fields.tm_min != asked.tm_min ||
      fields.tm_sec != asked.tm_sec)
    return std::nullopt;
  return Date::fromSeconds(static_cast<double>(seconds));
}

}  // namespace

// The pointer leads into `failed` and holds only until that vector changes; null means no failure
// is recorded.
const SnapperFailure* SnapshotDeletionOutcome::failureOf(const std::string& number) const {
  for (const auto& [failedNumber, failure] : failed)
    if (failedNumber == number) return &failure;
  return nullptr;
}

namespace LocalSnapshots {

// Digits only, so signs, spaces and ranges such as "3-5", which snapper's delete would take as
// several snapshots, are turned down. deleteSnapshots relies on this before it passes a number on.
bool isNumber(std::string_view text) {
  if (text.empty() || text.size() > 10) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isPermissionRefusal(std::string_view message) {
  const std::string words = lowered(std::string(message));
  return words.find("no permission") != std::string::npos || words.find("permission denied") != std::string::npos ||
         words.find("not authorized") != std::string::npos;
}

// Only snapper's own words count: a notRun failure may also say "permission denied", but about
// starting the tool.
bool isPermissionRefusal(const SnapperFailure& failure) {
  return failure.kind == SnapperFailure::Kind::said && isPermissionRefusal(failure.text);
}

std::optional<Date> parseDate(std::string_view text) {
  const std::string value = trimmed(text);
  if (value.empty()) return std::nullopt;
  // ISO first (the JSON listing), then the C locale's "%c" (the table).
  for (const char* format : {"%Y-%m-%d %H:%M:%S", "%a %b %e %H:%M:%S %Y", "%a %d %b %Y %H:%M:%S"}) {
    std::tm fields{};
    const char* end = ::strptime(value.c_str(), format, &fields);
    // Text left over after the match rules the format out; the first full match settles the
    // answer, even when localDate finds no such time.
    if (end && trimmed(end).empty()) return localDate(fields);
  }
  return std::nullopt;
}

// Splits the leading digits and dots from the unit and scales by it: "1.5 KiB" gives 1.5 × 1024 =
// 1536. A bare number is bytes; a unit outside the table, such as "KB", gives no value.
std::optional<uint64_t> parseSize(std::string_view text) {
  const std::string value = trimmed(text);
  size_t digits = 0;
  while (digits < value.size() && ((value[digits] >= '0' && value[digits] <= '9') || value[digits] == '.')) ++digits;
  if (digits == 0) return std::nullopt;
  double number = 0;
  try {
    number = std::stod(value.substr(0, digits));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const std::string unit = trimmed(std::string_view(value).substr(digits));
  static const std::pair<const char*, double> units[] = {
      {"", 1}, {"B", 1}, {"KiB", 1024.0}, {"MiB", 1048576.0}, {"GiB", 1073741824.0}, {"TiB", 1099511627776.0}};
  for (const auto& [name, factor] : units)
    if (unit == name) return static_cast<uint64_t>(number * factor + 0.5);
  return std::nullopt;
}

std::optional<std::vector<LocalSnapshot>> parseJsonList(std::string_view output) {
  // With exceptions turned off, malformed text comes back as a discarded value, which is no
  // object.
  const nlohmann::json document = nlohmann::json::parse(output, nullptr, false);
  if (!document.is_object()) return std::nullopt;
  const nlohmann::json* entries = nullptr;
  // The array under the configuration's name wins, else the first array in the object. An empty
  // array is a valid listing with no snapshots, unlike no array at all.
  if (auto root = document.find(std::string(kConfig)); root != document.end() && root->is_array()) entries = &*root;
  for (auto it = document.begin(); !entries && it != document.end(); ++it)
    if (it->is_array()) entries = &*it;
  if (!entries) return std::nullopt;
  std::vector<LocalSnapshot> snapshots;
  for (const nlohmann::json& entry : *entries) {
    if (!entry.is_object()) continue;
    auto number = entry.find("number");
    // An entry without a usable number couldn't be named for deletion, so it is skipped and the
    // rest of the listing kept.
    if (number == entry.end() || !number->is_number_unsigned() || number->get<uint64_t>() == 0) continue;
    LocalSnapshot snapshot;
    snapshot.number = std::to_string(number->get<uint64_t>());
    auto text = [&](const char* key) {
      auto found = entry.find(key);
      return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    snapshot.description = text("description");
    snapshot.cleanup = text("cleanup");
    snapshot.date = parseDate(text("date"));
    if (auto used = entry.find("used-space"); used != entry.end() && used->is_number_unsigned())
      snapshot.bytes = used->get<uint64_t>();
    snapshots.push_back(std::move(snapshot));
  }
  newestFirst(snapshots);
  return snapshots;
}

// Drops blank lines, then expects a header, a rule and the rows. Columns are found by header name,
// so their order doesn't matter and those other than "#" may be missing. A header and rule without
// rows give an empty listing.
std::optional<std::vector<LocalSnapshot>> parseTableList(std::string_view output) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at <= output.size();) {
    const size_t end = std::min(output.find('\n', at), output.size());
    std::string_view line = output.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!trimmed(line).empty()) lines.push_back(line);
    at = end + 1;
  }
  if (lines.size() < 2 || !isRule(lines[1])) return std::nullopt;
  const std::vector<std::string> header = cellsOf(lines[0]);
  auto column = [&](const char* name) -> std::optional<size_t> {
    for (size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return i;
    return std::nullopt;
  };
  const std::optional<size_t> number = column("#");
  if (!number) return std::nullopt;
  const std::optional<size_t> date = column("Date"), used = column("Used Space"), cleanup = column("Cleanup"),
                              description = column("Description");
  std::vector<LocalSnapshot> snapshots;
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::vector<std::string> cells = cellsOf(lines[i]);
    auto cell = [&](std::optional<size_t> index) { return index && *index < cells.size() ? cells[*index] : ""; };
    std::string text = cell(number);
    // snapper marks the default and the mounted snapshot after the number.
    while (!text.empty() && (text.back() == '*' || text.back() == '+' || text.back() == '-')) text.pop_back();
    if (!isNumber(text) || text == "0") continue;
    LocalSnapshot snapshot;
    snapshot.number = text;
    snapshot.description = cell(description);
    snapshot.cleanup = cell(cleanup);
    snapshot.date = parseDate(cell(date));
    snapshot.bytes = parseSize(cell(used));
    snapshots.push_back(std::move(snapshot));
  }
  newestFirst(snapshots);
  return snapshots;
}

// Both runs go through `answer`, which gives no value only when a successful run's output doesn't
// parse; that becomes unreadableListing. An exception from a run becomes a notRun failure.
LocalSnapshotListing list(SnapshotCommandRunner& runner, const std::stop_token& stop) {
  if (!runner.isAvailable()) return LocalSnapshotListing::unavailable();
  auto answer = [](const SnapshotCommandResult& result, auto parse) -> std::optional<LocalSnapshotListing> {
    if (result.status != 0) {
      SnapperFailure failure = failureFrom(result);
      // No configuration of the root file system: nothing here to show.
      const std::string words = lowered(failure.text);
      if (words.find("unknown config") != std::string::npos ||
          (words.find("config") != std::string::npos &&
           (words.find("does not exist") != std::string::npos || words.find("not found") != std::string::npos)))
        return LocalSnapshotListing::unavailable();
      return LocalSnapshotListing::failed(std::move(failure));
    }
    std::optional<std::vector<LocalSnapshot>> snapshots = parse(result.standardOutput);
    if (!snapshots) return std::nullopt;
    return LocalSnapshotListing::listed(std::move(*snapshots));
  };
  try {
    const SnapshotCommandResult json = runner.run({"--jsonout", "-c", std::string(kConfig), "list"}, stop);
    // A complaint about an option is taken to mean that snapper doesn't know --jsonout; other
    // failures are answered from this run, without trying the table.
    const bool unknownOption =
        json.status != 0 && !json.stopped && lowered(failureFrom(json).text).find("option") != std::string::npos;
    if (!unknownOption) {
      if (std::optional<LocalSnapshotListing> listing = answer(json, parseJsonList)) return *listing;
      return LocalSnapshotListing::failed(SnapperFailure::of(SnapperFailure::Kind::unreadableListing));
    }
    // A snapper without JSON output: its table.
    const SnapshotCommandResult table = runner.run(configArguments({"list"}), stop);
    if (std::optional<LocalSnapshotListing> listing = answer(table, parseTableList)) return *listing;
    return LocalSnapshotListing::failed(SnapperFailure::of(SnapperFailure::Kind::unreadableListing));
  } catch (const std::exception& error) {
    return LocalSnapshotListing::failed({SnapperFailure::Kind::notRun, error.what(), 0});
  }
}

// Works in two passes: the first runs the deletions and sorts the numbers by how each run ended;
// the second lists again and settles `ran` and `cut` by what is still there. A refused or failed
// snapshot doesn't end the loop.
SnapshotDeletionOutcome deleteSnapshots(const std::vector<LocalSnapshot>& snapshots,
                                        const SnapshotDeletionConsent& consent, SnapshotCommandRunner& runner,
                                        const std::function<void(const SnapshotDeletionStep&)>& onStep,
                                        const std::stop_token& stop) {
  SnapshotDeletionOutcome outcome;
  std::vector<std::string> tried;  // run order, thrown runs included
  std::vector<std::string> ran;
  std::vector<std::string> cut;  // runs the stop ended; already among `stopped`
  auto report = [&](SnapshotDeletionStep step) {
    if (onStep) onStep(step);
  };
  auto setFailure = [&](const std::string& number, SnapperFailure failure) {
    for (auto& entry : outcome.failed)
      if (entry.first == number) {
        entry.second = std::move(failure);
        return;
      }
    outcome.failed.emplace_back(number, std::move(failure));
  };

  for (const LocalSnapshot& snapshot : snapshots) {
    const std::string& number = snapshot.number;
    // Read before consent, so after a Stop even snapshots without consent land in `stopped`, not
    // `refused`.
    if (stop.stop_requested()) {
      outcome.stopped.push_back(number);
      continue;
    }
    // Each number needs its own consent as well as the general acknowledgement; 0, the running
    // system, is refused even if consented.
    const bool allowed = consent.acknowledgedIrreversible && !consent.numbers.empty() &&
                         consent.numbers.count(number) && isNumber(number) && number != "0";
    if (!allowed) {
      outcome.refused.push_back(number);
      continue;
    }
    tried.push_back(number);
    report({SnapshotDeletionStep::Kind::starting, number, false});
    SnapshotCommandResult result;
    try {
      // Stop waits for the deletion under way: a snapshot half deleted is
      // neither kept nor gone. Only the runner's time limit ends a hung one.
      result = runner.run(configArguments({"delete", number}), std::stop_token{});
    } catch (const std::exception& error) {
      setFailure(number, {SnapperFailure::Kind::notRun, error.what(), 0});
      report({SnapshotDeletionStep::Kind::finished, number, false});
      continue;
    }
    if (result.stopped) {
      cut.push_back(number);
      outcome.stopped.push_back(number);
      report({SnapshotDeletionStep::Kind::finished, number, false});
      continue;
    }
    // Failed runs belong here too: if the listing shows the snapshot gone, it still counts as
    // deleted.
    ran.push_back(number);
    if (result.status != 0) setFailure(number, failureFrom(result));
    report({SnapshotDeletionStep::Kind::finished, number, result.status == 0});
  }
  // Whoever names "the first failure" names the first snapshot that was tried.
  auto inRunOrder = [&] {
    std::stable_sort(outcome.failed.begin(), outcome.failed.end(), [&](const auto& a, const auto& b) {
      return std::find(tried.begin(), tried.end(), a.first) < std::find(tried.begin(), tried.end(), b.first);
    });
    return outcome;
  };
  if (ran.empty() && cut.empty()) return inRunOrder();

  // After a Stop the confirming listing still runs, as what a cut run did
  // is known only from it, but briefly: the user asked for the end.
  std::optional<DeadlineStop> brief;
  // `brief` is declared outside this branch so that it lives through the listing that uses its
  // token.
  if (stop.stop_requested()) brief.emplace(std::stop_token{}, std::chrono::steady_clock::now() + kListingAfterStop);
  // One deadline covers the JSON run and a table run after it together.
  const LocalSnapshotListing after = list(runner, brief ? brief->token() : std::stop_token{});
  if (after.kind != LocalSnapshotListing::Kind::listed) {
    // Without a listing nothing counts as deleted; a reason already recorded says more than
    // unconfirmed and is kept, and cut runs stay in `stopped`.
    for (const std::string& number : ran)
      if (!outcome.failureOf(number)) setFailure(number, SnapperFailure::of(SnapperFailure::Kind::unconfirmed));
    return inRunOrder();
  }
  std::unordered_set<std::string> listed;
  for (const LocalSnapshot& snapshot : after.snapshots) listed.insert(snapshot.number);
  for (const std::string& number : ran) {
    if (listed.count(number)) {
      if (!outcome.failureOf(number)) setFailure(number, SnapperFailure::of(SnapperFailure::Kind::stillListed));
    } else {
      outcome.deleted.push_back(number);
      // Gone despite a failed exit status, so the earlier failure is dropped and the number
      // doesn't stand in both lists.
      std::erase_if(outcome.failed, [&](const auto& entry) { return entry.first == number; });
    }
  }
  // A cut run may have done its work first; if the number is gone it moves from stopped to
  // deleted, else it stays stopped.
  for (const std::string& number : cut)
    if (!listed.count(number)) {
      std::erase(outcome.stopped, number);
      outcome.deleted.push_back(number);
    }
  // Filled only from a listing that succeeded, so an empty `remaining` on the earlier returns
  // doesn't mean that no snapshots are left.
  outcome.remaining = after.snapshots;
  return inRunOrder();
}

}  // namespace LocalSnapshots

}  // namespace bm
