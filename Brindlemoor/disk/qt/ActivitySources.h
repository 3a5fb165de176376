#pragma once

#include <QObject>
#include <vector>

#include "disk/DepartedApp.h"
#include "disk/GrowthRecords.h"

namespace bm {

class GrowthHistory;

// What the Activity feed reads besides the journal: the growth history's
// folder snapshots and the companion's departed apps; changed() when either
// changes. Main thread only.
class ActivitySources : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  virtual const std::vector<FolderSnapshot>& folderSnapshots() const = 0;
  virtual const std::vector<DepartedApp>& departedApps() const = 0;

 signals:
  void changed();
};

// The snapshots of one growth history; no departed apps until the companion
// records them (it takes this place then).
class GrowthActivitySources : public ActivitySources {
  Q_OBJECT

 public:
  explicit GrowthActivitySources(GrowthHistory& history, QObject* parent = nullptr);
  const std::vector<FolderSnapshot>& folderSnapshots() const override;
  const std::vector<DepartedApp>& departedApps() const override { return departed_; }

 private:
  GrowthHistory& history_;
  std::vector<DepartedApp> departed_;
};

}  // namespace bm
