#include "assistant/IntelligenceFacts.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assistant/AssistantText.h"
#include "assistant/FolderReviewRecords.h"
#include "assistant/IntelligenceError.h"
#include "assistant/JsonWriter.h"
#include "base/ByteFormat.h"
#include "base/HomePath.h"
#include "disk/SystemDataBreakdown.h"
#include "fs/PathPolicy.h"
#include "fs/Protection.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

constexpr size_t kMarkerLimit = 8;
constexpr size_t kMarkerLength = 64;

void writeItem(JsonWriter& json, const IntelligenceFacts::Item& item) {
  json.beginObject().key("path").string(item.path).key("size").string(item.size);
  json.optional("title", item.title).optional("verdict", item.verdict).endObject();
}

void writeGroup(JsonWriter& json, const IntelligenceFacts::Group& group) {
  json.beginObject().key("comesBack").string(group.comesBack).key("name").string(group.name);
  json.key("size").string(group.size).endObject();
}

void writePart(JsonWriter& json, const IntelligenceFacts::Part& part) {
  json.beginObject().key("about").string(part.about).key("name").string(part.name);
  json.optional("note", part.note).optional("size", part.size).endObject();
}

void writeSummary(JsonWriter& json, const IntelligenceFacts::SystemDataSummary& summary) {
  json.beginObject().optional("caveat", summary.caveat).key("named").string(summary.named);
  json.optional("namedPercent", summary.namedPercent).key("parts").beginArray();
  for (const auto& part : summary.parts) writePart(json, part);
  json.endArray().optional("total", summary.total).optional("unexplained", summary.unexplained).endObject();
}

void writeEntry(JsonWriter& json, const FolderReviewFacts::Entry& entry) {
  json.beginObject().optional("examples", entry.examples).key("files").number(entry.files);
  json.optional("finderShows", entry.finderShows).key("id").string(entry.id).key("kind").string(entry.kind);
  json.optional("newest", entry.newest).optional("oldest", entry.oldest).key("path").string(entry.path);
  json.key("size").string(entry.size).endObject();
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
    fact.name = part.label;
    if (part.bytes) fact.size = formatByteCount(*part.bytes);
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
  JsonWriter json;
  json.beginObject().key("complete").boolean(facts.complete).key("entries").beginArray();
  for (const auto& entry : facts.entries) writeEntry(json, entry);
  json.endArray().key("files").number(facts.files).key("folder").string(facts.folder);
  json.key("size").string(facts.size).key("today").string(facts.today).endObject();
  return json.take();
}

std::string encodeAskFactsJSON(const IntelligenceFacts::Ask& facts) {
  JsonWriter json;
  json.beginObject().optional("apps", facts.apps);
  if (facts.biggestItems) {
    json.key("biggestItems").beginArray();
    for (const auto& item : *facts.biggestItems) writeItem(json, item);
    json.endArray();
  }
  if (facts.disk) {
    json.key("disk").beginObject().key("capacity").string(facts.disk->capacity).key("free").string(facts.disk->free);
    json.optional("purgeable", facts.disk->purgeable).endObject();
  }
  json.optional("homeFolder", facts.homeFolder).optional("homeFolderComplete", facts.homeFolderComplete);
  if (facts.reclaimable) {
    json.key("reclaimable").beginObject().key("groups").beginArray();
    for (const auto& group : facts.reclaimable->groups) writeGroup(json, group);
    json.endArray().key("total").string(facts.reclaimable->total).endObject();
  }
  if (facts.systemData) {
    json.key("systemData");
    writeSummary(json, *facts.systemData);
  }
  json.endObject();
  return json.take();
}

std::string encodeStringMapJSON(const std::map<std::string, std::string>& map) {
  JsonWriter json;
  json.beginObject();
  for (const auto& [key, value] : map) json.key(key).string(value);
  json.endObject();
  return json.take();
}

std::string encodeExplainFactsJSON(const IntelligenceFacts::Explain& facts) {
  JsonWriter json;
  json.beginObject().key("kind").string(facts.kind).optional("lastOpened", facts.lastOpened);
  json.optional("markers", facts.markers).optional("modified", facts.modified).optional("owner", facts.owner);
  json.key("path").string(facts.path).key("size").string(facts.size).optional("verdict", facts.verdict).endObject();
  return json.take();
}

}  // namespace bm
