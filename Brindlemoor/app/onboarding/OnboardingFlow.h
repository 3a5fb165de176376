#pragma once

#include <QWidget>
#include <functional>

namespace bm {

class ScanModel;

// The first-run walk-through that fills the main window until it is
// finished; `onFinish` gets whether to start a Sweep.
class OnboardingFlow : public QWidget {
  Q_OBJECT
 public:
  OnboardingFlow(ScanModel& scan, std::function<void(bool startSweep)> onFinish, QWidget* parent = nullptr);

 private:
  ScanModel& scan_;
  std::function<void(bool)> onFinish_;
};

}  // namespace bm
