/*
 * Registers the companion's defaults, with only the free-space text on, and picks the activation
 * policy from the tray setting and the windows still visible.
 */
#include "companion/CompanionPreferences.h"

#include "platform/PreferenceStore.h"

namespace bm {

void registerCompanionDefaults(PreferenceStore& preferences) {
  preferences.registerBool(companionKeys::tray, false);
  preferences.registerBool(companionKeys::showFreeText, true);
  preferences.registerBool(companionKeys::notifyLeftovers, false);
  preferences.registerBool(companionKeys::notifyLowDisk, false);
  preferences.registerBool(companionKeys::notifyDigest, false);
}

ActivationPolicy activationPolicyAfterClose(bool trayOn, bool anotherNormalWindowVisible) {
  // Without the tray, other windows make no difference.
  if (!trayOn) return ActivationPolicy::regular;
  return anotherNormalWindowVisible ? ActivationPolicy::regular : ActivationPolicy::accessory;
}

}  // namespace bm
