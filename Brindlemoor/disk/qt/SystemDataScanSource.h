#pragma once

#include <QObject>

#include "disk/SystemDataScanFacts.h"

namespace bm {

// The home scan's facts as the System Data views see them: whoever owns the
// scan keeps them current, the card and the sheet redraw on each change.
class SystemDataScanSource : public QObject {
  Q_OBJECT

 public:
  explicit SystemDataScanSource(QObject* parent = nullptr) : QObject(parent) {}

  const SystemDataScanFacts& scanFacts() const { return facts_; }
  // Notifies only when the facts change.
  void setScanFacts(SystemDataScanFacts facts);

 signals:
  void scanFactsChanged();

 private:
  SystemDataScanFacts facts_;
};

}  // namespace bm
