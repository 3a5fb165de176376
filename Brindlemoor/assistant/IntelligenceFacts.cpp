#include "assistant/IntelligenceFacts.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "assistant/AssistantText.h"
#include "assistant/FolderReviewRecords.h"
#include "assistant/IntelligenceError.h"
#include "assistant/JsonText.h"
#include "base/ByteFormat.h"
#include "base/HomePath.h"
#include "disk/SystemDataBreakdown.h"
#include "disk/SystemDataTexts.h"
#include "fs/PathPolicy.h"
#include "fs/Protection.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

constexpr size_t kMarkerLimit = 8;
constexpr size_t kMarkerLength = 64;

using nlohmann::json;

// `name` set to `value` when there is one.
template <typename T>
void setIf(json& object, const char* name, const std::optional<T>& value) {
  if (value) object[name] = *value;
}

json itemJson(const IntelligenceFacts::Item& item) {
  json object = {{"path", item.path}, {"size", item.size}};
  setIf(object, "title", item.title);
  setIf(object, "verdict", item.verdict);
  return object;
}

json groupJson(const IntelligenceFacts::Group& group) {
  return {{"comesBack", group.comesBack}, {"name", group.name}, {"size", group.size}};
}

json partJson(const IntelligenceFacts::Part& part) {
  json object = {{"about", part.about}, {"name", part.name}};
  setIf(object, "note", part.note);
  setIf(object, "size", part.size);
  return object;
}

json summaryJson(const IntelligenceFacts::SystemDataSummary& summary) {
  json parts = json::array();
  for (const auto& part : summary.parts) parts.push_back(partJson(part));
  json object = {{"named", summary.named}, {"parts", std::move(parts)}};
  setIf(object, "caveat", summary.caveat);
  setIf(object, "namedPercent", summary.namedPercent);
  setIf(object, "total", summary.total);
  setIf(object, "unexplained", summary.unexplained);
  return object;
}

json entryJson(const FolderReviewFacts::Entry& entry) {
  json object = {
      {"files", entry.files}, {"id", entry.id}, {"kind", entry.kind}, {"path", entry.path}, {"size", entry.size}};
  setIf(object, "examples", entry.examples);
  setIf(object, "finderShows", entry.finderShows);
  setIf(object, "newest", entry.newest);
  setIf(object, "oldest", entry.oldest);
  return object;
}

}  // namespace

std::string homeRelativePath(const std::string& path, const std::string& home) {
  if (path == "~" || path.starts_with("~/")) return path;
  if (path == home) return "~";
  if (pathIsWithin(path, home)) {
    std::string relative(1, '~');
    relative.append(path, home.size(), std::string::npos);
    return relative;
  }
  return path;
}

bool isShareableWithAssistant(const std::string& path, const PathPolicy& paths) {
  const std::string expanded = paths.expandHomeTilde(path);
  if (!expanded.starts_with('/')) return false;
  return paths.protection().allows(expanded, ProtectionUse::assistant);
}

std::optional<std::string> factsDateString(const std::optional<Date>& date) {
  if (!date) return std::nullopt;
  const auto seconds = static_cast<time_t>(std::floor(date->secondsSince1970));
  tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return std::string(text);
}

IntelligenceFacts::Explain::Explain(const ExplainRequest& request, const PathPolicy& paths) {
  path = homeRelativePath(request.displayPath, paths.home());
  if (!isShareableWithAssistant(path, paths)) throw IntelligenceError::protectedLocation();
  std::vector<std::string> shared;
  for (size_t i = 0; i < request.markers.size() && i < kMarkerLimit; ++i) {
    const std::string& marker = request.markers[i];
    if (marker.empty() || characterCount(utf8WithReplacement(marker)) > kMarkerLength) continue;
    if (paths.isProtectedPath("/x/" + marker, true)) continue;
    shared.push_back(marker);
  }
  if (!shared.empty()) markers = std::move(shared);
  kind = request.isDirectory ? "folder" : "file";
  size = formatByteCount(request.physicalBytes);
  modified = factsDateString(request.modified);
  lastOpened = factsDateString(request.lastOpened);
  owner = request.ownerBundleID;
  verdict = request.catalogVerdict;
}

