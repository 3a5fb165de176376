#pragma once

#include <chrono>
#include <string>

#include "disk/LocalSnapshots.h"

namespace bm {

class ProcessRunner;

// The Time Machine utility at its fixed path, run through the process runner
// with a time limit (60 s for a listing, 300 s for a deletion). Linux has no
// such tool: then it is unavailable and starts nothing. A run that times out
// is a failure with its message, never a success.
class TmutilRunner final : public SnapshotCommandRunner {
 public:
  explicit TmutilRunner(std::string program = "/usr/bin/tmutil");
  TmutilRunner(std::string program, ProcessRunner& processes);

  bool isAvailable() const override;
  SnapshotCommandResult run(const std::vector<std::string>& arguments) override;

  static std::chrono::milliseconds timeLimit(const std::vector<std::string>& arguments);

 private:
  std::string program_;
  ProcessRunner& processes_;
};

}  // namespace bm
