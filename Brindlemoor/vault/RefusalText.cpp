/*
 * Chooses the sentence shown for a refusal: the kind decides, and for protectedPlace the place's
 * reason does. Several kinds share one wording, so the text can't be turned back into a kind. The
 * results are string literals, which callers need not free.
 */
#include "vault/RefusalText.h"

namespace bm {
namespace {

constexpr const char* kOutside = "Outside what Brindlemoor may move";
constexpr const char* kPersonal = "In a folder Brindlemoor never moves things from";
constexpr const char* kCloud = "In a cloud folder";

const char* placeText(ProtectionReason place) {
  switch (place) {
    case ProtectionReason::cloudStorage:
      return kCloud;
    case ProtectionReason::photoLibrary:
      return "Inside a photo library";
    case ProtectionReason::outsideHome:
      return kOutside;
    // These reasons share the general wording after the switch, which doesn't reveal which of them
    // applied.
    case ProtectionReason::personalPlace:
    case ProtectionReason::secretName:
    case ProtectionReason::staysWhole:
    case ProtectionReason::trash:
      break;
  }
  return kPersonal;
}

}  // namespace

const char* protectionReasonText(const Refusal& reason) {
  switch (reason.kind) {
    case RefusalKind::protectedPlace:
      // A Refusal made from the bare kind carries no place, so it must be tested before it is
      // dereferenced.
      return reason.place ? placeText(*reason.place) : kPersonal;
    case RefusalKind::systemPath:
    case RefusalKind::outsideGrantedScope:
      return kOutside;
    case RefusalKind::symlinkInPath:
    case RefusalKind::unreadable:
      return "Couldn't be checked safely";
    // Reads the same as a protectedPlace refusal with cloudStorage.
    case RefusalKind::datalessFile:
      return kCloud;
    case RefusalKind::gitWorkingTree:
      return "Inside a Git project";
    case RefusalKind::multiplyLinked:
      return "Has other names on this disk (hard links)";
    case RefusalKind::protectedDescendant:
      return "Holds something Brindlemoor won't move";
    case RefusalKind::sizeChangedSinceScan:
    case RefusalKind::stalePlan:
    case RefusalKind::identityChanged:
    case RefusalKind::matchChanged:
      break;
  }
  return "Changed since Brindlemoor looked";
}

}  // namespace bm