IntelligenceFacts::SystemDataSummary::SystemDataSummary(const SystemDataBreakdown& breakdown) {
  for (const SystemDataPart& part : breakdown.parts) {
    Part fact;
    const SystemData::PartTexts texts = SystemData::partTexts(part);
    fact.name = SystemData::englishLabel(part);
    if (part.bytes) fact.size = formatByteCount(*part.bytes);
    fact.about = SystemData::englishExplanation(part);
    if (texts.note) fact.note = texts.note;
    parts.push_back(std::move(fact));
  }
  if (breakdown.totalBytes) total = formatByteCount(*breakdown.totalBytes);
  named = formatByteCount(breakdown.namedBytes);
  if (breakdown.totalBytes && *breakdown.totalBytes > 0) {
    const double share =
        std::min(1.0, static_cast<double>(breakdown.namedBytes) / static_cast<double>(*breakdown.totalBytes));
    namedPercent = static_cast<int64_t>(std::floor(share * 100.0));
  }
  if (breakdown.unexplainedBytes) unexplained = formatByteCount(*breakdown.unexplainedBytes);
  using Completeness = SystemDataBreakdown::Completeness;
  switch (breakdown.completeness) {
    case Completeness::complete:
      break;
    case Completeness::homeIncomplete:
      caveat = breakdown.homeScanStopped
                   ? "The home folder scan stopped at its time limit, so 'unexplained' includes part of it."
                   : "Measuring the system's folders didn't finish, so 'unexplained' includes part of them.";
      break;
    case Completeness::homeNotMeasured:
      caveat = "The home folder hasn't been measured yet, so the total isn't known.";
      break;
    case Completeness::limitedBuild:
      caveat = "This build can't look outside the home folder.";
      break;
  }
}

std::string encodeFactsJSON(const FolderReviewFacts& facts) {
  json entries = json::array();
  for (const auto& entry : facts.entries) entries.push_back(entryJson(entry));
  return compactJson({{"complete", facts.complete},
                      {"entries", std::move(entries)},
                      {"files", facts.files},
                      {"folder", facts.folder},
                      {"size", facts.size},
                      {"today", facts.today}});
}

std::string encodeAskFactsJSON(const IntelligenceFacts::Ask& facts) {
  json object = json::object();
  setIf(object, "apps", facts.apps);
  if (facts.biggestItems) {
    json items = json::array();
    for (const auto& item : *facts.biggestItems) items.push_back(itemJson(item));
    object["biggestItems"] = std::move(items);
  }
  if (facts.disk) {
    object["disk"] = {{"capacity", facts.disk->capacity}, {"free", facts.disk->free}};
  }
  setIf(object, "homeFolder", facts.homeFolder);
  setIf(object, "homeFolderComplete", facts.homeFolderComplete);
  setIf(object, "localSnapshots", facts.localSnapshots);
  if (facts.reclaimable) {
    json groups = json::array();
    for (const auto& group : facts.reclaimable->groups) groups.push_back(groupJson(group));
    object["reclaimable"] = {{"groups", std::move(groups)}, {"total", facts.reclaimable->total}};
  }
  if (facts.systemData) object["systemData"] = summaryJson(*facts.systemData);
  return compactJson(object);
}

std::string encodeStringMapJSON(const std::map<std::string, std::string>& map) {
  return compactJson(json(map));
}

std::string encodeExplainFactsJSON(const IntelligenceFacts::Explain& facts) {
  json object = {{"kind", facts.kind}, {"path", facts.path}, {"size", facts.size}};
  setIf(object, "lastOpened", facts.lastOpened);
  setIf(object, "markers", facts.markers);
  setIf(object, "modified", facts.modified);
  setIf(object, "owner", facts.owner);
  setIf(object, "verdict", facts.verdict);
  return compactJson(object);
}

}  // namespace bm
