#pragma once

#include <QWidget>

#include "kit/BMColor.h"
#include "scan/Verdicts.h"

namespace bm {

// The colours a verdict is drawn in, made anew on every request: its solid
// marker, its text and symbol colour, and the pale fill behind it. Green for
// rebuilds, amber for redownload, slate for the other three.
namespace BMVerdictColors {
BMAdaptiveColor dot(BMVerdict verdict);
BMAdaptiveColor tint(BMVerdict verdict);
BMAdaptiveColor wash(BMVerdict verdict);
}  // namespace BMVerdictColors

// The pill's words.
QString verdictTitle(BMVerdict verdict);

// One verdict as a small capsule: a dot (a shield for protected items) and two
// or three plain words, at its ideal size.
class BMVerdictPill : public QWidget {
  Q_OBJECT

 public:
  explicit BMVerdictPill(BMVerdict verdict, QWidget* parent = nullptr);
  void setVerdict(BMVerdict verdict);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BMVerdict verdict_;
};

}  // namespace bm
