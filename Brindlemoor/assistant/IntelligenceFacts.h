#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Date.h"

namespace bm {

class PathPolicy;
struct FolderReviewFacts;
struct SystemDataBreakdown;

// What is asked about one item the user wants explained.
struct ExplainRequest {
  std::string displayPath;  // absolute or already in the "~" form
  uint64_t physicalBytes = 0;
  bool isDirectory = false;
  std::optional<Date> modified;
  std::optional<Date> lastOpened;
  std::optional<std::string> ownerBundleID;
  std::optional<std::string> catalogVerdict;  // the app's own short verdict
  std::vector<std::string> markers;
  bool operator==(const ExplainRequest&) const = default;
};

// The facts records sent to an assistant: sizes are formatByteCount texts and
// dates day texts, never raw numbers; an absent optional leaves its key out.
namespace IntelligenceFacts {

struct Explain {
  std::string path;  // the "~" form
  std::string kind;  // "folder" or "file"
  std::string size;
  std::optional<std::string> modified;
  std::optional<std::string> lastOpened;
  std::optional<std::string> owner;
  std::optional<std::string> verdict;
  std::optional<std::vector<std::string>> markers;  // at most eight
  bool operator==(const Explain&) const = default;

  Explain() = default;
  // Throws IntelligenceError protectedLocation when the item may not be
  // shared (judged by `paths`, for its home); nothing is built then.
  Explain(const ExplainRequest& request, const PathPolicy& paths);
};

struct Item {
  std::string path;
  std::string size;
  std::optional<std::string> verdict;
  std::optional<std::string> title;
  bool operator==(const Item&) const = default;
};

struct Group {
  std::string name;
  std::string size;
  std::string comesBack;  // "rebuilds on this machine", "downloads again" or "gone for good"
  bool operator==(const Group&) const = default;
};

struct Part {
  std::string name;
  std::optional<std::string> size;
  std::string about;
  std::optional<std::string> note;
  bool operator==(const Part&) const = default;
};

struct SystemDataSummary {
  std::optional<std::string> total;
  std::string named;
  std::optional<int64_t> namedPercent;
  std::optional<std::string> unexplained;
  std::vector<Part> parts;
  std::optional<std::string> caveat;
  bool operator==(const SystemDataSummary&) const = default;

  SystemDataSummary() = default;
  explicit SystemDataSummary(const SystemDataBreakdown& breakdown);
};

struct Ask {
  struct Disk {
    std::string capacity;
    std::string free;
    bool operator==(const Disk&) const = default;
  };
  struct Reclaimable {
    std::string total;
    std::vector<Group> groups;
    bool operator==(const Reclaimable&) const = default;
  };

  std::optional<Disk> disk;
  std::optional<std::string> homeFolder;
  std::optional<bool> homeFolderComplete;
  std::optional<std::string> apps;
  std::optional<SystemDataSummary> systemData;
  std::optional<Reclaimable> reclaimable;
  std::optional<std::vector<Item>> biggestItems;
  std::optional<int64_t> localSnapshots;  // how many snapper listed
  bool operator==(const Ask&) const = default;
};

}  // namespace IntelligenceFacts

// The path written from "~" when it lies within the home folder (the boundary
// at "/"), unchanged otherwise.
std::string homeRelativePath(const std::string& path, const std::string& home);

// Whether facts about the path may be sent, judged by `paths` for its home:
// absolute (after "~" expansion), not protected, and not at or below a place
// of the protected places whose names stay hidden from assistants (compared
// folded, so "documents" is refused too).
bool isShareableWithAssistant(const std::string& path, const PathPolicy& paths);

// The calendar day in the user's time zone, "yyyy-MM-dd".
std::optional<std::string> factsDateString(const std::optional<Date>& date);

// Compact JSON, keys sorted, "/" unescaped. A text that is not UTF-8 is
// written with U+FFFD in place of its stray bytes, so one odd name never
// empties the whole document.
std::string encodeFactsJSON(const FolderReviewFacts& facts);
std::string encodeAskFactsJSON(const IntelligenceFacts::Ask& facts);
std::string encodeStringMapJSON(const std::map<std::string, std::string>& map);
std::string encodeExplainFactsJSON(const IntelligenceFacts::Explain& facts);

}  // namespace bm
