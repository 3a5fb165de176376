/*
 * Keeps the catalogue side of a sweep, changing each value through assignNotifying together with
 * its own signal. A run sets the targets and clears the parts, adds a part as each catalogue kind
 * lands, then joins them.
 */
#include "sweep/qt/SweepCatalogMeasure.h"

#include "platform/qt/NotifyOnChange.h"
#include "sweep/SweepCatalog.h"

namespace bm {

void SweepCatalogMeasure::setAllTargets(const std::vector<Target>& targets) {
  assignNotifying(this, allTargets_, targets, &SweepCatalogMeasure::allTargetsChanged);
}

void SweepCatalogMeasure::clearParts() {
  assignNotifying(this, catalogParts_, {}, &SweepCatalogMeasure::catalogPartsChanged);
}

void SweepCatalogMeasure::addPart(SweepTile::Kind kind, const ScanResult& result) {
  // The new map is built on a copy, so the member changes only through assignNotifying. A kind
  // measured again replaces its earlier part.
  CatalogParts parts = catalogParts_;
  parts[kind] = result;
  assignNotifying(this, catalogParts_, std::move(parts), &SweepCatalogMeasure::catalogPartsChanged);
}

void SweepCatalogMeasure::assemble(Date at) {
  std::optional<ScanResult> joined = joinCatalogParts(catalogParts_);
  if (!joined) return;
  assignNotifying(this, catalogResult_, std::move(joined), &SweepCatalogMeasure::catalogResultChanged);
  assignNotifying(this, catalogMeasuredAt_, std::optional<Date>(at), &SweepCatalogMeasure::catalogMeasuredAtChanged);
}

}  // namespace bm
