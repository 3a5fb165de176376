#include "screens/sweep/SweepPageTexts.h"

#include <algorithm>
#include <set>

#include "base/ByteFormat.h"
#include "model/RelativeTimeText.h"
#include "platform/DateText.h"

namespace bm::sweepPage {

namespace {

const char* const kNeverTicked = " \u2014 never ticked for you.";

int64_t wholeSeconds(Date date) {
  return static_cast<int64_t>(date.secondsSince1970);
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

TitleAndDetail idleHeader(const std::optional<SweepRecord>& last, Date now) {
  if (!last || last->tiles.empty())
    return {"Nothing swept yet",
            "Sweep finds caches, build products and downloads that come back on their own, and shows everything "
            "else for you to decide."};
  return {"Last Sweep: " + formatByteCount(last->comingBackBytes()) + " could come back",
          "That was " + relativeTimeText(wholeSeconds(last->date), now) +
              ". Sweep again to see what\u2019s there now \u2014 nothing moves until you choose."};
}

bool everythingReclaimed(uint64_t reclaimedBytes, uint64_t readyBytes) {
  return reclaimedBytes != 0 && readyBytes == 0;
}

uint64_t yoursToLookAtBytes(const std::vector<SweepTile>& tiles, uint64_t worthBytes) {
  uint64_t total = worthBytes;
  for (const SweepTile& tile : tiles)
    if (tile.kind == SweepTile::Kind::redownloads || tile.kind == SweepTile::Kind::leftovers) total += tile.bytes;
  return total;
}

std::optional<std::string> suggestedFolderName(const std::vector<std::string>& roots) {
  const std::set<std::string> distinct(roots.begin(), roots.end());
  if (distinct.size() != 1) return std::nullopt;
  std::string root = *distinct.begin();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const size_t slash = root.rfind('/');
  return slash == std::string::npos ? root : root.substr(slash + 1);
}

std::string neverTickedText(uint64_t suggestedBytes, uint64_t yoursBytes, std::optional<IntelligenceProvider> provider,
                            const std::optional<std::string>& folder) {
  std::string suggestion;
  if (suggestedBytes > 0) {
    suggestion = std::string(provider ? displayName(*provider) : "Your assistant") + " suggests " +
                 formatByteCount(suggestedBytes) + " more";
    if (folder) suggestion += " in " + *folder;
  }
  if (suggestedBytes > 0 && yoursBytes > 0)
    return " " + suggestion + ", and " + formatByteCount(yoursBytes) + " is yours to look at" + kNeverTicked;
  if (suggestedBytes > 0) return " " + suggestion + kNeverTicked;
  if (yoursBytes > 0) return " " + formatByteCount(yoursBytes) + " more is yours to look at" + kNeverTicked;
  return {};
}

TitleAndDetail sweepSummary(uint64_t reclaimedBytes, uint64_t readyBytes, const std::string& neverTicked,
                            const std::optional<SweepTotals::LastReclaimPutBack>& putBack) {
  if (everythingReclaimed(reclaimedBytes, readyBytes)) {
    if (putBack && putBack->allCameBack())
      return {formatByteCount(putBack->movedBytes) + " moved \u00b7 all came back",
              "All put back: nothing of it is in the Trash now." + neverTicked};
    if (putBack)
      return {formatByteCount(putBack->stillInTrashBytes) + " is still in the Trash",
              formatByteCount(putBack->movedBytes) + " went to the Trash; " +
                  formatByteCount(putBack->movedBytes - putBack->stillInTrashBytes) +
                  " came back. Put the rest back from Activity at any time." + neverTicked};
    return {formatByteCount(reclaimedBytes) + " went to the Trash",
            "Put it back from Activity at any time." + neverTicked};
  }
  return {formatByteCount(readyBytes) + " can come back",
          "Ticked groups rebuild or download again on their own." + neverTicked};
}

TitleAndDetail catalogSummary(AppStep step, const std::vector<Target>& worthClearing, std::optional<Date> measuredAt,
                              Date now) {
  const std::string fallback =
      "Every cache the catalog knows. Each Sweep measures them; nothing moves until you tick it.";
  if (step != AppStep::scanned) return {"All caches", fallback};
  uint64_t total = 0;
  for (const Target& target : worthClearing) total += target.estimatedBytes;
  const size_t count = worthClearing.size();
  TitleAndDetail summary{"All caches \u00b7 " + formatByteCount(total) + " in " + std::to_string(count) +
                             (count == 1 ? " group" : " groups"),
                         fallback};
  if (measuredAt)
    summary.detail = "Measured " + relativeTimeText(wholeSeconds(*measuredAt), now) +
                     ". Tick what to clean now; switch off \u201cIn Sweep\u201d to leave a group out of every Sweep.";
  return summary;
}

std::vector<Cell> gridCells(const std::vector<SweepTile>& tiles, const std::vector<SweepTile::Kind>& measuring) {
  std::vector<Cell> cells;
  for (const SweepTile& tile : tiles) cells.push_back({tile.kind, tile});
  for (SweepTile::Kind kind : measuring) cells.push_back({kind, std::nullopt});
  return cells;
}

std::string tileDetailLine(const SweepTile& tile, const std::optional<DepartedApp>& departed, Date now) {
  if (tile.kind != SweepTile::Kind::leftovers || !departed) return tile.detailText();
  const std::string wanted = lowered(departed->appId);
  const bool matched = std::any_of(tile.orphans.begin(), tile.orphans.end(),
                                   [&](const SweepLeftoverGroup& group) { return lowered(group.appId) == wanted; });
  if (!matched) return tile.detailText();
  const std::string day = dateText::isSameDay(departed->departedAt, now) ? std::string("today")
                                                                         : dateText::weekdayName(departed->departedAt);
  std::string line = departed->name + ", removed " + day;
  if (const int64_t more = tile.distinctAppCount() - 1; more > 0)
    line += " \u00b7 and " + std::to_string(more) + " more";
  return line + " \u00b7 " + tile.leftoversMatchText();
}

}  // namespace bm::sweepPage
