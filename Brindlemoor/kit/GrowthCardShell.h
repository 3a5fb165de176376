#pragma once

#include <QString>

#include "kit/BMSurfaces.h"

class QVBoxLayout;

namespace bm {

class BMText;

// The frame of the small summary cards: rows in a column 6 points apart,
// inset 14 at top and bottom and 16 at the sides, in the top leading corner
// of the kit's card surface (corner radius 14).
class GrowthCardShell : public BMPanel {
  Q_OBJECT

 public:
  explicit GrowthCardShell(QWidget* parent = nullptr);
  void addRow(QWidget* row);
  QVBoxLayout* rows() const { return rows_; }

  // The cards' text styles: the headline (20 pt semibold, digits of equal
  // width, ink) and the detail (12 pt, 2 points between lines, digits of
  // equal width, secondary ink, wrapping to its full height).
  static BMText* headline(const QString& text = {});
  static BMText* detail(const QString& text = {});

 private:
  QVBoxLayout* rows_;
};

}  // namespace bm
