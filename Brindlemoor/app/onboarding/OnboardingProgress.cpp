/*
 * Keeps the onboarding's place in a preference store as a step number and a completed flag. The
 * resume point comes from checking the flag first, then the number, then disk access.
 */
#include "app/onboarding/OnboardingProgress.h"

#include "platform/PreferenceStore.h"

namespace bm {

std::optional<OnboardingStep> onboardingStepFromRaw(int64_t raw) {
  // The range is checked before the cast: with five steps, 4 becomes `ready`, while 5 and -1 give
  // nothing.
  if (raw < 0 || raw >= kOnboardingStepCount) return std::nullopt;
  return static_cast<OnboardingStep>(raw);
}

OnboardingResumePoint onboardingResumePoint(const PreferenceStore& preferences,
                                            const std::function<bool()>& hasDiskAccess) {
  if (onboardingCompleted(preferences)) return {};
  const std::optional<int64_t> saved = preferences.intValue(onboardingKeys::step);
  if (!saved) return {};
  const std::optional<OnboardingStep> step = onboardingStepFromRaw(*saved);
  if (!step) return {};
  if (*step != OnboardingStep::access) return {*step, false};
  // Access is queried just for a saved access step, and an empty function counts as no access.
  if (hasDiskAccess && hasDiskAccess()) return {OnboardingStep::companion, true};
  return {OnboardingStep::access, false};
}

void saveOnboardingStep(PreferenceStore& preferences, OnboardingStep step) {
  preferences.setInt(onboardingKeys::step, static_cast<int64_t>(step));
}

void markOnboardingCompleted(PreferenceStore& preferences) {
  preferences.setBool(onboardingKeys::completed, true);
  preferences.remove(onboardingKeys::step);
}

bool onboardingCompleted(const PreferenceStore& preferences) {
  return preferences.boolValue(onboardingKeys::completed).value_or(false);
}

}  // namespace bm
