#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk/LocalSnapshots.h"
#include "reviews/DuplicateModel.h"
#include "reviews/LargeOldModel.h"
#include "scan/ReviewHomeWalk.h"
#include "vault/Refusal.h"

namespace bm {

class PathPolicy;

// The work behind the three reviews of Worth a look, each a plain blocking
// call made on a worker. The model is built over this seam so that tests
// can hand it fakes; live() is the app's.
struct WorthALookFinders {
  // One bounded walk of the home folder; throws CleanerError
  // OperationCancelled when stopped.
  std::function<ReviewHomeWalk(const std::string& home, const std::stop_token&, const ReviewProgressHandler&)> walkHome;
  std::function<LargeOldReport(const ReviewHomeWalk&, const std::stop_token&)> findLargeOld;
  std::function<DuplicateReport(const ReviewHomeWalk&, const std::stop_token&, const ReviewProgressHandler&)>
      findHomeDuplicates;
  // A picked folder, walked on its own.
  std::function<DuplicateReport(const std::string& root, const std::string& home, const std::stop_token&,
                                const ReviewProgressHandler&)>
      findFolderDuplicates;
  // Lists and deletes snapper's snapshots of the system.
  std::shared_ptr<SnapshotCommandRunner> snapshots;
  // Whether Timeshift is set up, asked where snapper has nothing to list;
  // none: it is not.
  std::function<bool()> timeshift;
  // The paths the vault would refuse to move, each with its reason, the
  // home folder granted.
  std::function<std::map<std::string, Refusal>(const std::vector<std::string>& paths, const std::string& home)>
      protectionReasons;
  // The paths a program starts (a menu entry's Exec, a command on the PATH),
  // each with what starts it; none: no copy is started by anything.
  std::function<std::map<std::string, ProgramUse>(const std::vector<std::string>& paths, const std::string& home)>
      programCopies;
  // The paths the Sweep takes as installers already used (the judge of its
  // installers), each with the name of the app it installed; none: no copy
  // is one.
  std::function<std::map<std::string, std::string>(const std::vector<std::string>& paths)> usedInstallers;

  // The app's, with the vault's default policy for the home of `paths`.
  static WorthALookFinders live(std::shared_ptr<const PathPolicy> paths);
};

}  // namespace bm
