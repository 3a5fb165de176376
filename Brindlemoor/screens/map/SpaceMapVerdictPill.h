#pragma once

#include <QWidget>

#include "kit/BMColor.h"
#include "scan/Verdicts.h"

namespace bm {

// The inspector's verdict capsule: a few words, no symbol, 20 high, always at
// its natural width.
class SpaceMapVerdictPill : public QWidget {
  Q_OBJECT

 public:
  explicit SpaceMapVerdictPill(BMVerdict verdict, QWidget* parent = nullptr);
  void setVerdict(BMVerdict verdict);
  BMVerdict verdict() const { return verdict_; }

  static QString text(BMVerdict verdict);
  static BMAdaptiveColor textColor(BMVerdict verdict);
  static BMAdaptiveColor fill(BMVerdict verdict);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BMVerdict verdict_;
};

}  // namespace bm
