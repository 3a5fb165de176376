#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/FreedesktopTrash.h"
#include "platform/HomePaths.h"
#include "platform/PreferenceStore.h"
#include "sweep/qt/SweepModel.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/AppServices.h"

namespace bm::bench {

// Everything a live Sweep reads or writes stays in `home`. Before the
// application object is made.
inline void keepSweepInHome(const std::string& home) {
  setenv("BM_HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
}

// The services a live Sweep runs on, over the process's home.
struct SweepWorld {
  explicit SweepWorld(const std::string& home) : preferences(home + "/.config/Brindlemoor/preferences.json") {}

  SweepModel::Environment environment() {
    return SweepModel::Environment::live(paths, AppServices{journal, center, preferences, workers, trash});
  }

  ReclaimJournal journal{std::nullopt};
  WorkCenter center;
  WorkerPool workers;
  PreferenceStore preferences;
  std::shared_ptr<const PathPolicy> paths = std::make_shared<const PathPolicy>(HomePaths::ofProcess());
  FreedesktopTrash trash{paths->paths().trash};
};

}  // namespace bm::bench
