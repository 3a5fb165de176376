#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant/IntelligenceProvider.h"
#include "assistant/IntelligenceTask.h"
#include "assistant/ProviderCommandLine.h"

namespace bm {

class PathPolicy;
class ProcessRunner;

// What the assistant logic needs of the machine it runs on. system() reads
// the real one; tests hand a fixture home, their own search folders and a
// fake login shell, so no test ever finds a real assistant.
struct AssistantContext {
  ProcessRunner* runner = nullptr;
  // The runner system() makes; its copies share it.
  std::shared_ptr<ProcessRunner> ownRunner;
  // The one home folder's path policy: what may be named to an assistant.
  std::shared_ptr<const PathPolicy> paths;
  std::string userName;           // the login name
  EnvironmentMap appEnvironment;  // the app's own environment
  // The user's login shell (from the password database); nothing: no lookup.
  std::optional<std::string> loginShell;
  // The folders searched for a provider's program after the login shell.
  std::function<std::vector<std::string>(IntelligenceProvider)> searchDirectories;
  std::string temporaryDirectory;  // where a task's folder is made

  std::chrono::milliseconds shellTimeLimit{8000};
  std::chrono::milliseconds probeCommandTimeLimit{15000};
  // After SIGTERM, before SIGKILL; also how long output may stay open once
  // the program exited (a helper it started holding it).
  std::chrono::milliseconds terminationGrace{3000};
  std::function<std::chrono::milliseconds(IntelligenceTask::Kind)> taskTimeLimit = bm::taskTimeLimit;

  // The real machine, for the home of `paths`.
  static AssistantContext system(std::shared_ptr<const PathPolicy> paths);
  // The home of `paths`; empty without one.
  const std::string& home() const;
  std::vector<std::string> searchFolders(IntelligenceProvider provider) const;
};

}  // namespace bm
