#pragma once

#include <QWidget>

#include "disk/SystemDataBreakdown.h"

namespace bm {

// The legend of a breakdown: one row per shown part (swatch, label and
// explanation, size) and, when parts were left out for room, one line that
// counts them.
class SystemDataRows : public QWidget {
  Q_OBJECT

 public:
  SystemDataRows(const SystemDataBreakdown& breakdown, double fontSize, int maxRows, QWidget* parent = nullptr);
};

}  // namespace bm
