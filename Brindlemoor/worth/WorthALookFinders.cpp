/*
 * Builds the set of callables that do the real searches, each a lambda that forwards to a finder,
 * a runner or a policy. What a lambda needs is captured by value or by shared pointer, so the set
 * stays usable after live() has returned. One walk from walkHome can feed both findLargeOld and
 * findHomeDuplicates, while findFolderDuplicates starts from a root of its own.
 */
#include "worth/WorthALookFinders.h"

#include "apps/AppFolders.h"
#include "apps/InstallerLane.h"
#include "cleanup/CleanMode.h"
#include "disk/SnapperRunner.h"
#include "reviews/ExactDuplicates.h"
#include "reviews/LargeOldFinder.h"
#include "reviews/ProgramCopies.h"
#include "vault/VaultPolicy.h"

namespace bm {
namespace {

constexpr double kWalkBudget = 30.0;

}  // namespace

WorthALookFinders WorthALookFinders::live(std::shared_ptr<const PathPolicy> paths) {
  WorthALookFinders finders;
  finders.walkHome = [](const std::string& home, const std::stop_token& stop, const ReviewProgressHandler& progress) {
    return ReviewHomeWalk::make(home, kWalkBudget, stop, progress);
  };
  finders.findLargeOld = [paths](const ReviewHomeWalk& walk, const std::stop_token& stop) {
    // This search reports no progress of its own: its dating stage never shows.
    return LargeOldFinder::findInWalk(*paths, walk, DistributionMode::direct, LargeOldOptions{}, stop, {});
  };
  const std::string configHome = paths->paths().xdgConfigHome();
  finders.findHomeDuplicates = [configHome](const ReviewHomeWalk& walk, const std::stop_token& stop,
                                            const ReviewProgressHandler& progress) {
    return ExactDuplicates::compare(DuplicateCandidates::fromHomeWalk(walk, configHome), DuplicateOptions{}, stop,
                                    progress);
  };
  finders.findFolderDuplicates = [configHome](const std::string& root, const std::string& home,
                                              const std::stop_token& stop, const ReviewProgressHandler& progress) {
    return ExactDuplicates::find(DuplicateScope{root, home, configHome}, DuplicateOptions{}, stop, progress);
  };
  finders.snapshots = std::make_shared<SnapperRunner>();
  finders.timeshift = [] { return timeshiftInstalled(); };
  // Built once and shared, so copies of the callable below use the same policy instead of one
  // each.
  auto vault = std::make_shared<const VaultPolicy>(VaultPolicy::defaultPolicy(paths));
  finders.protectionReasons = [vault](const std::vector<std::string>& requested, const std::string& home) {
    return vault->refusals(requested, home);
  };
  // The program places are made anew on each call, unlike the app folders below, which are taken
  // once when the set is built.
  finders.programCopies = [home = paths->paths()](const std::vector<std::string>& copies, const std::string&) {
    return bm::programCopies(copies, ProgramPlaces::live(home));
  };
  const AppFolders folders = AppFolders::live(paths->paths());
  finders.usedInstallers = [lane = InstallerLane{folders.downloads, folders}](const std::vector<std::string>& copies) {
    std::map<std::string, std::string> used;
    try {
      // The lane's whole result is in hand before the first insert, so a throw from it leaves the
      // map empty. An app without a display name is given by its plain name.
      for (const auto& [path, item] : lane.usedInstallers(copies))
        used.emplace(path, item.matchedApp.displayName.value_or(item.matchedApp.name));
    } catch (const std::exception&) {
      // Unread: no copy is told as one the Sweep takes.
    }
    return used;
  };
  return finders;
}

}  // namespace bm
