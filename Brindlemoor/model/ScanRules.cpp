/*
 * Decides how paths compare, which findings are listed, which streamed items stay on show and how
 * far a scan seems to be. The functions keep no state: each works on its arguments and returns a
 * new value, so the caller stores the result. Ranking and the path tests compare canonical copies,
 * while the findings themselves keep the spelling they came with.
 */
#include "model/ScanRules.h"

#include <algorithm>

#include "fs/PathPolicy.h"
#include "platform/Unicode.h"
#include "scan/Finding.h"

namespace bm {
namespace {

// Pure ASCII has no accents to compose, so it skips the normalization.
std::string canonical(std::string_view path) {
  return containsNonASCII(path) ? precomposed(path) : std::string(path);
}

}  // namespace

std::string trimTrailingSlashes(std::string_view path) {
  std::string trimmed(path);
  while (trimmed.size() >= 2 && trimmed.back() == '/') trimmed.pop_back();
  return trimmed;
}

bool samePath(std::string_view a, std::string_view b) {
  return canonical(a) == canonical(b);
}

bool pathIsSameOrInside(std::string_view path, std::string_view folder) {
  return pathIsWithin(canonical(path), canonical(folder));
}

std::vector<std::string> homeAppDataRoots(const std::string& home) {
  const std::string root = trimTrailingSlashes(home);
  return {root, root + "/.local", root + "/.local/share", root + "/.config", root + "/.cache", root + "/.var/app"};
}

std::vector<Finding> rankFindings(const std::vector<Finding>& findings, const std::string& home) {
  std::vector<Finding> sorted = findings;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Finding& a, const Finding& b) { return a.physicalBytes > b.physicalBytes; });
  std::vector<std::string> roots;
  for (const std::string& root : homeAppDataRoots(home)) roots.push_back(canonical(root));
  std::vector<std::string> kept;
  std::vector<Finding> ranked;
  for (Finding& finding : sorted) {
    const std::string path = canonical(trimTrailingSlashes(finding.url));
    // Only the root itself is dropped, and it does not enter `kept`: with ~/.cache at 9 GB and
    // ~/.cache/x at 5 GB, the second is still listed.
    if (std::find(roots.begin(), roots.end(), path) != roots.end()) continue;
    // Both directions are tested because a smaller finding may be the parent or the child of a
    // larger one; the larger, seen first, wins.
    const bool overlaps = std::any_of(
        kept.begin(), kept.end(), [&](const std::string& k) { return pathIsWithin(path, k) || pathIsWithin(k, path); });
    if (overlaps) continue;
    kept.push_back(path);
    ranked.push_back(std::move(finding));
  }
  return ranked;
}

// With /a at 10 listed, /a/b at 8 is ignored, /a/b at 12 is listed beside it, and /a at 20 then
// replaces both.
std::vector<StreamedItem> noteBigItem(std::vector<StreamedItem> items, const std::string& path, uint64_t bytes) {
  for (const StreamedItem& item : items)
    if (pathIsWithin(path, item.path) && item.bytes >= bytes) return items;
  std::erase_if(items, [&](const StreamedItem& item) { return pathIsWithin(item.path, path); });
  items.push_back({path, bytes});
  std::stable_sort(items.begin(), items.end(),
                   [](const StreamedItem& a, const StreamedItem& b) { return a.bytes > b.bytes; });
  if (items.size() > 5) items.resize(5);
  return items;
}

double estimateScanFraction(int64_t scannedCount, std::optional<int64_t> rememberedCount, double elapsed,
                            double budgetSeconds) {
  // 450 items against a remembered 1000 give 0.45. A missing or zero count falls back to time,
  // where 15 s of a 30 s budget give 0.5.
  const double fraction = rememberedCount && *rememberedCount > 0
                              ? static_cast<double>(scannedCount) / static_cast<double>(*rememberedCount)
                              : elapsed / std::max(budgetSeconds, 1.0);
  return std::min(fraction, 0.97);
}

ScanWarningEffect scanWarningEffect(const ScanWarning& warning) {
  ScanWarningEffect effect;
  switch (warning.kind) {
    case ScanWarning::Kind::timeLimit:
      effect.truncated = true;
      break;
    case ScanWarning::Kind::unreadable:
      if (!warning.path.empty()) effect.skipped = warning.path;
      break;
    // These leave both fields unset, so the model shows neither a truncated scan nor a skipped
    // place.
    case ScanWarning::Kind::otherDisk:
    case ScanWarning::Kind::tooDeep:
      break;
  }
  return effect;
}

}  // namespace bm
