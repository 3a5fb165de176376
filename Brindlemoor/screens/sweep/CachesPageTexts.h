#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "cleanup/Target.h"
#include "kit/Explanations.h"
#include "model/StorageBar.h"
#include "scan/Verdicts.h"

namespace bm {

struct StorageReport;

// The texts and figures of the All caches page, worked out from the
// caches-page model's values.
namespace cachesPage {

// "<count> caches the catalog knows — …".
QString idleMessage(size_t catalogCount);
// A failed measure or clean as a sentence: what Linux said, what to do.
QString failureSentence(const QString& error);
// "3 groups ticked · 1.2 GB".
QString tickedLine(size_t tickedCount, uint64_t tickedBytes);
// The note under the confirmation's list when ticked targets cost a
// re-download or a sign-out; none when none does.
std::optional<QString> feltNote(const std::vector<Target>& selected);
// Used and free space of the volume after a clean; nothing
// without a report or with a capacity of 0.
std::vector<StorageBarPiece> storagePieces(const std::optional<StorageReport>& report);
uint64_t freeNow(const std::optional<StorageReport>& report);

// The targets by cache group, groups in their fixed order, targets largest
// first; groups without targets are left out.
using GroupSection = std::pair<BMCacheGroup, std::vector<Target>>;
std::vector<GroupSection> groupSections(const std::vector<Target>& worthClearing);
QString groupTitle(BMCacheGroup group);
// The targets that rebuild themselves, in list order.
std::vector<Target> rebuildingTargets(const std::vector<Target>& worthClearing);

// What clearing the target costs, as a catalogue row's pill shows it.
BMVerdict rowVerdict(const Target& target);
// Irreplaceable targets are never part of a Sweep, so they get no switch.
bool showsSweepSwitch(const Target& target);
QString sweepSwitchHelp(bool inSweep);

// The measuring view's detail line and filled share of its bar (0...1; a
// value that is not a number gives 0).
QString measuringMessage(const QString& message);
double measuringFraction(double progress);

}  // namespace cachesPage
}  // namespace bm
