/*
 * Turns a measured folder and its review entries into the text facts for the assistant, and lays
 * out JSON for reading. buildFolderReviewFacts carries the entries over one to one in their given
 * order with their ids, so an id in an answer can be matched to its entry. Sizes and days become
 * text here, and an optional field stays unset when there is nothing to say.
 */
#include "assistant/FolderReviewFactsBuilder.h"

#include "assistant/IntelligenceFacts.h"
#include "base/ByteFormat.h"
#include "platform/BoundedJson.h"

namespace bm {
namespace {

constexpr uint64_t kSparseMinimum = 1'073'741'824;  // 1 GiB

std::optional<std::string> dayOf(int64_t seconds) {
  if (seconds <= 0) return std::nullopt;
  return factsDateString(Date::fromSeconds(static_cast<double>(seconds)));
}

}  // namespace

// Rounding down in the division changes no result: 2 GiB apparent with 512 MiB on disk is exactly
// four times and counts as sparse, one byte more on disk does not.
bool isSparseSize(uint64_t logicalBytes, uint64_t physicalBytes) {
  if (logicalBytes < kSparseMinimum) return false;
  // logical ≥ 4 × physical, without the product overflowing.
  return physicalBytes <= logicalBytes / 4;
}

FolderReviewFacts buildFolderReviewFacts(const InventoryNode& folder, const std::vector<FolderReviewEntry>& entries,
                                         const std::string& homePath, Date today) {
  FolderReviewFacts facts;
  facts.folder = homeRelativePath(folder.path, homePath);
  facts.size = formatByteCount(folder.physicalBytes);
  facts.files = folder.fileCount;
  facts.today = factsDateString(today).value_or("");
  facts.complete = folder.isComplete;
  facts.entries.reserve(entries.size());
  for (const FolderReviewEntry& entry : entries) {
    FolderReviewFacts::Entry fact;
    fact.id = entry.id;
    fact.kind = std::string(rawValue(entry.kind));
    fact.path = entry.relativePath;
    fact.size = formatByteCount(entry.physicalBytes);
    fact.files = entry.fileCount;
    fact.newest = dayOf(entry.newest);
    fact.oldest = dayOf(entry.oldest);
    if (isSparseSize(entry.logicalBytes, entry.physicalBytes)) fact.finderShows = formatByteCount(entry.logicalBytes);
    if (!entry.examples.empty()) fact.examples = entry.examples;
    facts.entries.push_back(std::move(fact));
  }
  return facts;
}

std::string prettyPrintedJSON(const std::string& text) {
  const std::optional<nlohmann::json> parsed = parseBoundedJson(text);
  if (!parsed) return text;
  try {
    // The strict handler throws on strings that are not valid UTF-8; the catch then gives the
    // input back unchanged.
    return parsed->dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return text;
  }
}

}  // namespace bm
