#pragma once

namespace bm {

class PreferenceStore;

// The companion's preference keys.
namespace companionKeys {
inline constexpr const char* tray = "companion.tray";                  // lives in the tray; default off
inline constexpr const char* showFreeText = "companion.showFreeText";  // free space beside the icon; default on
inline constexpr const char* notifyLeftovers = "companion.notify.leftovers";
inline constexpr const char* notifyLowDisk = "companion.notify.lowDisk";
inline constexpr const char* notifyDigest = "companion.notify.digest";
}  // namespace companionKeys

// Registers the defaults of the companion's preferences (they are never
// written by this).
void registerCompanionDefaults(PreferenceStore& preferences);

// Whether the app is a regular one (its windows show) or lives in the tray
// only.
enum class ActivationPolicy { regular, accessory };

// The policy once a window closes: with the tray companion on, accessory
// unless another normal window stays visible; without it, regular.
ActivationPolicy activationPolicyAfterClose(bool trayOn, bool anotherNormalWindowVisible);

}  // namespace bm
