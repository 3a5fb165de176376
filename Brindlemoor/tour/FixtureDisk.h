#pragma once

#include <memory>
#include <optional>

#include "app/AppContext.h"
#include "disk/GrowthReading.h"
#include "disk/StorageReport.h"
#include "disk/SystemDataMeasurement.h"
#include "platform/Date.h"

namespace bm {

// The tour's disk: fixed capacity, free space and System Data in place of
// the machine's, so that two runs of the tour draw the same pictures
// whatever the machine's disk holds at the time.
StorageReport fixtureDiskReport(bool homeAccessAvailable = true);
SystemDataMeasurement fixtureSystemData(Date measuredAt);
std::optional<GrowthReading> fixtureVolumeReading(Date date);

// The tour context's System Data center and growth history, over the
// fixture disk in place of the machine's.
AppContext::DiskCentres fixtureDiskCentres();

}  // namespace bm
