#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bm {

// Why the vault refuses a path. The case names are also the text after
// "vault denied: " in a re-validation's refusal, so they are spelled as the
// enumerators. Five are declared for their position only: the vault never
// assigns datalessStateChanged, snapshotStore, multiplyLinked,
// nonTrashableVolume or tooShallow.
enum class VaultDenyReason {
  systemPath,
  protectedUserDir,
  symlinkInPath,
  datalessFile,
  datalessStateChanged,
  cloudStorage,
  photosLibraryInternal,
  snapshotStore,
  gitWorkingTree,
  multiplyLinked,
  protectedDescendant,
  sizeChangedSinceScan,
  nonTrashableVolume,
  tooShallow,
  outsideGrantedScope,
  stalePlan,
  unreadable,
  identityChanged,
};

inline constexpr int vaultDenyReasonCount = 18;

const char* toString(VaultDenyReason reason);
std::optional<VaultDenyReason> parseVaultDenyReason(std::string_view text);

}  // namespace bm
