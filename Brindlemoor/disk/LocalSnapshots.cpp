#include "disk/LocalSnapshots.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

#include "disk/StorageReport.h"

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

std::string statusMessage(int32_t status) {
  return "tmutil exited with status " + std::to_string(status);
}

std::vector<std::string_view> dotParts(std::string_view name) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t dot = name.find('.', start);
    const size_t end = dot == std::string_view::npos ? name.size() : dot;
    if (end > start) parts.push_back(name.substr(start, end - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

int number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

const std::string* SnapshotDeletionOutcome::failureOf(const std::string& stamp) const {
  for (const auto& [failedStamp, message] : failed)
    if (failedStamp == stamp) return &message;
  return nullptr;
}

namespace LocalSnapshots {

bool isStamp(std::string_view text) {
  if (text.size() != 17) return false;
  for (size_t i = 0; i < 17; ++i) {
    const bool dash = i == 4 || i == 7 || i == 10;
    if (dash ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

std::optional<std::string> stampFromName(std::string_view name) {
  const std::vector<std::string_view> parts = dotParts(name);
  if (parts.size() == 1) return isStamp(parts[0]) ? std::optional<std::string>(std::string(parts[0])) : std::nullopt;
  if (!name.starts_with(kNamePrefix) || !name.ends_with(kNameSuffix)) return std::nullopt;
  for (std::string_view part : parts)
    if (isStamp(part)) return std::string(part);
  return std::nullopt;
}

std::optional<Date> dateFromStamp(std::string_view stamp) {
  if (!isStamp(stamp)) return std::nullopt;
  std::tm fields{};
  fields.tm_year = number(stamp.substr(0, 4)) - 1900;
  fields.tm_mon = number(stamp.substr(5, 2)) - 1;
  fields.tm_mday = number(stamp.substr(8, 2));
  fields.tm_hour = number(stamp.substr(11, 2));
  fields.tm_min = number(stamp.substr(13, 2));
  fields.tm_sec = number(stamp.substr(15, 2));
  fields.tm_isdst = -1;
  const std::tm asked = fields;
  const time_t seconds = std::mktime(&fields);
  // Not lenient: a field out of range is normalised by mktime, so it shows.
  if (seconds == static_cast<time_t>(-1) || fields.tm_year != asked.tm_year || fields.tm_mon != asked.tm_mon ||
      fields.tm_mday != asked.tm_mday || fields.tm_hour != asked.tm_hour || fields.tm_min != asked.tm_min ||
      fields.tm_sec != asked.tm_sec)
    return std::nullopt;
  return Date::fromSeconds(static_cast<double>(seconds));
}

std::vector<LocalSnapshot> parseList(std::string_view output) {
  std::vector<LocalSnapshot> snapshots;
  std::unordered_set<std::string> seen;
  for (const SnapshotInfo& line : parseSnapshotInfos(output)) {
    std::optional<std::string> stamp = stampFromName(line.name);
    if (!stamp || !seen.insert(*stamp).second) continue;
    LocalSnapshot snapshot;
    snapshot.name =
        line.name.starts_with(kNamePrefix) ? line.name : std::string(kNamePrefix) + *stamp + std::string(kNameSuffix);
    snapshot.date = dateFromStamp(*stamp);
    snapshot.stamp = std::move(*stamp);
    snapshots.push_back(std::move(snapshot));
  }
  std::sort(snapshots.begin(), snapshots.end(),
            [](const LocalSnapshot& a, const LocalSnapshot& b) { return a.stamp > b.stamp; });
  return snapshots;
}

LocalSnapshotListing list(SnapshotCommandRunner& runner) {
  if (!runner.isAvailable()) return LocalSnapshotListing::unavailable();
  SnapshotCommandResult result;
  try {
    result = runner.run({"listlocalsnapshots", "/"});
  } catch (const std::exception& error) {
    return LocalSnapshotListing::failed(error.what());
  }
  if (result.status == 0) return LocalSnapshotListing::listed(parseList(result.standardOutput));
  std::string message = trimmed(result.standardError);
  if (message.empty()) message = statusMessage(result.status);
  return LocalSnapshotListing::failed(std::move(message));
}

SnapshotDeletionOutcome deleteSnapshots(const std::vector<LocalSnapshot>& snapshots,
                                        const SnapshotDeletionConsent& consent, SnapshotCommandRunner& runner,
                                        const std::function<void(const SnapshotDeletionStep&)>& onStep,
                                        const std::stop_token& stop) {
  SnapshotDeletionOutcome outcome;
  std::vector<std::string> tried;  // run order, thrown runs included
  std::vector<std::string> ran;
  auto report = [&](SnapshotDeletionStep step) {
    if (onStep) onStep(step);
  };
  auto setFailure = [&](const std::string& stamp, std::string message) {
    for (auto& entry : outcome.failed)
      if (entry.first == stamp) {
        entry.second = std::move(message);
        return;
      }
    outcome.failed.emplace_back(stamp, std::move(message));
  };

  for (const LocalSnapshot& snapshot : snapshots) {
    if (stop.stop_requested()) {
      outcome.stopped.push_back(snapshot.stamp);
      continue;
    }
    const bool allowed = consent.acknowledgedIrreversible && !consent.stamps.empty() &&
                         consent.stamps.count(snapshot.stamp) &&
                         snapshot.name == std::string(kNamePrefix) + snapshot.stamp + std::string(kNameSuffix) &&
                         isStamp(snapshot.stamp);
    if (!allowed) {
      outcome.refused.push_back(snapshot.stamp);
      continue;
    }
    tried.push_back(snapshot.stamp);
    report({SnapshotDeletionStep::Kind::starting, snapshot.stamp, false});
    SnapshotCommandResult result;
    try {
      result = runner.run({"deletelocalsnapshots", snapshot.stamp});
    } catch (const std::exception& error) {
      setFailure(snapshot.stamp, error.what());
      report({SnapshotDeletionStep::Kind::finished, snapshot.stamp, false});
      continue;
    }
    ran.push_back(snapshot.stamp);
    if (result.status != 0) {
      std::string message = trimmed(!result.standardError.empty() ? result.standardError : result.standardOutput);
      if (message.empty()) message = statusMessage(result.status);
      setFailure(snapshot.stamp, std::move(message));
    }
    report({SnapshotDeletionStep::Kind::finished, snapshot.stamp, result.status == 0});
  }
  // Whoever names "the first failure" names the first snapshot that was tried.
  auto inRunOrder = [&] {
    std::stable_sort(outcome.failed.begin(), outcome.failed.end(), [&](const auto& a, const auto& b) {
      return std::find(tried.begin(), tried.end(), a.first) < std::find(tried.begin(), tried.end(), b.first);
    });
    return outcome;
  };
  if (ran.empty()) return inRunOrder();

  const LocalSnapshotListing after = list(runner);
  if (after.kind != LocalSnapshotListing::Kind::listed) {
    for (const std::string& stamp : ran)
      if (!outcome.failureOf(stamp)) setFailure(stamp, "Couldn't confirm: the snapshot list could not be read again");
    return inRunOrder();
  }
  std::unordered_set<std::string> listed;
  for (const LocalSnapshot& snapshot : after.snapshots) listed.insert(snapshot.stamp);
  for (const std::string& stamp : ran) {
    if (listed.count(stamp)) {
      if (!outcome.failureOf(stamp)) setFailure(stamp, "Still listed after deleting");
    } else {
      outcome.deleted.push_back(stamp);
      std::erase_if(outcome.failed, [&](const auto& entry) { return entry.first == stamp; });
    }
  }
  outcome.remaining = after.snapshots;
  return inRunOrder();
}

}  // namespace LocalSnapshots

}  // namespace bm
