#pragma once

#include <QObject>

#include "model/FlagMap.h"

namespace bm {

class PreferenceStore;

// The user's scan and clean preferences: per catalogue target (scanPrefs)
// and per target path, keyed "<target>/<path id>" (cleanPrefs), whether it is
// on. One instance per process, made by the application entry.
class AppState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bm::FlagMap scanPrefs READ scanPrefs WRITE setScanPrefs NOTIFY scanPrefsChanged)
  Q_PROPERTY(bm::FlagMap cleanPrefs READ cleanPrefs WRITE setCleanPrefs NOTIFY cleanPrefsChanged)

 public:
  static constexpr const char* scanPrefsKey = "com.brindlemoor.unified.scanPrefs";
  static constexpr const char* cleanPrefsKey = "com.brindlemoor.unified.cleanPrefs";

  explicit AppState(PreferenceStore& store, QObject* parent = nullptr);

  const FlagMap& scanPrefs() const { return scanPrefs_; }
  const FlagMap& cleanPrefs() const { return cleanPrefs_; }
  void setScanPrefs(const FlagMap& prefs);
  void setCleanPrefs(const FlagMap& prefs);

  // Reads the current keys into the two maps.
  void loadPrefs();

 signals:
  void scanPrefsChanged();
  void cleanPrefsChanged();

 private:
  PreferenceStore& store_;
  FlagMap scanPrefs_;
  FlagMap cleanPrefs_;
};

}  // namespace bm
