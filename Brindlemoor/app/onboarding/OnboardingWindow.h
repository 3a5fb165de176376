#pragma once

#include <QWidget>
#include <functional>

#include "app/onboarding/OnboardingFlow.h"

namespace bm {

// The onboarding shown again from Help → "Welcome to Brindlemoor…": its own
// window over the main one, so the main window keeps its size, place and
// maximised state. Finishing closes it; `onFinish` gets whether to start a
// Sweep.
class OnboardingWindow : public QWidget {
  Q_OBJECT
 public:
  OnboardingWindow(ScanModel& scan, OnboardingFlow::Dependencies dependencies, std::function<void(bool)> onFinish,
                   QWidget* mainWindow);

  OnboardingFlow* flow() const { return flow_; }
  // The size of the flow's content, as the main window had it.
  static constexpr QSize kContentSize{960, 660};

  // Shows the window centred on the main window, inside the screen's free
  // area, and brings it to the front.
  void present();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  OnboardingFlow* flow_;
};

}  // namespace bm
