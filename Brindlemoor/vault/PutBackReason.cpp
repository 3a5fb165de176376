/*
 * Gives a Put Back reason its log wording and picks out those that leave the item stranded;
 * logText builds on toString and adds only the parts that are set.
 */
#include "vault/PutBackReason.h"

#include "platform/FileStatus.h"

namespace bm {

const char* toString(PutBackReason::Kind kind) {
  using Kind = PutBackReason::Kind;
  switch (kind) {
    case Kind::notPlainPath:
      return "notPlainPath";
    case Kind::outsideHome:
      return "outsideHome";
    case Kind::inTrash:
      return "inTrash";
    case Kind::staysWhole:
      return "staysWhole";
    case Kind::personal:
      return "personal";
    case Kind::goneFromTrash:
      return "goneFromTrash";
    case Kind::trashPlaceLinked:
      return "trashPlaceLinked";
    case Kind::noIdentity:
      return "noIdentity";
    case Kind::otherInTrashPlace:
      return "otherInTrashPlace";
    case Kind::notUtf8:
      return "notUtf8";
    case Kind::wayBackLinked:
      return "wayBackLinked";
    case Kind::wayBackMoved:
      return "wayBackMoved";
    case Kind::nameTaken:
      return "nameTaken";
    case Kind::unsafeFileSystem:
      return "unsafeFileSystem";
    case Kind::emptied:
      return "emptied";
    case Kind::leftElsewhere:
      return "leftElsewhere";
    case Kind::systemError:
      return "systemError";
    case Kind::failed:
      return "failed";
    case Kind::stopped:
      return "stopped";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "failed";
}

bool leftOutsideTheTrash(const PutBackReason& reason) {
  // With error 0 a wayBackMoved item did return to the Trash, so it doesn't count; leftElsewhere
  // counts whatever its error.
  return (reason.kind == PutBackReason::Kind::wayBackMoved && reason.error != 0) ||
         reason.kind == PutBackReason::Kind::leftElsewhere;
}

std::string logText(const PutBackReason& reason) {
  std::string text = toString(reason.kind);
  // Zero and empty parts add no separator: nameTaken alone gives "nameTaken", failed with detail
  // "disk full" gives "failed: disk full".
  if (reason.error != 0) text += ": " + systemErrorText(reason.error);
  if (!reason.detail.empty()) text += ": " + reason.detail;
  return text;
}

}  // namespace bm
