#pragma once

#include <QString>
#include <QWidget>

namespace bm {

class BMButton;
class BMRollingNumber;
class BMText;
class ScanModel;

// What the home scan is doing while it runs: the items examined, the folder
// it is in, the look's time against its budget with Cancel, and the biggest
// items met so far (still placeholder rows while fewer than four are known).
// Everything comes from the model; the only action is Cancel.
class ScanningView : public QWidget {
  Q_OBJECT

 public:
  explicit ScanningView(ScanModel& scan, QWidget* parent = nullptr);

  // "1:15" (minutes are never wrapped into hours).
  static QString elapsedText(double elapsed);
  // "1:15 of a 300-second look", or the look is done once past the budget.
  static QString lookText(double elapsed, double budget);
  // The share of the bar in accent, 0 to 1.
  static double fraction(double elapsed, double budget);
  // The items looked at, grouped with "," whatever the locale.
  static QString scannedCountText(int64_t count);

  // Parts, for tests.
  BMRollingNumber* countText() const { return count_; }
  BMText* nowInText() const { return nowIn_; }
  BMText* lookLine() const { return look_; }
  BMButton* cancelButton() const { return cancel_; }
  QWidget* card() const;
  // The bar's drawn share, which eases towards `targetFraction`.
  double shownFraction() const;
  double targetFraction() const;

 private:
  class Bar;
  class Card;
  void scheduleApply();
  void apply();

  ScanModel& scan_;
  BMRollingNumber* count_;
  BMText* nowIn_;
  BMText* path_;
  Bar* bar_;
  BMText* look_;
  BMButton* cancel_;
  Card* card_;
  bool applyQueued_ = false;
};

}  // namespace bm
