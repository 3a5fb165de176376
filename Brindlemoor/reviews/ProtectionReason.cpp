/*
 * Turns the vault's reason for refusing an item into the short text shown to the user. Several
 * reasons share one sentence where the difference would not help the reader.
 */
#include "reviews/ProtectionReason.h"

namespace bm {

const char* protectionReasonText(VaultDenyReason reason) {
  // There is no default, so compilers that check switches over enums can warn when a new reason
  // has no case here.
  switch (reason) {
    case VaultDenyReason::systemPath:
    case VaultDenyReason::snapshotStore:
    case VaultDenyReason::nonTrashableVolume:
    case VaultDenyReason::tooShallow:
    case VaultDenyReason::outsideGrantedScope:
      return "Outside what Brindlemoor may move";
    case VaultDenyReason::protectedUserDir:
      return "In a folder Brindlemoor never moves things from";
    case VaultDenyReason::symlinkInPath:
    case VaultDenyReason::unreadable:
      return "Couldn't be checked safely";
    case VaultDenyReason::datalessFile:
    case VaultDenyReason::datalessStateChanged:
    case VaultDenyReason::cloudStorage:
      return "In a cloud folder";
    case VaultDenyReason::photosLibraryInternal:
      return "Inside a photo library";
    case VaultDenyReason::gitWorkingTree:
      return "Inside a Git project";
    case VaultDenyReason::multiplyLinked:
      return "Has other names on this disk (hard links)";
    case VaultDenyReason::protectedDescendant:
      return "Holds something Brindlemoor won't move";
    // These break out to the last return, which is also what any value without a case gets.
    case VaultDenyReason::sizeChangedSinceScan:
    case VaultDenyReason::stalePlan:
    case VaultDenyReason::identityChanged:
      break;
  }
  return "Changed since Brindlemoor looked";
}

}  // namespace bm
