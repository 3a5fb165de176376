#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ScanModelTypes.h"
#include "scan/ScanWarning.h"

namespace bm {

struct Finding;

// The pure rules of the scan model: path tests, the ranking of findings, the
// streamed big items, reading progress and warnings (ScanJobWords words
// its jobs).

// Drops trailing "/" while two or more characters remain ("/" stays "/").
std::string trimTrailingSlashes(std::string_view path);

// Paths compared under canonical equivalence (a decomposed accent equals a
// precomposed one), case-sensitive: the same path, or one below the other
// with the boundary at "/".
bool samePath(std::string_view a, std::string_view b);
bool pathIsSameOrInside(std::string_view path, std::string_view folder);

// The home folder and the folders every app keeps its data in (~/.local,
// ~/.local/share, ~/.config, ~/.cache, ~/.var/app): never listed as
// findings themselves.
std::vector<std::string> homeAppDataRoots(const std::string& home);

// The findings largest first (stable), leaving out the home's app data roots
// and every finding that lies inside, contains or repeats one listed before.
std::vector<Finding> rankFindings(const std::vector<Finding>& findings, const std::string& home);

// At most five of the biggest streamed items, biggest first; an item already
// covered by a listed one of at least its size is ignored, and a new item
// replaces what it contains.
std::vector<StreamedItem> noteBigItem(std::vector<StreamedItem> items, const std::string& path, uint64_t bytes);

// The estimated progress of a running scan: items counted against the
// remembered count of the last complete scan when there is one, else time
// spent against the budget (at least 1 s); never above 0.97.
double estimateScanFraction(int64_t scannedCount, std::optional<int64_t> rememberedCount, double elapsed,
                            double budgetSeconds);

// What a scan warning means for the model.
struct ScanWarningEffect {
  bool truncated = false;              // the time limit ended the scan
  std::optional<std::string> skipped;  // a place the scan could not read
};
ScanWarningEffect scanWarningEffect(const ScanWarning& warning);

}  // namespace bm
