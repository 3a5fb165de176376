#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/AppFolders.h"
#include "platform/Date.h"
#include "vault/Recycle.h"

namespace bm {

class ReclaimJournal;
class Trash;

// What the apps services need of their surroundings; tests give a fixture.
struct AppsEnvironment {
  // Runs a step that belongs to the main thread (the move to the Trash, the
  // journal append) and waits for it. May throw when the step cannot run
  // any more (the application is quitting); the step then did not run.
  using MainThreadRunner = std::function<void(const std::function<void()>&)>;

  AppFolders folders;
  RecycleOperation recycle;  // a batch into the user's Trash
  MainThreadRunner onMain;   // empty: on the caller's thread
  ReclaimJournal* journal = nullptr;
  Trash* trash = nullptr;
  std::function<Date()> now;
  // This application's own bundle identifier, when it runs as a bundle (never
  // on Linux): its own data is no leftover.
  std::optional<std::string> ownBundleIdentifier;

  // The live folders, the user's Trash, the shared journal, the clock;
  // steps run on the caller's thread until the app gives a runner.
  static AppsEnvironment live();

  ReclaimJournal& journalOrShared() const;
  Trash& trashOrSystem() const;
  // The trash folders' "files" folders, where trashed items lie.
  std::vector<std::string> trashFilesFolders() const;
  void runOnMain(const std::function<void()>& step) const;
};

}  // namespace bm
