#pragma once

#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "apps/InstallerAppMatcher.h"
#include "apps/InstallerRecords.h"

namespace bm {

// Disk images and installer packages at the top of the download folder
// whose app is installed no earlier than the installer last changed:
// planned, and re-checked from scratch right before one moves. Never enters
// a folder, follows a link or reads an installer.
struct InstallerLane {
  using Classified = std::variant<InstallerPlanItem, InstallerRefusedEntry>;

  std::string downloads;  // the user's download folder
  std::vector<std::string> applicationRoots;

  // Items and refusals under a fresh token. With a stop that can be
  // requested, a stop throws CleanerError OperationCancelled; problems with
  // the download folder are warnings.
  InstallerPlan plan(std::stop_token stop = {}) const;

  // One entry of the open download folder.
  Classified classify(int downloadsFd, const std::string& name, const InstallerAppMatcher& matcher,
                      const std::string& planNonce) const;

  // Returns when the item may move now; throws CleanerError SafetyViolation
  // "installer denied: <reason>" otherwise.
  void revalidate(const InstallerPlanItem& item, const std::string& planNonce) const;
};

}  // namespace bm
