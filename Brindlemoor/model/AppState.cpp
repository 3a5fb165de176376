/*
 * Holds the two flag maps in memory and fills them from the store at construction and on each
 * loadPrefs; the setters signal real changes but write nothing to the store.
 */
#include "model/AppState.h"

#include "platform/PreferenceStore.h"

namespace bm {
namespace {

// Keys are target ids ("browser_caches") or a target's path
// ("browser_caches/chrome_cache").
std::optional<FlagMap> readFlags(const PreferenceStore& store, const std::string& key) {
  std::optional<std::string> data = store.dataValue(key);
  if (!data) return std::nullopt;
  return decodeFlagMap(*data);
}

}  // namespace

AppState::AppState(PreferenceStore& store, QObject* parent) : QObject(parent), store_(store) {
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

void AppState::loadPrefs() {
  // An absent key leaves the map as it is; stored bytes that don't decode give an empty map, which
  // means everything is on.
  if (store_.dataValue(scanPrefsKey)) setScanPrefs(readFlags(store_, scanPrefsKey).value_or(FlagMap{}));
  if (store_.dataValue(cleanPrefsKey)) setCleanPrefs(readFlags(store_, cleanPrefsKey).value_or(FlagMap{}));
}

}  // namespace bm
