/*
 * Gathers what the Ask views need from the window's models and turns it into facts, suggestions
 * and chips. askSources wraps the models in callbacks and pointers, and followAskSources reports
 * when one of them changes. Nothing is cached here: each AskSources method reads the models again
 * when it is called, so two calls can see different values. The scan, Sweep and System Data may be
 * absent, but the methods that need the path policy throw without an IntelligenceCenter.
 */
#include "screens/assistant/AskSources.h"

#include <stdexcept>

#include "assistant/qt/IntelligenceCenter.h"
#include "assistant/qt/SystemDataSource.h"
#include "fs/PathPolicy.h"
#include "model/ScanModel.h"
#include "scan/Verdicts.h"
#include "sweep/SweepTotals.h"
#include "sweep/qt/SweepModel.h"

namespace bm {

std::optional<SystemDataBreakdown> AskSources::breakdown() const {
  return systemData ? systemData->breakdown() : std::nullopt;
}

IntelligenceCenter& AskSources::intelligence() const {
  if (!center) throw std::logic_error("Ask was given no assistant.");
  return *center;
}

// The reference gives the caller no share in the policy's ownership, so it holds only as long as
// the center's context keeps the policy.
const PathPolicy& AskSources::paths() const {
  const std::shared_ptr<const PathPolicy>& paths = intelligence().context().paths;
  if (!paths) throw std::logic_error("The assistant was given no path policy.");
  return *paths;
}

IntelligenceFacts::Ask AskSources::facts() const {
  // The tiles need a named local because their address is passed on. A null pointer means no Sweep
  // model, while an empty vector means a model without tiles.
  const std::optional<std::vector<SweepTile>> tiles = sweepTiles();
  return makeAskFacts(scanFacts(), tiles ? &*tiles : nullptr, breakdown(), paths(), pathTests);
}

std::vector<AskSuggestion> AskSources::suggestions() const {
  return makeAskSuggestions(scanFacts(), breakdown(), paths(), pathTests);
}

// Never asks for the path policy, so unlike facts() and suggestions() it works without a center.
// With no Sweep model, `ready` stays empty instead of reading as zero bytes.
std::vector<AskChip> AskSources::chips(std::optional<AskTopic> topic) const {
  const std::optional<std::vector<SweepTile>> tiles = sweepTiles();
  const std::optional<uint64_t> ready = tiles ? std::optional(SweepTotals::readyBytes(*tiles)) : std::nullopt;
  return makeAskChips(topic, breakdown(), ready, scanFacts().hasScanned);
}

// Findings are copied only after a finished scan, and an apps total of 0 leaves applicationsBytes
// at its default.
AskScanFacts askScanFacts(const ScanModel& scan) {
  AskScanFacts facts;
  facts.hasScanned = scan.hasScanned();
  facts.storage = scan.storage();
  facts.homeBytes = scan.homeBytes();
  // The apps Today's ring shows: their files outside the home folder.
  if (const uint64_t apps = scan.appsOutsideHomeBytes(); apps != 0) facts.applicationsBytes = apps;
  facts.wasTruncated = scan.wasTruncated();
  if (facts.hasScanned) facts.rankedFindings = scan.rankedFindings();
  return facts;
}

// Both tests refer to the home context and do not copy it, so it has to outlive them and the
// AskSources that hold them.
AskPathTests askPathTests(const ScanModel& scan) {
  const HomeContext& home = scan.homeContext();
  return {[&home](std::string_view path) { return isTrashPath(path, home); },
          [&home](const Finding& finding) { return isPersonalDataPath(finding, home); }};
}

// The callbacks hold raw pointers, so the models must outlive the returned sources. Without a
// scan, pathTests keeps its defaults, which answer false.
AskSources askSources(ScanModel* scan, SweepModel* sweep, SystemDataSource* systemData, IntelligenceCenter& center) {
  AskSources sources;
  if (scan) {
    sources.scan = [scan] { return askScanFacts(*scan); };
    sources.pathTests = askPathTests(*scan);
  }
  if (sweep) sources.sweep = [sweep] { return std::optional(sweep->tiles()); };
  sources.systemData = systemData;
  sources.center = &center;
  return sources;
}

// One loop can connect the scan's signals because they share one member pointer type; a signal
// with other parameters needs its own connect. `changed` runs once per signal, so a burst of
// changes means several calls.
void followAskSources(ScanModel* scan, SweepModel* sweep, SystemDataSource* systemData, QObject* context,
                      const std::function<void()>& changed) {
  if (scan)
    for (auto signal : {&ScanModel::findingsChanged, &ScanModel::storageChanged, &ScanModel::homeBytesChanged,
                        &ScanModel::outsideHomeChanged, &ScanModel::hasScannedChanged, &ScanModel::wasTruncatedChanged})
      QObject::connect(scan, signal, context, changed);
  if (sweep) QObject::connect(sweep, &SweepModel::tilesChanged, context, changed);
  if (systemData) QObject::connect(systemData, &SystemDataSource::changed, context, changed);
}

}  // namespace bm
