/*
 * Takes a snapshot of the processes under a proc tree and answers from it whether a program,
 * Flatpak app or snap is running. The queries read only the list they are given, so one snapshot
 * can serve several of them, but it does not follow later starts and exits.
 */
#include "platform/RunningApps.h"

#include <dirent.h>
#include <unistd.h>

#include "platform/BoundedFile.h"

namespace bm {
namespace {

// Process folders are named by their PID alone, which tells them from entries such as "self" or
// "meminfo".
bool isNumber(const char* name) {
  if (!*name) return false;
  for (; *name; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

std::string linkTarget(const std::string& path) {
  char buffer[4096];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace

std::vector<RunningProcess> runningProcesses(const std::string& procRoot) {
  std::vector<RunningProcess> processes;
  DIR* dir = ::opendir(procRoot.c_str());
  if (!dir) return processes;
  while (dirent* entry = ::readdir(dir)) {
    if (!isNumber(entry->d_name)) continue;
    const std::string folder = procRoot + "/" + entry->d_name;
    RunningProcess process;
    process.exe = linkTarget(folder + "/exe");
    const BoundedFile cgroup = readBoundedFile(folder + "/cgroup", kConfigFileSizeLimit);
    if (cgroup.contents) process.cgroup = *cgroup.contents;
    // One of the two is enough: a process whose exe link cannot be read can still be matched by
    // its control group.
    if (!process.exe.empty() || !process.cgroup.empty()) processes.push_back(std::move(process));
  }
  ::closedir(dir);
  return processes;
}

bool runsProgramAt(const std::vector<RunningProcess>& processes, const std::string& path) {
  if (path.empty()) return false;
  // The closing slash keeps "/opt/app" from matching "/opt/apple/run", while "/opt/app/run" still
  // matches.
  const std::string below = path.back() == '/' ? path : path + "/";
  for (const RunningProcess& process : processes)
    if (process.exe == path || process.exe.rfind(below, 0) == 0) return true;
  return false;
}

namespace {

bool anyControlGroupHolds(const std::vector<RunningProcess>& processes, const std::string& marker) {
  for (const RunningProcess& process : processes)
    if (process.cgroup.find(marker) != std::string::npos) return true;
  return false;
}

}  // namespace

bool runsFlatpakApp(const std::vector<RunningProcess>& processes, const std::string& identifier) {
  // The closing "-" ends the identifier, so "org.x.App" does not match
  // "app-flatpak-org.x.App2-7.scope". Without the check for empty, a blank identifier would be
  // searched for as "app-flatpak--".
  return !identifier.empty() && anyControlGroupHolds(processes, "app-flatpak-" + identifier + "-");
}

bool runsSnap(const std::vector<RunningProcess>& processes, const std::string& name) {
  return !name.empty() && anyControlGroupHolds(processes, "snap." + name + ".");
}

}  // namespace bm
