#include "assistant/IntelligenceFacts.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "assistant/AssistantText.h"
#include "assistant/FolderReviewRecords.h"
#include "assistant/IntelligenceError.h"
#include "base/ByteFormat.h"
#include "disk/SystemDataBreakdown.h"
#include "fs/PathPolicy.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

using nlohmann::json;

constexpr size_t kMarkerLimit = 8;
constexpr size_t kMarkerLength = 64;

const std::array<std::string, 10>& refusedTopFolders() {
  static const std::array<std::string, 10> names = [] {
    std::array<std::string, 10> folded = {"Documents", "Desktop", "Downloads", "Pictures", "Movies",
                                          "Music",     "Public",  ".ssh",      ".gnupg",   ".aws"};
    for (std::string& name : folded) name = foldedForComparison(name);
    return folded;
  }();
  return names;
}

template <typename T>
void putOptional(json& object, const char* key, const std::optional<T>& value) {
  if (value) object[key] = *value;
}

json partJson(const IntelligenceFacts::Part& part) {
  json object = {{"name", part.name}, {"about", part.about}};
  putOptional(object, "size", part.size);
  putOptional(object, "note", part.note);
  return object;
}

json summaryJson(const IntelligenceFacts::SystemDataSummary& summary) {
  json parts = json::array();
  for (const auto& part : summary.parts) parts.push_back(partJson(part));
  json object = {{"named", summary.named}, {"parts", std::move(parts)}};
  putOptional(object, "total", summary.total);
  putOptional(object, "namedPercent", summary.namedPercent);
  putOptional(object, "unexplained", summary.unexplained);
  putOptional(object, "caveat", summary.caveat);
  return object;
}

json itemJson(const IntelligenceFacts::Item& item) {
  json object = {{"path", item.path}, {"size", item.size}};
  putOptional(object, "verdict", item.verdict);
  putOptional(object, "title", item.title);
  return object;
}

json entryJson(const FolderReviewFacts::Entry& entry) {
  json object = {
      {"id", entry.id}, {"kind", entry.kind}, {"path", entry.path}, {"size", entry.size}, {"files", entry.files}};
  putOptional(object, "newest", entry.newest);
  putOptional(object, "oldest", entry.oldest);
  putOptional(object, "finderShows", entry.finderShows);
  putOptional(object, "examples", entry.examples);
  return object;
}

std::string compact(const json& value) {
  try {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const json::exception&) {
    return "{}";
  }
}

}  // namespace

std::string homeRelativePath(const std::string& path, const std::string& home) {
  if (path == "~" || path.starts_with("~/")) return path;
  if (path == home) return "~";
  if (pathIsWithin(path, home)) return "~" + path.substr(home.size());
  return path;
}

bool isShareableWithAssistant(const std::string& path, const std::string& home) {
  std::string expanded = path;
  if (path == "~") {
    expanded = home;
  } else if (path.starts_with("~/")) {
    expanded = home + path.substr(1);
  }
  if (!expanded.starts_with('/')) return false;
  if (isProtectedPath(expanded, true)) return false;
  std::string below = pathIsWithin(expanded, home) ? expanded.substr(home.size()) : std::string();
  auto components = pathComponents(below);
  const std::string top = components.empty() ? std::string() : foldedForComparison(components.front());
  const auto& refused = refusedTopFolders();
  return std::find(refused.begin(), refused.end(), top) == refused.end();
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

IntelligenceFacts::Explain::Explain(const ExplainRequest& request, const std::string& home) {
  path = homeRelativePath(request.displayPath, home);
  if (!isShareableWithAssistant(path, home)) throw IntelligenceError::protectedLocation();
  std::vector<std::string> shared;
  for (size_t i = 0; i < request.markers.size() && i < kMarkerLimit; ++i) {
    const std::string& marker = request.markers[i];
    if (marker.empty() || characterCount(utf8WithReplacement(marker)) > kMarkerLength) continue;
    if (isProtectedPath("/x/" + marker, true)) continue;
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
    fact.name = part.label;
    fact.size = part.bytes ? std::optional(formatByteCount(*part.bytes)) : part.valueText;
    fact.about = part.explanation;
    fact.note = part.note;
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
      if (breakdown.overlapBytes > 0) caveat = "Some purgeable files also sit in a named place, so parts overlap.";
      break;
    case Completeness::homeIncomplete:
      caveat = "The home folder scan stopped at its time limit, so 'unexplained' includes part of it.";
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
  return compact({{"folder", facts.folder},
                  {"size", facts.size},
                  {"files", facts.files},
                  {"today", facts.today},
                  {"complete", facts.complete},
                  {"entries", std::move(entries)}});
}

std::string encodeAskFactsJSON(const IntelligenceFacts::Ask& facts) {
  json object = json::object();
  if (facts.disk) {
    json disk = {{"capacity", facts.disk->capacity}, {"free", facts.disk->free}};
    putOptional(disk, "purgeable", facts.disk->purgeable);
    object["disk"] = std::move(disk);
  }
  putOptional(object, "homeFolder", facts.homeFolder);
  putOptional(object, "homeFolderComplete", facts.homeFolderComplete);
  putOptional(object, "apps", facts.apps);
  if (facts.systemData) object["systemData"] = summaryJson(*facts.systemData);
  if (facts.reclaimable) {
    json groups = json::array();
    for (const auto& group : facts.reclaimable->groups)
      groups.push_back({{"name", group.name}, {"size", group.size}, {"comesBack", group.comesBack}});
    object["reclaimable"] = {{"total", facts.reclaimable->total}, {"groups", std::move(groups)}};
  }
  if (facts.biggestItems) {
    json items = json::array();
    for (const auto& item : *facts.biggestItems) items.push_back(itemJson(item));
    object["biggestItems"] = std::move(items);
  }
  putOptional(object, "localSnapshots", facts.localSnapshots);
  return compact(object);
}

std::string encodeStringMapJSON(const std::map<std::string, std::string>& map) {
  json object = json::object();
  for (const auto& [key, value] : map) object[key] = value;
  return compact(object);
}

std::string encodeExplainFactsJSON(const IntelligenceFacts::Explain& facts) {
  json object = {{"path", facts.path}, {"kind", facts.kind}, {"size", facts.size}};
  putOptional(object, "modified", facts.modified);
  putOptional(object, "lastOpened", facts.lastOpened);
  putOptional(object, "owner", facts.owner);
  putOptional(object, "verdict", facts.verdict);
  putOptional(object, "markers", facts.markers);
  return compact(object);
}

}  // namespace bm
