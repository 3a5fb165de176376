#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <vector>

#include "assistant/AskBuilders.h"
#include "sweep/SweepTile.h"

namespace bm {

class IntelligenceCenter;
class PathPolicy;
class ScanModel;
class SweepModel;
class SystemDataSource;

// What the Ask views read of the window's models, as plain values.
struct AskSources {
  std::function<AskScanFacts()> scan;                            // nothing: no scan
  std::function<std::optional<std::vector<SweepTile>>()> sweep;  // nothing: no Sweep model
  SystemDataSource* systemData = nullptr;                        // nothing: no System Data
  IntelligenceCenter* center = nullptr;                          // required
  // Asked of the scan's findings; the scan's home decides them.
  AskPathTests pathTests = {[](std::string_view) { return false; }, [](const Finding&) { return false; }};

  AskScanFacts scanFacts() const { return scan ? scan() : AskScanFacts{}; }
  std::optional<std::vector<SweepTile>> sweepTiles() const { return sweep ? sweep() : std::nullopt; }
  std::optional<SystemDataBreakdown> breakdown() const;
  IntelligenceCenter& intelligence() const;
  // The assistant's path policy: what may be named.
  const PathPolicy& paths() const;

  // The facts of one question, measured now.
  IntelligenceFacts::Ask facts() const;
  std::vector<AskSuggestion> suggestions() const;
  std::vector<AskChip> chips(std::optional<AskTopic> topic) const;
};

// What a follow-up chip asks of the window: a page, or the snapshots review
// over the System Data sheet.
using AskChipHandler = std::function<void(const AskChipAction&)>;

// The home scan's facts for Ask.
AskScanFacts askScanFacts(const ScanModel& scan);
// The kit's tests of a finding in the Trash and of personal data, for the
// scan's home.
AskPathTests askPathTests(const ScanModel& scan);

// The sources over the window's models (any may be nothing).
AskSources askSources(ScanModel* scan, SweepModel* sweep, SystemDataSource* systemData, IntelligenceCenter& center);
// Calls `changed` whenever something the sources read may have changed,
// while `context` lives.
void followAskSources(ScanModel* scan, SweepModel* sweep, SystemDataSource* systemData, QObject* context,
                      const std::function<void()>& changed);

}  // namespace bm
