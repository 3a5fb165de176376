/*
 * Serves the Activity feed from one growth history, reading its snapshots directly and passing its
 * change signal on as changed().
 */
#include "disk/qt/ActivitySources.h"

#include "disk/qt/GrowthHistory.h"

namespace bm {

GrowthActivitySources::GrowthActivitySources(GrowthHistory& history, QObject* parent)
    : ActivitySources(parent), history_(history) {
  connect(&history, &GrowthHistory::snapshotsChanged, this, &ActivitySources::changed);
}

const std::vector<FolderSnapshot>& GrowthActivitySources::folderSnapshots() const {
  return history_.snapshots();
}

}  // namespace bm
