#include "apps/AppsEnvironment.h"

#include "platform/Trash.h"
#include "vault/ReclaimJournal.h"

namespace bm {

AppsEnvironment AppsEnvironment::live() {
  AppsEnvironment environment;
  environment.folders = AppFolders::live();
  environment.now = [] { return Date::now(); };
  return environment;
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
