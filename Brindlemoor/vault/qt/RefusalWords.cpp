/*
 * Maps each refusal to one short phrase for the screen. sentence() chooses by kind and hands a
 * protected place on to placeText() and a working tree to project(). The phrases needed by both
 * sentence() and placeText() sit in small helpers, which call RefusalWords::tr to stay in the
 * class's translation context.
 */
#include "vault/qt/RefusalWords.h"

namespace bm {
namespace {

QString outside() {
  return RefusalWords::tr("Outside what Brindlemoor may move");
}

QString personal() {
  return RefusalWords::tr("In a folder where Brindlemoor moves nothing picked by hand");
}

QString cloud() {
  return RefusalWords::tr("In a cloud folder");
}

QString placeText(ProtectionReason place) {
  switch (place) {
    case ProtectionReason::cloudStorage:
      return cloud();
    case ProtectionReason::photoLibrary:
      return RefusalWords::tr("Inside a photo library");
    case ProtectionReason::outsideHome:
      return outside();
    case ProtectionReason::systemFile:
      return RefusalWords::tr("Swap space Linux is using");
    // These places have no words of their own here and leave the switch for the picked-by-hand
    // phrase, as would a value that is none of the enumerators.
    case ProtectionReason::personalPlace:
    case ProtectionReason::secretName:
    case ProtectionReason::staysWhole:
    case ProtectionReason::trash:
      break;
  }
  return personal();
}

}  // namespace

QString RefusalWords::sentence(const Refusal& reason) {
  switch (reason.kind) {
    case RefusalKind::protectedPlace:
      // The place is optional; a refusal without one gets the picked-by-hand phrase.
      return reason.place ? placeText(*reason.place) : personal();
    case RefusalKind::systemPath:
    case RefusalKind::outsideGrantedScope:
      return outside();
    case RefusalKind::symlinkInPath:
    case RefusalKind::unreadable:
      return tr("Couldn't be checked safely");
    case RefusalKind::datalessFile:
      return cloud();
    case RefusalKind::gitWorkingTree:
      // With no tool recorded project() still gives a noun, so this reads "Inside a
      // version-control project".
      return tr("Inside %1").arg(project(reason.versionControl));
    case RefusalKind::multiplyLinked:
      return tr("Has other names on this disk (hard links)");
    case RefusalKind::protectedDescendant:
      return tr("Holds something Brindlemoor won't move");
    case RefusalKind::othersItem:
      return tr("Another account's, which yours may not move");
    // These four share the phrase after the switch.
    case RefusalKind::sizeChangedSinceScan:
    case RefusalKind::stalePlan:
    case RefusalKind::identityChanged:
    case RefusalKind::matchChanged:
      break;
  }
  return tr("Changed since Brindlemoor looked");
}

QString RefusalWords::project(std::optional<VersionControl> tool) {
  if (!tool) return tr("a version-control project");
  switch (*tool) {
    case VersionControl::git:
      return tr("a Git project");
    case VersionControl::mercurial:
      return tr("a Mercurial project");
    case VersionControl::subversion:
      return tr("a Subversion project");
    case VersionControl::fossil:
      return tr("a Fossil project");
  }
  return tr("a version-control project");
}

}  // namespace bm
