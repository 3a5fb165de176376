#pragma once

#include <QCoreApplication>
#include <QString>

#include "disk/LocalSnapshots.h"

namespace bm {

// A snapper run that came to nothing, worded: only snapper's own words are
// quoted as what it said; the rest is what Brindlemoor saw, in its words.
class SnapperWords {
  Q_DECLARE_TR_FUNCTIONS(SnapperWords)

 public:
  // Snapper's own words, or "snapper exited with status 3", "still listed
  // after deleting", … (to follow a dash).
  static QString failure(const SnapperFailure& failure);
  // The sheet's line for a listing that failed.
  static QString listFailed(const SnapperFailure& failure);
};

}  // namespace bm
