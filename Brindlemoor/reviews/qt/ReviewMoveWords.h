#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstdint>

namespace bm {

// A review's move words, in one translation context.
class ReviewMoveWords {
  Q_DECLARE_TR_FUNCTIONS(ReviewMoveWords)
};

}  // namespace bm

namespace bm::reviewMoveWords {

// Texts of a review's plan and move jobs, their plurals from the catalogue.
QString planJobTitle(int64_t paths);
QString planJobDetail(int64_t done, int64_t total);
QString moveJobTitle(int64_t items);
QString moveJobDetail(int64_t moved, int64_t total, uint64_t movedBytes, uint64_t totalBytes);
// The closing line of the move job; `failed` tells nothing moved.
struct MoveClosing {
  enum class Kind { done, stopped, failed };
  Kind kind = Kind::done;
  QString line;
  bool operator==(const MoveClosing&) const = default;
};
// `leftItsPlace`: an item left its place without reaching the Trash.
MoveClosing moveClosing(int64_t moved, uint64_t movedBytes, int64_t leftByStop, bool leftItsPlace = false);

}  // namespace bm::reviewMoveWords
