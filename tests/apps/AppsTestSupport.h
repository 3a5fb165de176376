#pragma once

#include <memory>
#include <stdexcept>

#include "apps/AppScanner.h"
#include "apps/AppsEnvironment.h"
#include "platform/FreedesktopTrash.h"
#include "support/AppHome.h"
#include "support/FixturePaths.h"
#include "support/LinuxAppHome.h"
#include "vault/ReclaimJournal.h"

namespace bm::test {

// The apps services' surroundings over an AppHome: its folders, its own
// Trash, an in-memory journal, and a clock three days ahead (what a test
// makes changed "now", which the one-day rules would hold back).
struct AppsWorld {
  AppHome fixture;
  FreedesktopTrash trash{fixture.trash(), [] { return std::vector<MountEntry>{}; }};
  ReclaimJournal journal{std::nullopt};
  Date now = Date::now().addingSeconds(3 * 86400);

  AppsEnvironment environment() {
    AppsEnvironment env;
    env.folders = fixture.folders();
    env.paths = pathsOf(fixture.home());
    env.journal = &journal;
    env.trash = &trash;
    env.now = [this] { return now; };
    return env;
  }
};

// The same with Linux apps: the fixture's Linux app folders and tools.
struct LinuxAppsWorld : AppsWorld {
  LinuxAppHome linux{fixture};

  AppsEnvironment linuxEnvironment() {
    AppsEnvironment env = environment();
    env.folders = linux.folders();
    return env;
  }
  // What the scanner lists there.
  std::vector<InstalledApp> installed() {
    AppScanner::Environment scanning{pathsOf(fixture.home()), {}, {}, std::nullopt};
    scanning.folders = linux.folders();
    return AppScanner(scanning).scan({});
  }
  static InstalledApp app(const std::vector<InstalledApp>& apps, const std::string& identifier) {
    for (const InstalledApp& each : apps)
      if (each.appId == identifier) return each;
    throw std::invalid_argument(identifier);
  }
};

}  // namespace bm::test
