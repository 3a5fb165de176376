/*
 * Builds one policy from the given paths and returns a check that owns a share of it, so later
 * calls reuse it.
 */
#include "reviews/qt/ReviewProtection.h"

#include "vault/VaultPolicy.h"

namespace bm {

ReviewProtectionCheck vaultReviewProtection(std::shared_ptr<const PathPolicy> paths) {
  auto policy = std::make_shared<const VaultPolicy>(VaultPolicy::defaultPolicy(std::move(paths)));
  return [policy](const std::vector<std::string>& requested, const std::string& home) {
    return policy->refusals(requested, home);
  };
}

}  // namespace bm
