#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "app/onboarding/OnboardingFlowModel.h"

namespace bm {

// One summary chip: a dot and the words on a capsule, in its tint when on.
class OnbChip : public QWidget {
  Q_OBJECT
 public:
  explicit OnbChip(OnboardingChip chip, QWidget* parent = nullptr);
  const OnboardingChip& chip() const { return chip_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  OnboardingChip chip_;
};

// The last step: set-up is done, what is on and off, and the round Sweep.
class OnbReadyStep : public QWidget {
  Q_OBJECT
 public:
  OnbReadyStep(std::vector<OnboardingChip> summary, std::function<void()> onSweep, QWidget* parent = nullptr);
};

}  // namespace bm
