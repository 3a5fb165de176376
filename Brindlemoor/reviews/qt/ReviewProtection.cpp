#include "reviews/qt/ReviewProtection.h"

#include "vault/VaultPolicy.h"

namespace bm {

ReviewProtectionCheck vaultReviewProtection() {
  return [](const std::vector<std::string>& paths, const std::string& home) {
    return VaultPolicy::defaultPolicy().refusals(paths, home);
  };
}

}  // namespace bm
