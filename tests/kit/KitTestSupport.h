#pragma once

#include <QImage>
#include <QStringList>
#include <QtGlobal>

namespace bm {

// Collects Qt's warnings while it lives.
class WarningCatcher {
 public:
  WarningCatcher();
  ~WarningCatcher();
  QStringList messages() const;
};

// Whether two colours are within `tolerance` on every channel.
bool near(QRgb a, QRgb b, int tolerance = 3);

}  // namespace bm
