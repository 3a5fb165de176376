/*
 * Binds the apps services and the system checks into the set of functions the view model calls.
 * One UninstallService and one AppScanner are shared by those functions, so the apps a finished
 * scan finds reach the service that measures, plans and moves. `over` builds this core from given
 * surroundings; the `live` forms set the journal before it and add the worker pool, Put Back,
 * preferences and work center after it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

#include "apps/AppScanner.h"
#include "apps/LinuxApps.h"
#include "apps/qt/LiveAppsEnvironment.h"
#include "apps/qt/UninstallViewModel.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/FileStatus.h"
#include "platform/RunningApps.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/AppServices.h"
#include "vault/qt/PutBack.h"

namespace bm {
namespace {

// Moving a folder's entry needs the right to write the folder, and in a
// sticky folder (like /tmp) owning the entry or the folder.
bool ownerMayMove(const std::string& appPath) {
  // The parent folder is what a move writes to: "/opt/tool" gives "/opt", "/tool" has its slash at
  // 0 and gives "/", and a path without a slash is refused.
  const size_t slash = appPath.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string parent = slash == 0 ? "/" : appPath.substr(0, slash);
  // Write permission lets the folder's entries change and search permission lets them be reached;
  // access judges by the real user, as getuid does below.
  if (::access(parent.c_str(), W_OK | X_OK) != 0) return false;
  const std::optional<FileStatus> folder = statPath(parent);
  if (!folder) return false;
  if ((folder->mode & S_ISVTX) == 0) return true;
  const uid_t user = ::getuid();
  const std::optional<FileStatus> bundle = statPath(appPath);
  // In a sticky folder, a bundle whose status can't be read counts as not owned, so only owning
  // the folder passes then.
  return folder->uid == user || (bundle && bundle->uid == user);
}

}  // namespace

UninstallViewModel::Environment UninstallViewModel::Environment::over(const AppsEnvironment& apps,
                                                                      AppScanner::Environment scanning) {
  if (scanning.paths != apps.paths)
    throw std::logic_error("The app scanner and the apps services were given different path policies.");
  // The functions below hold shares of these two, so they live as long as a copy of the
  // environment does.
  auto service = std::make_shared<UninstallService>(apps);
  auto scanner = std::make_shared<AppScanner>(std::move(scanning));

  Environment env;
  env.scanInstalledApps = [scanner, service](std::stop_token stop) {
    std::vector<InstalledApp> found = scanner->scan(stop);
    // A stopped scan may be partial, so its list is returned but not handed to the service, which
    // keeps the one it had.
    if (!stop.stop_requested()) service->setInstalledApps(found);
    return found;
  };
  env.measureAppData = [service](const std::string& identifier, const std::string& name, std::stop_token stop) {
    return service->measureAppData(identifier, name, std::move(stop));
  };
  env.scanLeftovers = [service](const InstalledApp& app, std::stop_token stop) {
    return service->scanLeftovers(app, std::move(stop), {});
  };
  env.planLeftBehind = [service](std::stop_token stop) { return service->planLeftBehind(std::move(stop)); };
  env.uninstallApp = [service](const InstalledApp& app, bool moveBundle, const std::vector<Leftover>& items,
                               const std::optional<std::string>& bundleToken,
                               const std::map<std::string, std::string>& itemTokens,
                               const UninstallService::JournalRequest& journal) {
    return service->uninstallApp(app, moveBundle, items, bundleToken, itemTokens, journal);
  };
  env.recycleLeftBehind = [service](const std::vector<OrphanLeftoverEntry>& entries, const std::string& nonce,
                                    const UninstallService::JournalRequest& journal) {
    return service->recycleLeftBehind(entries, nonce, journal);
  };
  env.isRunning = [folders = apps.folders](const std::string& path) {
    return installedAppRuns(folders, path, runningProcesses());
  };
  env.bundleMovable = ownerMayMove;
  env.home = apps.folders.home;
  env.systemRoot = apps.folders.systemRoot;
  return env;
}

UninstallViewModel::Environment UninstallViewModel::Environment::live(std::shared_ptr<const PathPolicy> paths,
                                                                      const AppServices& services) {
  return live(liveAppsEnvironment(std::move(paths), services.trash), services);
}

UninstallViewModel::Environment UninstallViewModel::Environment::live(const AppsEnvironment& surroundings,
                                                                      const AppServices& services) {
  AppsEnvironment apps = surroundings;
  // Set before `over`, because the service is built there from these surroundings.
  apps.journal = &services.journal;
  Environment env = over(apps, AppScanner::Environment::live(apps.folders, apps.paths));
  env.runInBackground = services.workers.runner();
  env.putBack = [paths = apps.paths, services, trash = apps.trash](const Uuid& entry,
                                                                   std::function<void(const PutBackSummary&)> done) {
    if (!trash) throw std::logic_error("Put Back was given no Trash.");
    // Qualified, since inside a member function of Environment the plain name finds the member
    // `putBack`.
    bm::putBack(services.journal, entry, std::nullopt, std::move(done), services.workCenter, *trash, paths,
                services.workers);
  };
  // Held by address: the preferences and the work center must outlive the environment and its
  // copies.
  env.preferences = &services.preferences;
  env.workCenter = &services.workCenter;
  return env;
}

}  // namespace bm
