#pragma once

#include <string>
#include <utility>

namespace bm {

// Why Put Back left an item in the Trash, compared by value and worded by the
// screen that shows it.
struct PutBackReason {
  enum class Kind {
    notPlainPath,       // its recorded place is not a plain path
    outsideHome,        // its recorded place is outside the home folder
    inTrash,            // its recorded place is in the Trash
    staysWhole,         // its recorded place is a folder never moved whole
    personal,           // its recorded place is among personal files or secrets
    goneFromTrash,      // the Trash no longer holds it
    trashPlaceLinked,   // a folder of its place in the Trash is a symbolic link
    noIdentity,         // no identity was recorded for it
    otherInTrashPlace,  // another item is in its place in the Trash
    notUtf8,            // its former path held bytes this record does not keep
    wayBackLinked,      // a folder on its way back is a symbolic link
    wayBackMoved,       // a folder on its way back was moved while it went back; `error`: why
                        // it could not return to the Trash (0: it did), `detail`: where it lies
                        // then ("" when the system could not say)
    nameTaken,          // an item with that name is already there
    unsafeFileSystem,   // its file system cannot move it back without risk
    emptied,            // it was emptied from the Trash
    leftElsewhere,      // an earlier Put Back could not return it to the Trash; `detail`: where it lies
    systemError,        // `error` says why
    failed,             // `detail` says why
    stopped,            // the run stopped; `detail` says why
  };
  PutBackReason() = default;
  PutBackReason(Kind kind, int error = 0, std::string detail = {})  // NOLINT: a kind is a reason
      : kind(kind), error(error), detail(std::move(detail)) {}

  Kind kind = Kind::failed;
  int error = 0;       // systemError: the errno
  std::string detail;  // failed, stopped: what the failure said; wayBackMoved, leftElsewhere: where it lies

  bool operator==(const PutBackReason&) const = default;
};

// Out of the Trash and not back where it was: a Put Back whose undo failed,
// now or in an earlier run. `detail` says where it lies.
bool leftOutsideTheTrash(const PutBackReason& reason);

// The kind's name, for the log.
const char* toString(PutBackReason::Kind kind);
// The kind's name and what the error or the failure said, for the log.
std::string logText(const PutBackReason& reason);

}  // namespace bm
