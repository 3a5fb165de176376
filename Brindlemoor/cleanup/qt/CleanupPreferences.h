#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <string>

namespace bm {

// What the caches page reads of the shared preferences object, without
// owning it: the object (held weakly; absent once it is gone) and two maps
// it publishes. `scanPrefs`: target id -> measured; `cleanPrefs`:
// "<target id>/<path id>" -> enabled. A missing key means enabled.
struct CleanupPreferences {
  using Map = std::map<std::string, bool>;

  QPointer<QObject> owner;
  std::function<Map()> scanPrefs;
  std::function<Map()> cleanPrefs;

  bool available() const { return !owner.isNull(); }
};

}  // namespace bm
