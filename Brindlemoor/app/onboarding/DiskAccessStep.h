#pragma once

#include <QTimer>
#include <QWidget>

#include "app/SystemAccessModel.h"
#include "app/onboarding/DiskAccessProbe.h"

namespace bm {

class BMText;
class OnboardingFlowModel;

// The second step: what Brindlemoor reads of the home folder, whether it can
// list it, and a live check of that while the step is shown (one probe every
// 1.5 s, off the main thread; none in snapshot mode), beside what else Linux
// gates, as the Permissions panel shows it.
class OnbDiskAccessStep : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCheckIntervalMs = 1500;

  OnbDiskAccessStep(OnboardingFlowModel& flow, DiskAccessProbe probe, SystemAccessModel::Probes access,
                    QWidget* parent = nullptr);
  const SystemAccessModel& access() const { return access_; }

  QString statusText() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void check();
  void refresh();

  OnboardingFlowModel& flow_;
  DiskAccessProbe probe_;
  SystemAccessModel access_;
  QTimer ticker_{this};
  QWidget* dot_;
  BMText* status_;
  QWidget* picture_;
};

}  // namespace bm
