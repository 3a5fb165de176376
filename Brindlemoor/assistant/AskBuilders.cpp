/*
 * Prepares what surrounds an Ask question: a guessed topic, suggested questions, follow-up chips
 * and the facts for the assistant. A finding's path enters a suggestion or a fact only after the
 * caller's path tests and isShareableWithAssistant have been consulted. Findings are taken in the
 * order of rankedFindings, without sorting here. Sizes are turned into text on the way, and in the
 * facts a missing or zero disk, home or apps figure leaves its field unset, so it is not presented
 * as a measured zero.
 */
#include "assistant/AskBuilders.h"

#include <algorithm>

#include "base/ByteFormat.h"
#include "fs/PathPolicy.h"
#include "platform/Unicode.h"
#include "scan/Verdicts.h"
#include "sweep/SweepTotals.h"

namespace bm {
namespace {

// More findings are examined than sent, which leaves room for paths that may not be shared: if 3
// of 16 are held back, 13 remain and are cut to 12.
constexpr size_t kExaminedFindings = 16;
constexpr size_t kSentItems = 12;

// The order of the tests sets the priority: being in the Trash outranks being user data or
// uncatalogued, and only then does the way the item comes back decide the words.
std::string itemVerdict(const Finding& finding, bool inTrash) {
  if (inTrash) return "Yours already";
  if (finding.isUserData || finding.verdict == CatalogVerdict::uncatalogued) return "Yours \u2014 look first";
  return std::string(verdictWords(verdictOf(finding.comesBack)));
}

std::optional<std::vector<IntelligenceFacts::Item>> biggestItems(const AskScanFacts& scan, const PathPolicy& paths,
                                                                 const AskPathTests& tests) {
  std::vector<IntelligenceFacts::Item> items;
  size_t examined = 0;
  for (const Finding& finding : scan.rankedFindings) {
    if (examined == kExaminedFindings) break;
    const bool inTrash = tests.inTrash(finding.url);
    // A personal finding is passed over without using up one of the examined places, unless it is
    // already in the Trash, where it is still listed.
    if (!inTrash && tests.personal(finding)) continue;
    // Counted before the sharing test, so a path that may not be shared does use up a place. This
    // bounds the work and how far down the ranking the list reaches.
    ++examined;
    std::string shown = homeRelativePath(finding.url, paths.home());
    if (!isShareableWithAssistant(shown, paths)) continue;
    items.push_back({std::move(shown), formatByteCount(finding.physicalBytes), itemVerdict(finding, inTrash),
                     finding.catalogTitle});
  }
  // No items gives nothing instead of an empty list, so the fact is left unset.
  if (items.empty()) return std::nullopt;
  if (items.size() > kSentItems) items.resize(kSentItems);
  return items;
}

}  // namespace

std::string comesBackFact(ComesBack comesBack) {
  switch (comesBack) {
    case ComesBack::rebuildsHere:
      return "rebuilds on this machine";
    case ComesBack::downloadsAgain:
      return "downloads again";
    // Leaves the switch for the final return, so a value outside the enum also gets the most
    // cautious wording.
    case ComesBack::goneForGood:
      break;
  }
  return "gone for good";
}

std::optional<AskTopic> guessAskTopic(std::string_view question) {
  const std::string lower = lowercased(question);
  if (lower.find("system") != std::string::npos) return AskTopic::systemData;
  for (const char* word : {"remove", "free", "reclaim", "delete", "clean", "back"})
    if (lower.find(word) != std::string::npos) return AskTopic::reclaim;
  return std::nullopt;
}

// Gives three suggestions on every path: one on System Data, one on freeing space, and a last one
// about the first suitable finding, or a general question when there is no scan or no such
// finding.
std::vector<AskSuggestion> makeAskSuggestions(const AskScanFacts& scan,
                                              const std::optional<SystemDataBreakdown>& breakdown,
                                              const PathPolicy& paths, const AskPathTests& tests) {
  std::vector<AskSuggestion> suggestions;
  if (breakdown && breakdown->totalBytes)
    suggestions.push_back({"Why is System Data " + formatByteCount(*breakdown->totalBytes) + "?", std::nullopt});
  else
    suggestions.push_back({"What is System Data on this computer?", std::nullopt});
  suggestions.push_back({"What can I safely remove to get 20 GB back?", std::nullopt});
  if (scan.hasScanned) {
    for (const Finding& finding : scan.rankedFindings) {
      // Stricter than biggestItems: findings in the Trash are skipped too, and the search runs
      // through the whole ranking without a limit.
      if (tests.inTrash(finding.url) || tests.personal(finding)) continue;
      const std::string shown = homeRelativePath(finding.url, paths.home());
      if (!isShareableWithAssistant(shown, paths)) continue;
      suggestions.push_back({"Is " + shown + " safe to remove?", shown});
      return suggestions;
    }
  }
  suggestions.push_back({"Where did my space go?", std::nullopt});
  return suggestions;
}

// An absent readyBytes counts as 0, which hides the Cleanup chips. The result can be empty: with
// no topic, no scan and nothing ready, no chip is added.
std::vector<AskChip> makeAskChips(std::optional<AskTopic> topic, const std::optional<SystemDataBreakdown>& breakdown,
                                  std::optional<uint64_t> readyBytes, bool hasScanned) {
  const uint64_t ready = readyBytes.value_or(0);
  std::vector<AskChip> chips;
  // Adds its chip only after a scan, so the calls below need no check of their own.
  auto biggestItems = [&] {
    if (hasScanned) chips.push_back({"See the biggest items", AskChipAction::open(BMSection::findings), false});
  };
  const AskChip openStorage{"Open Storage", AskChipAction::open(BMSection::overview), false};
  if (topic == AskTopic::systemData) {
    // A part is found by its kind alone, whatever its size.
    const bool snapshots =
        breakdown && std::any_of(breakdown->parts.begin(), breakdown->parts.end(), [](const SystemDataPart& part) {
          return part.kind == SystemDataPart::Kind::snapshots;
        });
    // One chip or the other is always placed here, so a systemData answer has at least one
    // follow-up.
    chips.push_back(snapshots ? AskChip{"Show the snapshots", AskChipAction::snapshots(), false} : openStorage);
    if (ready > 0)
      chips.push_back(
          {"What can I reclaim instead? " + formatByteCount(ready), AskChipAction::open(BMSection::cleanup), true});
  } else if (!topic || topic == AskTopic::reclaim) {
    if (ready > 0)
      chips.push_back(
          {"Review in Cleanup \u00b7 " + formatByteCount(ready), AskChipAction::open(BMSection::cleanup), true});
    biggestItems();
  } else {
    biggestItems();
    chips.push_back(openStorage);
  }
  return chips;
}

std::string askTileName(const SweepTile& tile) {
  switch (tile.kind) {
    case SweepTile::Kind::developer:
      return "Developer junk";
    case SweepTile::Kind::appCaches:
      return "App caches";
    case SweepTile::Kind::installers:
      return "Installers already used";
    case SweepTile::Kind::redownloads:
      return tile.isModelsOnly() ? "AI models you can re-download" : "Downloads apps fetch again";
    case SweepTile::Kind::leftovers:
      return "Leftovers of removed apps";
    case SweepTile::Kind::trash:
      return "Already in your Trash";
  }
  return {};
}

IntelligenceFacts::Ask makeAskFacts(const AskScanFacts& scan, const std::vector<SweepTile>* sweepTiles,
                                    const std::optional<SystemDataBreakdown>& breakdown, const PathPolicy& paths,
                                    const AskPathTests& tests) {
  IntelligenceFacts::Ask facts;
  // A capacity of zero is treated as not measured. The snapshot count sits inside this block, so
  // without a usable storage report it is left out too.
  if (scan.storage && scan.storage->totalCapacity != 0) {
    const StorageReport& report = *scan.storage;
    IntelligenceFacts::Ask::Disk disk;
    disk.capacity = formatByteCount(report.totalCapacity);
    disk.free = formatByteCount(report.available);
    facts.disk = std::move(disk);
    // A count of zero and a count that could not be measured both leave the field unset.
    if (report.snapshots.availability == SnapshotAvailability::measured && report.snapshots.count > 0)
      facts.localSnapshots = report.snapshots.count;
  }
  if (scan.hasScanned && scan.homeBytes != 0) {
    facts.homeFolder = formatByteCount(scan.homeBytes);
    // A truncated scan still gives a size, but this flag marks it as covering only part of the
    // folder.
    facts.homeFolderComplete = !scan.wasTruncated;
  }
  if (scan.applicationsBytes && *scan.applicationsBytes != 0) facts.apps = formatByteCount(*scan.applicationsBytes);
  if (breakdown) facts.systemData = IntelligenceFacts::SystemDataSummary(*breakdown);
  if (sweepTiles && !sweepTiles->empty()) {
    IntelligenceFacts::Ask::Reclaimable reclaimable;
    // The total comes from SweepTotals, not from adding up the groups below, which list every
    // tile, the Trash included. A change to one does not carry over to the other.
    reclaimable.total = formatByteCount(SweepTotals::readyBytes(*sweepTiles));
    for (const SweepTile& tile : *sweepTiles)
      reclaimable.groups.push_back({askTileName(tile), formatByteCount(tile.bytes), comesBackFact(tile.comesBack())});
    facts.reclaimable = std::move(reclaimable);
  }
  if (scan.hasScanned) facts.biggestItems = biggestItems(scan, paths, tests);
  return facts;
}

}  // namespace bm
