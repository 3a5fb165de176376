#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vault/Refusal.h"

namespace bm {

class PathPolicy;

// The paths of a review the vault would refuse to move, each with its
// reason, the home folder granted. A review sheet shields exactly these.
using ReviewProtectionCheck =
    std::function<std::map<std::string, Refusal>(const std::vector<std::string>& paths, const std::string& home)>;

// The app's: a plan under the vault's default policy for the home of
// `paths`.
ReviewProtectionCheck vaultReviewProtection(std::shared_ptr<const PathPolicy> paths);

// `selection` without the paths `protection` shields.
template <typename Selection>
Selection withoutShielded(Selection selection, const std::map<std::string, Refusal>& protection) {
  for (const auto& entry : protection) selection.erase(entry.first);
  return selection;
}

}  // namespace bm
