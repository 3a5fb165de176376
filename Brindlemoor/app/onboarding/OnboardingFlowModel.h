#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/onboarding/OnboardingProgress.h"
#include "assistant/IntelligenceProvider.h"
#include "kit/BMColor.h"

namespace bm {

class IntelligenceCenter;
class PreferenceStore;

// One summary chip of the ready step.
struct OnboardingChip {
  QString text;
  bool on = false;
  BMAdaptiveColor tint;
  bool operator==(const OnboardingChip&) const = default;
};

// The state of one onboarding run: the step on screen (stored on every
// change), the direction of the last move, the access answer and the
// assistant picked on the assistant step; and what each button does.
class OnboardingFlowModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bm::OnboardingStep step READ step NOTIFY stepChanged)
  Q_PROPERTY(bool diskAccess READ diskAccess WRITE setDiskAccess NOTIFY diskAccessChanged)

 public:
  struct Environment {
    PreferenceStore* preferences = nullptr;
    IntelligenceCenter* intelligence = nullptr;
    std::function<bool()> hasDiskAccess;  // blocking, time-limited
    std::function<bool()> trayAvailable;  // absent: the desktop shows one
  };

  // Without a starting step the flow opens where the resume rule says.
  OnboardingFlowModel(Environment environment, std::optional<OnboardingStep> start = std::nullopt,
                      QObject* parent = nullptr);

  OnboardingStep step() const { return step_; }
  int position() const { return static_cast<int>(step_); }
  bool forward() const { return forward_; }
  // The step the flow resumed at past the access step, if it did.
  std::optional<OnboardingStep> resumedPastAccess() const { return resumedPastAccess_; }
  bool showsResumeNote() const { return resumedPastAccess_ == step_; }
  bool diskAccess() const { return diskAccess_; }
  void setDiskAccess(bool granted);
  std::optional<IntelligenceProvider> aiChoice() const { return aiChoice_; }
  void setAiChoice(std::optional<IntelligenceProvider> choice);
  IntelligenceCenter* intelligence() const { return env_.intelligence; }
  PreferenceStore* preferences() const { return env_.preferences; }

  // Moves by `count` steps, held to the first and last.
  void advance(int count);
  void connectAssistant(IntelligenceProvider provider);
  void skipAssistant();
  // Marks the onboarding completed, records the assistant question as
  // answered, then tells `finished`.
  void finish(bool startSweep);

  // The picked assistant has been found installed (Connect is offered).
  bool chosenAssistantInstalled() const;
  std::vector<OnboardingChip> summaryChips() const;

 signals:
  void stepChanged();
  void diskAccessChanged();
  void aiChoiceChanged();
  void finished(bool startSweep);

 private:
  Environment env_;
  OnboardingStep step_ = OnboardingStep::welcome;
  bool forward_ = true;
  std::optional<OnboardingStep> resumedPastAccess_;
  bool diskAccess_ = false;
  std::optional<IntelligenceProvider> aiChoice_;
};

}  // namespace bm
