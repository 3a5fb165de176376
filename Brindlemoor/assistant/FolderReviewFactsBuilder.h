#pragma once

#include <string>
#include <vector>

#include "assistant/FolderReviewEntries.h"
#include "assistant/FolderReviewRecords.h"
#include "fs/InventoryNode.h"
#include "platform/Date.h"

namespace bm {

// The facts of one measured folder for the assistant: the folder in its
// "~" form, its size and file count, the day of `today`, whether the
// measurement was complete, and one short text entry per review entry.
FolderReviewFacts buildFolderReviewFacts(const InventoryNode& folder, const std::vector<FolderReviewEntry>& entries,
                                         const std::string& homePath, Date today);

// Sparse: at least 1 GiB apparent and at least four times its size on disk.
bool isSparseSize(uint64_t logicalBytes, uint64_t physicalBytes);

// The same JSON laid out for reading (indented, keys sorted, "/" plain), or
// the text unchanged when it is not JSON.
std::string prettyPrintedJSON(const std::string& text);

}  // namespace bm
