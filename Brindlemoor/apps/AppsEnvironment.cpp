/*
 * Assembles the surroundings the apps services work in: folders, path policy, clock and Trash. The
 * live form builds on the general one and adds the Trash, while the accessors throw
 * std::logic_error for a pointer that was not set, so a service stops there instead of using null.
 */
#include "apps/AppsEnvironment.h"

#include <stdexcept>

#include "fs/PathPolicy.h"
#include "platform/Trash.h"

namespace bm {

AppsEnvironment AppsEnvironment::live(std::shared_ptr<const PathPolicy> paths, Trash& trash) {
  // The folders are derived from `paths` before the next line moves the pointer away.
  AppFolders folders = AppFolders::live(paths->paths());
  AppsEnvironment environment = over(std::move(folders), std::move(paths));
  // Only the address is kept, so the Trash must outlive this environment and its copies.
  environment.trash = &trash;
  return environment;
}

AppsEnvironment AppsEnvironment::over(AppFolders folders, std::shared_ptr<const PathPolicy> paths) {
  AppsEnvironment environment;
  environment.folders = std::move(folders);
  environment.paths = std::move(paths);
  // A real system has no system root; only a fixture's tree stands in for one.
  if (environment.folders.systemRoot.empty())
    environment.now = [] { return Date::now(); };
  else
    environment.now = fixtureClock();
  return environment;
}

std::function<Date()> AppsEnvironment::fixtureClock() {
  return [] { return Date::now().addingSeconds(3 * 86400); };
}

const PathPolicy& AppsEnvironment::policy() const {
  if (!paths) throw std::logic_error("The apps services were given no path policy.");
  return *paths;
}

Trash& AppsEnvironment::trashBin() const {
  if (!trash) throw std::logic_error("The apps services were given no Trash.");
  return *trash;
}

std::vector<std::string> AppsEnvironment::trashFilesFolders() const {
  std::vector<std::string> folders;
  for (const std::string& folder : trashBin().trashDirectories()) folders.push_back(folder + "/files");
  return folders;
}

}  // namespace bm
