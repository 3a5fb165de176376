#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "jobs/qt/WorkCenter.h"

namespace bm {

class AppContext;
class CompanionCenter;
class GrowthHistory;
class PreferenceStore;

// The companion over the fixture home of a tour context, with three weeks of
// free-space readings: its Trash, and the Flatpak com.example.Gone removed
// ten days ago, whose leftovers it has looked for. `watchAllowed` false: the
// system refuses the file-system watch; `freeNow` (bytes) below 0: no
// reading was taken yet; `perDay`: GiB the free space fell by each day.
struct CompanionFixture {
  // `movedIn`: bytes the window moved that the fixture home's Trash does not
  // hold on disk, counted in its measure.
  CompanionFixture(const QString& name, const AppContext& context, double freeNow, double perDay,
                   bool watchAllowed = true, uint64_t movedIn = 0);
  ~CompanionFixture();

  QTemporaryDir folder;
  std::unique_ptr<PreferenceStore> preferences;
  std::unique_ptr<GrowthHistory> history;
  // Where the Put Backs of the other pages run.
  WorkCenter work;
  std::unique_ptr<CompanionCenter> center;
};

// The snapshot tour's tray pictures (popover, popover-low-disk, settings;
// light and dark), drawn from fixture histories and a companion over the
// fixture home of `context` into `directory`. Returns the files written.
QStringList writeCompanionSnapshots(const QString& directory, const AppContext& context);

}  // namespace bm
