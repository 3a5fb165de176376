#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "screens/today/TodayFacts.h"

class QGridLayout;

namespace bm {

class BMCapacityRing;
class BMRollingNumber;
class BMSpinner;
class BMText;

// Today's left column: the ring of where the disk's space went with the free
// space in its centre, and the legend of the same segments two to a row.
class TodayCapacity : public QWidget {
  Q_OBJECT

 public:
  explicit TodayCapacity(QWidget* parent = nullptr);
  void setFacts(const TodayFacts& facts);

  // What shows, for tests: the centre's lines (none but a spinner before the
  // first storage report) and the legend's cells, row by row.
  QStringList centreLines() const;
  bool showsSpinner() const;
  std::vector<QStringList> legendRows() const;

 private:
  void setSegments(const std::vector<StorageBarPiece>& pieces);

  BMCapacityRing* ring_;
  BMSpinner* spinner_;
  QWidget* centre_;
  BMRollingNumber* free_;
  BMText* of_;
  QWidget* noteHolder_;
  BMText* note_;
  QWidget* legend_;
  QGridLayout* grid_;
  std::optional<std::vector<StorageBarPiece>> pieces_;
};

}  // namespace bm
