/*
 * Gathers the reports of a measuring run into figures to show: fractions, bytes and item counts
 * per kind, with totals derived from them. begin() resets everything, report() raises a kind's
 * figures while it is measured, addFound() takes in its tile, and finishKind() completes its
 * fraction. Changes are made on a copy of the container, which is then assigned together with its
 * signal.
 */
#include "sweep/qt/SweepProgress.h"

#include <algorithm>

#include "base/SaturatingAdd.h"
#include "platform/qt/NotifyOnChange.h"

namespace bm {
namespace {

uint64_t totalOf(const SweepProgress::KindBytes& perKind) {
  uint64_t sum = 0;
  // The sum stays at the top of the range instead of wrapping round to a small number.
  for (const auto& entry : perKind) sum = saturatingAdd(sum, entry.second);
  return sum;
}

double meanOf(const SweepProgress::KindFractions& fractions) {
  double sum = 0;
  for (const auto& entry : fractions) sum += entry.second;
  // Dividing by at least 1 gives 0 for an empty map. Six kinds with one at 1, one at 0.5 and the
  // rest at 0 give 1.5 / 6 = 0.25.
  return sum / static_cast<double>(std::max<size_t>(fractions.size(), 1));
}

}  // namespace

void SweepProgress::begin() {
  setFraction(0);
  assignNotifying(this, currentPath_, std::nullopt, &SweepProgress::currentPathChanged);
  assignNotifying(this, finishedKinds_, {}, &SweepProgress::finishedKindsChanged);
  assignNotifying(this, warnings_, {}, &SweepProgress::warningsChanged);
  assignNotifying(this, highlights_, {}, &SweepProgress::highlightsChanged);
  assignNotifying(this, measuredBytes_, 0, &SweepProgress::measuredBytesChanged);
  assignNotifying(this, moduleBytes_, {}, &SweepProgress::moduleBytesChanged);
  assignNotifying(this, itemsSeen_, 0, &SweepProgress::itemsSeenChanged);
  setModuleItems({});
  KindFractions fractions;
  // Every kind needs its entry from the start, because the mean divides by the number of entries:
  // a lone first report of 0.5 would otherwise put the whole run at 0.5.
  for (Kind kind : SweepTile::allKinds) fractions[kind] = 0;
  assignNotifying(this, moduleFractions_, std::move(fractions), &SweepProgress::moduleFractionsChanged);
}

void SweepProgress::report(Kind kind, const ProgressEvent& event) {
  KindFractions fractions = moduleFractions_;
  // A kind's fraction never moves back here: 0.4 arriving after 0.7 leaves 0.7.
  fractions[kind] = std::max(fractions[kind], event.fraction);
  setModuleFractions(std::move(fractions));

  auto items = moduleItems_.find(kind);
  if (event.itemsProcessed > (items == moduleItems_.end() ? uint64_t{0} : items->second)) {
    KindBytes counts = moduleItems_;
    counts[kind] = event.itemsProcessed;
    setModuleItems(std::move(counts));
  }

  // An event's target is only ever a path; one without (a catalogue target
  // starting, the measuring's end) leaves the last one shown.
  if (event.currentTarget && !event.currentTarget->empty())
    assignNotifying(this, currentPath_, event.currentTarget, &SweepProgress::currentPathChanged);
}

void SweepProgress::addFound(const SweepTile& tile) {
  std::vector<std::string> warnings = warnings_;
  for (const std::string& warning : tile.warnings)
    if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) warnings.push_back(warning);
  assignNotifying(this, warnings_, std::move(warnings), &SweepProgress::warningsChanged);

  KindBytes bytes = moduleBytes_;
  // Replaces the kind's bytes rather than adding to them, so a kind that lands again is counted
  // once in the total.
  bytes[tile.kind] = tile.bytes;
  assignNotifying(this, moduleBytes_, std::move(bytes), &SweepProgress::moduleBytesChanged);
  assignNotifying(this, measuredBytes_, totalOf(moduleBytes_), &SweepProgress::measuredBytesChanged);

  KindBytes items = moduleItems_;
  // The tile's own count may be lower than what progress already showed; the higher one stays.
  items[tile.kind] = std::max(items[tile.kind], tile.itemCount);
  setModuleItems(std::move(items));

  std::vector<SweepHighlight> highlights = highlights_;
  for (const Target& target : tile.targets)
    if (auto it = tile.perTarget.find(target.id); it != tile.perTarget.end() && it->second > 0)
      highlights.push_back({target.title, it->second});
  // Merges the new targets with the highlights held so far. Holding 9, 5 and 2 and finding 7
  // leaves 9, 7 and 5; on a tie the earlier one stays ahead.
  std::stable_sort(highlights.begin(), highlights.end(),
                   [](const SweepHighlight& a, const SweepHighlight& b) { return a.bytes > b.bytes; });
  if (highlights.size() > 3) highlights.resize(3);
  assignNotifying(this, highlights_, std::move(highlights), &SweepProgress::highlightsChanged);
}

void SweepProgress::addWarning(const std::string& warning) {
  std::vector<std::string> warnings = warnings_;
  // Appends even a line already listed, unlike addFound().
  warnings.push_back(warning);
  assignNotifying(this, warnings_, std::move(warnings), &SweepProgress::warningsChanged);
}

void SweepProgress::finishKind(Kind kind) {
  KindSet finished = finishedKinds_;
  finished.insert(kind);
  assignNotifying(this, finishedKinds_, std::move(finished), &SweepProgress::finishedKindsChanged);
  KindFractions fractions = moduleFractions_;
  fractions[kind] = 1;
  setModuleFractions(std::move(fractions));
}

void SweepProgress::setFraction(double fraction) {
  assignNotifying(this, fraction_, fraction, &SweepProgress::fractionChanged);
}

// Assigns the map directly, since setModuleFractions() would average only the kept kinds: with one
// finished, the run would jump to 1.
void SweepProgress::keepFinishedFractions() {
  KindFractions kept;
  for (const auto& [kind, value] : moduleFractions_)
    if (finishedKinds_.count(kind)) kept[kind] = value;
  // The run's fraction stays where the stop found it.
  assignNotifying(this, moduleFractions_, std::move(kept), &SweepProgress::moduleFractionsChanged);
}

// The run's fraction follows the kinds' shares.
void SweepProgress::setModuleFractions(KindFractions fractions) {
  assignNotifying(this, moduleFractions_, std::move(fractions), &SweepProgress::moduleFractionsChanged);
  // Reads the member, as the argument has been moved from.
  setFraction(meanOf(moduleFractions_));
}

// The items seen are the sum of the kinds' counts.
void SweepProgress::setModuleItems(KindBytes items) {
  assignNotifying(this, moduleItems_, std::move(items), &SweepProgress::moduleItemsChanged);
  assignNotifying(this, itemsSeen_, totalOf(moduleItems_), &SweepProgress::itemsSeenChanged);
}

}  // namespace bm
