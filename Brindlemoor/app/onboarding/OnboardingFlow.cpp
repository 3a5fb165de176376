#include "app/onboarding/OnboardingFlow.h"

#include <QVBoxLayout>

#include "kit/BMButton.h"
#include "platform/PreferenceStore.h"

namespace bm {

OnboardingFlow::OnboardingFlow(ScanModel& scan, std::function<void(bool)> onFinish, QWidget* parent)
    : QWidget(parent), scan_(scan), onFinish_(std::move(onFinish)) {
  setObjectName("onboarding");
  auto* column = new QVBoxLayout(this);
  auto* start = new BMButton("Get started", BMButton::Style::reclaim);
  column->addStretch(1);
  column->addWidget(start, 0, Qt::AlignCenter);
  column->addStretch(1);
  connect(start, &QAbstractButton::clicked, this, [this] {
    PreferenceStore::shared().setBool("bm.onboarding.v2.completed", true);
    if (onFinish_) onFinish_(false);
  });
}

}  // namespace bm
