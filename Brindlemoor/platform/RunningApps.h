#pragma once

#include <string>
#include <vector>

namespace bm {

// What /proc tells of one running process: the program it runs and its
// control groups (where desktops file Flatpak and Snap apps).
struct RunningProcess {
  std::string exe;     // the target of /proc/PID/exe; empty when it cannot be read
  std::string cgroup;  // /proc/PID/cgroup
  bool operator==(const RunningProcess&) const = default;
};

// The processes under `procRoot` ("/proc", or a fixture tree in tests).
std::vector<RunningProcess> runningProcesses(const std::string& procRoot = "/proc");

// A process runs the file itself or a program inside the folder at `path`
// (an AppImage runs as its own file; a bundle's program lies inside it).
bool runsProgramAt(const std::vector<RunningProcess>& processes, const std::string& path);
// A process runs in the Flatpak app's control group ("app-flatpak-<id>-").
bool runsFlatpakApp(const std::vector<RunningProcess>& processes, const std::string& identifier);
// A process runs in one of the snap's control groups ("snap.<name>.").
bool runsSnap(const std::vector<RunningProcess>& processes, const std::string& name);

}  // namespace bm
