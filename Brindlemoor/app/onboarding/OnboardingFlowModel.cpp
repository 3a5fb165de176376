/*
 * Holds the state of one onboarding run and turns button presses into saved preferences and
 * signals. Changes are stored before their signal goes out, so a listener that reads the model
 * gets the new value, and setting a value it already has sends nothing. Preferences and the
 * assistant centre may be null; the work that needs them is then left out while the steps still
 * move.
 */
#include "app/onboarding/OnboardingFlowModel.h"

#include <algorithm>

#include "app/onboarding/OnboardingWords.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "companion/CompanionPreferences.h"
#include "kit/BMPalette.h"
#include "platform/PreferenceStore.h"

namespace bm {

OnboardingFlowModel::OnboardingFlowModel(Environment environment, std::optional<OnboardingStep> start, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
  // Asked once, before the resume rule below needs the answer. A missing function counts as no
  // access.
  diskAccess_ = env_.hasDiskAccess && env_.hasDiskAccess();
  // A given start bypasses the resume rule, so the saved step is neither read nor overwritten
  // here.
  if (start) {
    step_ = *start;
    return;
  }
  if (!env_.preferences) return;
  const OnboardingResumePoint point = onboardingResumePoint(*env_.preferences, [this] { return diskAccess_; });
  step_ = point.step;
  if (point.resumed) {
    // Remembered so that the resume note shows on this step and disappears once the flow moves to
    // another.
    resumedPastAccess_ = point.step;
    saveOnboardingStep(*env_.preferences, point.step);
  }
}

void OnboardingFlowModel::setDiskAccess(bool granted) {
  if (diskAccess_ == granted) return;
  diskAccess_ = granted;
  emit diskAccessChanged();
}

void OnboardingFlowModel::setAiChoice(std::optional<IntelligenceProvider> choice) {
  if (aiChoice_ == choice) return;
  aiChoice_ = choice;
  emit aiChoiceChanged();
}

void OnboardingFlowModel::advance(int count) {
  // Moving back from position 0 gives -1, which is held at 0; the step is then unchanged, and
  // nothing is saved or signalled.
  const int target = std::clamp(position() + count, 0, kOnboardingStepCount - 1);
  forward_ = count > 0;
  const auto next = static_cast<OnboardingStep>(target);
  if (next == step_) return;
  step_ = next;
  if (env_.preferences) saveOnboardingStep(*env_.preferences, step_);
  emit stepChanged();
}

void OnboardingFlowModel::connectAssistant(IntelligenceProvider provider) {
  if (env_.intelligence) {
    env_.intelligence->chooseProvider(provider);
    env_.intelligence->markOnboardingAnswered();
  }
  advance(1);
}

void OnboardingFlowModel::skipAssistant() {
  if (env_.intelligence) env_.intelligence->markOnboardingAnswered();
  advance(1);
}

void OnboardingFlowModel::finish(bool startSweep) {
  // Everything is recorded before the signal, so a listener that closes the flow on finished
  // leaves no answer unsaved.
  if (env_.preferences) markOnboardingCompleted(*env_.preferences);
  if (env_.intelligence) env_.intelligence->markOnboardingAnswered();
  emit finished(startSweep);
}

bool OnboardingFlowModel::chosenAssistantInstalled() const {
  if (!aiChoice_ || !env_.intelligence) return false;
  const IntelligenceStatuses& statuses = env_.intelligence->statuses();
  const auto found = statuses.find(*aiChoice_);
  // An assistant with no status entry yet counts as not installed.
  return found != statuses.end() && found->second.phase == IntelligenceProviderStatus::Phase::installed;
}

// A tray preference that was never stored counts as off. The order of the chips is fixed: disk
// access, tray, assistant.
std::vector<OnboardingChip> OnboardingFlowModel::summaryChips() const {
  // The companion lives only where the desktop shows a tray.
  const bool tray = env_.preferences && env_.preferences->boolValue(companionKeys::tray).value_or(false) &&
                    (!env_.trayAvailable || env_.trayAvailable());
  const std::optional<IntelligenceProvider> provider = env_.intelligence ? env_.intelligence->provider() : std::nullopt;
  return {
      {diskAccess_ ? OnboardingWords::tr("Disk access on") : OnboardingWords::tr("Disk access off"), diskAccess_,
       BMPalette::accent()},
      {tray ? OnboardingWords::tr("Tray companion on") : OnboardingWords::tr("Tray companion off"), tray,
       BMPalette::accent()},
      {provider ? OnboardingWords::tr("AI: %1").arg(QString::fromUtf8(displayName(*provider).data()))
                : OnboardingWords::tr("AI off"),
       provider.has_value(), BMPalette::assistant()},
  };
}

}  // namespace bm
