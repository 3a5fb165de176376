#pragma once

#include <memory>

#include "apps/AppsEnvironment.h"
#include "platform/FreedesktopTrash.h"
#include "support/AppHome.h"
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
    env.journal = &journal;
    env.trash = &trash;
    env.now = [this] { return now; };
    return env;
  }
};

}  // namespace bm::test
