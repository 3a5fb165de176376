#pragma once

#include <QString>
#include <QUuid>
#include <QWidget>
#include <vector>

#include "kit/BMColor.h"
#include "model/StorageBar.h"

namespace bm {

// One part of a quantity of bytes: its name, size, colour and two drawing
// flags (hatched: diagonal stripes; outlined: a faint ring arc only).
// Identity is the id alone; every list builds fresh ids.
struct BMStorageSegment {
  QUuid id = QUuid::createUuid();
  QString label;
  uint64_t bytes = 0;
  BMAdaptiveColor color;
  bool hatched = false;
  bool outlined = false;
};

// The segments that draw `pieces`, each with a fresh id and the storage
// palette's colour of its role.
std::vector<BMStorageSegment> bmStorageSegments(const std::vector<StorageBarPiece>& pieces);

// A horizontal capsule whose parts are as wide as their share of the total
// (unrounded, no gaps, no minimum), with a hairline along its inside edge.
// Hatched parts show the storage palette's stripes; `outlined` is the ring's alone.
class BMStorageBar : public QWidget {
  Q_OBJECT

 public:
  BMStorageBar(std::vector<BMStorageSegment> segments, double height, QWidget* parent = nullptr);
  void setSegments(std::vector<BMStorageSegment> segments);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<BMStorageSegment> segments_;
  double height_;
};

// A diagonal-stripe fill of the whole frame: stripes `a` on ground `b`, each
// stripe and gap `stripe` points wide (a stripe of zero or less: the ground).
class BMHatch : public QWidget {
  Q_OBJECT

 public:
  BMHatch(BMAdaptiveColor a, BMAdaptiveColor b, double stripe, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BMAdaptiveColor a_, b_;
  double stripe_;
};

}  // namespace bm
