#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/SystemAccessModel.h"
#include "app/onboarding/CompanionStep.h"
#include "app/onboarding/DiskAccessProbe.h"
#include "app/onboarding/OnboardingFlowModel.h"

class QAbstractButton;
class QHBoxLayout;
class QVariantAnimation;

namespace bm {

class BMButton;
class ScanModel;

// The first-run walk-through that fills the main window until it is
// finished: progress dots, the step (sliding in the direction of travel), the
// resume note, and the bar of Back and the step's buttons. `onFinish` gets
// whether to start a Sweep.
class OnboardingFlow : public QWidget {
  Q_OBJECT
 public:
  struct Dependencies {
    PreferenceStore* preferences = nullptr;
    IntelligenceCenter* intelligence = nullptr;
    DiskAccessProbe probe;
    OnbCompanionStep::Services companion;
    SystemAccessModel::Probes access;  // of the window's home
  };

  OnboardingFlow(ScanModel& scan, std::function<void(bool startSweep)> onFinish, Dependencies dependencies,
                 std::optional<OnboardingStep> start = std::nullopt, QWidget* parent = nullptr);

  OnboardingFlowModel& model() { return *model_; }
  QWidget* resumeNote() const { return note_; }
  // The titles of the bar's buttons, left to right ("Back" first when shown).
  QStringList barTitles() const;
  // Presses the bar's button with that title; false when there is none.
  bool press(const QString& title);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* makeStep(OnboardingStep step);
  void showStep(bool animated);
  void rebuildBar();
  void placeChildren();

  ScanModel& scan_;
  std::function<void(bool)> onFinish_;
  Dependencies deps_;
  OnboardingFlowModel* model_;
  QWidget* dots_;
  QWidget* area_;
  QPointer<QWidget> stepView_;
  QPointer<QWidget> leaving_;
  QVariantAnimation* slide_ = nullptr;
  QWidget* note_;
  QWidget* bar_;
  QHBoxLayout* barLayout_;
  std::vector<QWidget*> barWidgets_;
  std::vector<QAbstractButton*> buttons_;
  QAbstractButton* defaultButton_ = nullptr;
};

}  // namespace bm
