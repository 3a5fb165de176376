#include "model/AppState.h"

#include <array>

#include "platform/PreferenceStore.h"
#include "vault/FormerTargetIds.h"

namespace bm {
namespace {

struct LegacyKey {
  const char* key;
  bool scan;  // into the scan map, else the clean map
};

// Read in this order: where both modes set one key, the deep mode wins.
constexpr std::array<LegacyKey, 4> legacyPrefKeys{{
    {"com.brindlemoor.clean.scanPrefs", true},
    {"com.brindlemoor.clean.cleanPrefs", false},
    {"com.brindlemoor.deep.scanPrefs", true},
    {"com.brindlemoor.deep.cleanPrefs", false},
}};

constexpr std::array<const char*, 6> retiredKeys{
    "com.brindlemoor.cleanSelections",  "com.brindlemoor.deepSelections", "com.brindlemoor.clean.scanPrefs",
    "com.brindlemoor.clean.cleanPrefs", "com.brindlemoor.deep.scanPrefs", "com.brindlemoor.deep.cleanPrefs",
};

// Keys are target ids ("browser_caches") or a target's path
// ("browser_caches/chrome_cache"); a renamed target's flags stay with it.
std::optional<FlagMap> readFlags(const PreferenceStore& store, const std::string& key) {
  std::optional<std::string> data = store.dataValue(key);
  if (!data) return std::nullopt;
  std::optional<FlagMap> stored = decodeFlagMap(*data);
  if (!stored) return std::nullopt;
  FlagMap flags, renamed;
  for (const auto& [name, on] : *stored) {
    const size_t slash = name.find('/');
    const std::string target = currentTargetId(name.substr(0, slash));
    const std::string current = slash == std::string::npos ? target : target + name.substr(slash);
    (current == name ? flags : renamed)[current] = on;
  }
  flags.merge(renamed);  // a flag stored under the current id is the newer choice
  return flags;
}

// Adds the migrated flags to what the current key already holds; a current
// value is the user's latest choice and is never replaced by an older one.
void mergeInto(PreferenceStore& store, const std::string& key, const FlagMap& migrated) {
  if (migrated.empty()) return;
  FlagMap merged = readFlags(store, key).value_or(FlagMap{});
  for (const auto& [name, on] : migrated) merged.emplace(name, on);
  store.setData(key, encodeFlagMap(merged));
}

}  // namespace

AppState::AppState(PreferenceStore& store, QObject* parent) : QObject(parent), store_(store) {
  migrateLegacyPrefs();
  loadPrefs();
}

void AppState::setScanPrefs(const FlagMap& prefs) {
  if (prefs == scanPrefs_) return;
  scanPrefs_ = prefs;
  emit scanPrefsChanged();
}

void AppState::setCleanPrefs(const FlagMap& prefs) {
  if (prefs == cleanPrefs_) return;
  cleanPrefs_ = prefs;
  emit cleanPrefsChanged();
}

void AppState::migrateLegacyPrefs() {
  FlagMap scan;
  FlagMap clean;
  for (const LegacyKey& legacy : legacyPrefKeys) {
    std::optional<FlagMap> flags = readFlags(store_, legacy.key);
    if (!flags) continue;
    FlagMap& into = legacy.scan ? scan : clean;
    for (const auto& [name, on] : *flags) into[name] = on;
  }
  mergeInto(store_, scanPrefsKey, scan);
  mergeInto(store_, cleanPrefsKey, clean);
  for (const char* key : retiredKeys) store_.remove(key);
}

void AppState::loadPrefs() {
  if (store_.dataValue(scanPrefsKey)) setScanPrefs(readFlags(store_, scanPrefsKey).value_or(FlagMap{}));
  if (store_.dataValue(cleanPrefsKey)) setCleanPrefs(readFlags(store_, cleanPrefsKey).value_or(FlagMap{}));
}

}  // namespace bm
