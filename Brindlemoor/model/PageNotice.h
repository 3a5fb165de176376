#pragma once

#include <QMetaType>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "vault/Refusal.h"
#include "vault/TrashMover.h"

namespace bm {

// What the findings page and the space map tell once a scan, a plan, a move
// or a Put Back has ended: a record of what happened, worded only by the
// screen that shows it.
struct PageNotice {
  enum class Kind {
    scanFailed,      // the scan ended with an error (`detail`)
    nothingMayMove,  // the vault refused every path (`count` of them, for `reasons`)
    nothingMoved,    // the move moved nothing (`move`: its first problem)
    putBack,         // `count` items are back where they were
    alreadyBack,     // nothing to put back: `count` items were back already
    notRestored,     // `count` put back, `remaining` could not be
    journalLost,     // `count` put back; the journal no longer holds the other `remaining`
    trashEmptied,    // `count` put back; `remaining` were emptied from the Trash
    leftOutside,     // `count` put back; `remaining` left the Trash but could not go back
  };
  Kind kind = Kind::putBack;
  int64_t count = 0;
  int64_t remaining = 0;
  std::string detail;
  std::set<Refusal> reasons;
  MoveRecord move;
  std::string home;  // the home its paths are shown against ("~/…")
  bool operator==(const PageNotice&) const = default;

  static PageNotice scanFailed(std::string error);
  static PageNotice nothingMayMove(std::set<Refusal> reasons, int64_t count);
  // Keeps only the record's first problem and the item it names.
  static PageNotice nothingMoved(const MoveRecord& record, std::string home = {});
  static PageNotice counted(Kind kind, int64_t count, int64_t remaining = 0);
};

}  // namespace bm

Q_DECLARE_METATYPE(std::optional<bm::PageNotice>)
