#include "vault/VaultDenyReason.h"

namespace bm {
namespace {

constexpr const char* names[vaultDenyReasonCount] = {
    "systemPath",           "protectedUserDir", "symlinkInPath",         "datalessFile",
    "datalessStateChanged", "cloudStorage",     "photosLibraryInternal", "snapshotStore",
    "gitWorkingTree",       "multiplyLinked",   "protectedDescendant",   "sizeChangedSinceScan",
    "nonTrashableVolume",   "tooShallow",       "outsideGrantedScope",   "stalePlan",
    "unreadable",           "identityChanged",
};

}  // namespace

const char* toString(VaultDenyReason reason) {
  return names[static_cast<int>(reason)];
}

std::optional<VaultDenyReason> parseVaultDenyReason(std::string_view text) {
  for (int i = 0; i < vaultDenyReasonCount; ++i)
    if (text == names[i]) return static_cast<VaultDenyReason>(i);
  if (text == "timeMachine") return VaultDenyReason::snapshotStore;  // its name before a rename
  return std::nullopt;
}

}  // namespace bm
