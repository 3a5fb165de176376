#include "apps/AppsEnvironment.h"

#include <stdexcept>

#include "fs/PathPolicy.h"
#include "platform/Trash.h"
#include "vault/ReclaimJournal.h"

namespace bm {

AppsEnvironment AppsEnvironment::live(std::shared_ptr<const PathPolicy> paths) {
  AppsEnvironment environment;
  environment.folders = AppFolders::live(paths->home());
  environment.paths = std::move(paths);
  environment.now = [] { return Date::now(); };
  return environment;
}

const PathPolicy& AppsEnvironment::policy() const {
  if (!paths) throw std::logic_error("The apps services were given no path policy.");
  return *paths;
}

ReclaimJournal& AppsEnvironment::journalOrShared() const {
  return journal ? *journal : ReclaimJournal::shared();
}

Trash& AppsEnvironment::trashOrSystem() const {
  return trash ? *trash : Trash::system();
}

std::vector<std::string> AppsEnvironment::trashFilesFolders() const {
  std::vector<std::string> folders;
  for (const std::string& folder : trashOrSystem().trashDirectories()) folders.push_back(folder + "/files");
  return folders;
}

}  // namespace bm
