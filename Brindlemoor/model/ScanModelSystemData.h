#pragma once

#include "disk/SystemDataScanFacts.h"
#include "model/ScanModel.h"

namespace bm {

class SystemDataCenter;
class SystemDataScanSource;

// What the System Data breakdown needs of the home scan: its storage report,
// the home size it knows (measured, else saved) and how its last scan ended.
SystemDataScanFacts systemDataScanFacts(const ScanModel& scan);

// Keeps `source` equal to the scan model's facts while both live; the System
// Data card and sheet (and the Ask palette) read the source.
void followScanModel(const ScanModel& scan, SystemDataScanSource& source);

// The storage bar's figures outside the home folder, from `center`'s
// measurement: the apps' files (Apps) and the places besides them, and what
// of System lies inside it (a swap file). The center outlives the model.
void useSystemDataOutsideHome(ScanModel::Environment& env, const SystemDataCenter& center);
// Has the scan model's views draw the bar again whenever `center` publishes
// a measurement, while both live.
void followOutsideHome(ScanModel& scan, const SystemDataCenter& center);

}  // namespace bm
