#pragma once

#include <QObject>
#include <functional>

#include "cleanup/CleanMode.h"
#include "companion/CompanionPreferences.h"

namespace bm {

class PreferenceStore;
class SweepModel;

// The tray companion's shared service. For now it holds what the rest of
// the app needs of it: the shared Sweep model (the main window and the tray
// watch one Sweep), the "companion.menuBar" preference and whether the tray
// item shows, and the launch that starts the free-space readings. The disk
// watcher is not here yet: isWatching stays false. Main thread only.
class CompanionCenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool menuBarInserted READ menuBarInserted NOTIFY menuBarInsertedChanged)
  Q_PROPERTY(bool isWatching READ isWatching NOTIFY isWatchingChanged)

 public:
  // What the companion needs of its surroundings; tests give their own.
  struct Environment {
    PreferenceStore* preferences = nullptr;
    // Starts the growth history's readings (once at launch).
    std::function<void()> startReadings;
    // The shared Sweep, made on first demand.
    std::function<SweepModel*(DistributionMode, QObject* parent)> makeSweep;

    static Environment live();
  };

  explicit CompanionCenter(Environment environment, QObject* parent = nullptr);
  ~CompanionCenter() override;

  static CompanionCenter& shared();

  bool menuBarInserted() const { return menuBarInserted_; }
  bool isWatching() const { return isWatching_; }
  SweepModel* sweep() const { return sweep_; }
  bool launched() const { return launched_; }
  // "companion.menuBar", absent reads as off.
  bool menuBarSetting() const;

  // Once per process: the preference defaults, the free-space readings, then
  // the tray setting.
  void launch();
  // Reads "companion.menuBar" again and shows or hides the tray item; once
  // launched, asks for the activation policy to be checked again.
  void applyMenuBarSetting();
  // Writes the setting and applies it (the tray item's own off switch).
  void setMenuBarSetting(bool on);
  // The policy a closing window leaves; nothing until launched.
  std::optional<ActivationPolicy> policyAfterWindowCloses(bool anotherNormalWindowVisible) const;

  SweepModel* ensureSweep(DistributionMode distribution);

 signals:
  void menuBarInsertedChanged();
  void isWatchingChanged();
  void sweepChanged();
  // The tray setting was applied after launch: the windows' policy may change.
  void activationPolicyCheckRequested();

 private:
  Environment env_;
  bool launched_ = false;
  bool menuBarInserted_ = false;
  bool isWatching_ = false;
  SweepModel* sweep_ = nullptr;
};

}  // namespace bm
