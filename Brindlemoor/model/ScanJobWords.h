#pragma once

#include <QString>
#include <cstdint>

#include "model/ScanModelTypes.h"

namespace bm {

// The titles and lines of the scan model's plan and move jobs, their plurals
// from the catalogue (vault/qt/PlanWords words the refusals).
QString planJobTitle(int64_t paths);
QString planClosingLine(int64_t items, uint64_t bytes);
QString moveJobTitle(int64_t items);
// "Checking 5 of 10 · 1,234 files read" while planning, "Moved 3 of 10 ·
// 1.2 GB of 4.0 GB · 7 files checked" while moving.
QString checkingDetail(const ScanWork& work);
QString movingDetail(const ScanWork& work);
QString movedLine(const ScanWork& work);
// How the move ended: what went to the Trash and, when it stopped, how many
// stayed.
QString moveClosingLine(int64_t moved, uint64_t bytes, int64_t left);

}  // namespace bm
