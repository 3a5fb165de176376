#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/AppFolders.h"
#include "platform/Date.h"

namespace bm {

class PathPolicy;
class ReclaimJournal;
class Trash;

// What the apps services need of their surroundings; tests give a fixture.
struct AppsEnvironment {
  AppFolders folders;
  // What may be touched, judged for the folders' home; every service needs it.
  std::shared_ptr<const PathPolicy> paths;
  ReclaimJournal* journal = nullptr;  // required by the services that move
  Trash* trash = nullptr;             // required by the services that move or measure
  std::function<Date()> now;
  // This application's own app ID, when it runs as a bundle (never
  // on Linux): its own data is no leftover.
  std::optional<std::string> ownBundleIdentifier;

  // The live folders of the home of `paths`, its Trash `trash`, the clock
  // (the caller gives the journal).
  static AppsEnvironment live(std::shared_ptr<const PathPolicy> paths, Trash& trash);
  // The same over `folders`, without a Trash (the caller gives one). Over a fixture's system tree the clock is
  // fixtureClock(): the fixture home beside it was made moments ago.
  static AppsEnvironment over(AppFolders folders, std::shared_ptr<const PathPolicy> paths);
  // Three days ahead of the wall clock. Every folder of a fixture made
  // moments ago changed status "now" (a status-change time cannot be set
  // back), so the rule that holds back leftovers changed within the last day
  // would hide them all; ahead of it, the fixture's removed apps show.
  static std::function<Date()> fixtureClock();

  // The path policy; throws std::logic_error when none was given.
  const PathPolicy& policy() const;

  // The Trash; throws std::logic_error when none was given.
  Trash& trashBin() const;
  // The trash folders' "files" folders, where trashed items lie.
  std::vector<std::string> trashFilesFolders() const;
};

}  // namespace bm
