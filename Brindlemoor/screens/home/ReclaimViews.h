#pragma once

#include <QWidget>

namespace bm {

class BMButton;
class BMResultView;
class BMSpinner;
class BMSymbolView;
class BMText;
class ScanModel;

// The quiet screen while ticked findings are checked and then moved: which of
// the two is under way, and Cancel while checking (a move is not stopped from
// here). Follows the model's stage.
class ReclaimProgressView : public QWidget {
  Q_OBJECT

 public:
  explicit ReclaimProgressView(ScanModel& scan, QWidget* parent = nullptr);

  BMText* phaseText() const { return phase_; }
  BMButton* cancelButton() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void apply();

  ScanModel& scan_;
  BMSpinner* spinner_;
  BMSymbolView* hourglass_;
  BMText* phase_;
  BMButton* cancel_;
};

// The outcome of a reclaim of findings: the result card filled from the
// model, with Put it all back and Back to the list wired to it; the whole card
// ignores input while a Put Back runs.
class ReclaimResultView : public QWidget {
  Q_OBJECT

 public:
  explicit ReclaimResultView(ScanModel& scan, QWidget* parent = nullptr);

  BMResultView* card() const { return card_; }

 protected:
  // The free space it shows is read again each time it is shown.
  void showEvent(QShowEvent* event) override;

 private:
  void apply();

  ScanModel& scan_;
  BMResultView* card_;
};

}  // namespace bm
