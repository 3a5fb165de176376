#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "disk/LocalSnapshots.h"

namespace bm {

class ProcessRunner;

// snapper, found in the system's program folders (never through $PATH or a
// shell) and run through the process runner with a time limit: 60 s for a
// listing, 300 s for a deletion; the caller's stop ends a run at once
// (SIGTERM to its process group, SIGKILL a moment later). Where no snapper is
// installed it is unavailable and starts nothing. A run that times out is a
// failure marked so, never a success. Once snapper has exited, a
// process it left holding its output gets a short grace and is ended: what
// snapper wrote stands as its answer. Its texts are read in the C locale.
class SnapperRunner final : public SnapshotCommandRunner {
 public:
  static constexpr const char* kSystemFolders = "/usr/sbin:/usr/bin:/sbin:/bin";

  // `folders` (a PATH-style list) is where snapper is looked for; tests hand
  // a private folder holding a fake. Without `processes` it runs snapper
  // through a system runner of its own.
  explicit SnapperRunner(std::string folders = kSystemFolders);
  SnapperRunner(std::string folders, ProcessRunner& processes);
  ~SnapperRunner() override;

  bool isAvailable() const override;
  SnapshotCommandResult run(const std::vector<std::string>& arguments, const std::stop_token& stop = {}) override;

  // How long snapper's output may stay open after it exited, and how long a
  // run told to end has before it is killed.
  static constexpr std::chrono::milliseconds kExitGrace{1000};

  static std::chrono::milliseconds timeLimit(const std::vector<std::string>& arguments);

 private:
  std::unique_ptr<ProcessRunner> ownProcesses_;  // when none was handed
  std::optional<std::string> program_;
  ProcessRunner& processes_;
};

// Whether Timeshift is set up on this system (its settings file exists
// below `root`). Its snapshots are readable only by root.
bool timeshiftInstalled(const std::string& root = "/");

}  // namespace bm
