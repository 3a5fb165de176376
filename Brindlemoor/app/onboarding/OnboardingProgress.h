#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace bm {

class PreferenceStore;

// The onboarding's steps, in order, with the numbers they are stored as.
enum class OnboardingStep { welcome = 0, access = 1, companion = 2, ai = 3, ready = 4 };
inline constexpr int kOnboardingStepCount = 5;

std::optional<OnboardingStep> onboardingStepFromRaw(int64_t raw);

namespace onboardingKeys {
inline constexpr const char* step = "bm.onboarding.v2.step";
inline constexpr const char* completed = "bm.onboarding.v2.completed";
}  // namespace onboardingKeys

// Where a new onboarding opens: the saved step; past the access step when
// that is the saved one and access is now there (then `resumed`); welcome
// once the onboarding was completed, or for a saved value that makes no sense.
struct OnboardingResumePoint {
  OnboardingStep step = OnboardingStep::welcome;
  bool resumed = false;
  bool operator==(const OnboardingResumePoint&) const = default;
};
OnboardingResumePoint onboardingResumePoint(const PreferenceStore& preferences,
                                            const std::function<bool()>& hasDiskAccess);

void saveOnboardingStep(PreferenceStore& preferences, OnboardingStep step);
// The completion flag set, the saved step removed.
void markOnboardingCompleted(PreferenceStore& preferences);
bool onboardingCompleted(const PreferenceStore& preferences);

}  // namespace bm
