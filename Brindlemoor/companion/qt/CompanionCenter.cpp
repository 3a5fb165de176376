#include "companion/qt/CompanionCenter.h"

#include "disk/qt/GrowthHistory.h"
#include "platform/PreferenceStore.h"
#include "sweep/qt/SweepModel.h"

namespace bm {

CompanionCenter::Environment CompanionCenter::Environment::live() {
  Environment env;
  env.preferences = &PreferenceStore::shared();
  env.startReadings = [] { GrowthHistory::shared().startTimer(); };
  env.makeSweep = [](DistributionMode distribution, QObject* parent) {
    return new SweepModel(
        distribution, &PreferenceStore::shared(), [] { return SweepModel::loadSkippedTargets(); }, parent);
  };
  return env;
}

CompanionCenter::CompanionCenter(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
  if (env_.preferences) registerCompanionDefaults(*env_.preferences);
  menuBarInserted_ = menuBarSetting();
}

CompanionCenter::~CompanionCenter() = default;

CompanionCenter& CompanionCenter::shared() {
  static CompanionCenter* center = new CompanionCenter(Environment::live());
  return *center;
}

bool CompanionCenter::menuBarSetting() const {
  if (!env_.preferences) return false;
  return env_.preferences->boolValue(companionKeys::menuBar).value_or(false);
}

void CompanionCenter::launch() {
  if (launched_) return;
  launched_ = true;
  if (env_.preferences) registerCompanionDefaults(*env_.preferences);
  if (env_.startReadings) env_.startReadings();
  applyMenuBarSetting();
}

void CompanionCenter::applyMenuBarSetting() {
  const bool on = menuBarSetting();
  if (menuBarInserted_ != on) {
    menuBarInserted_ = on;
    emit menuBarInsertedChanged();
  }
  if (launched_) emit activationPolicyCheckRequested();
}

void CompanionCenter::setMenuBarSetting(bool on) {
  if (on == menuBarInserted_) return;
  if (env_.preferences) env_.preferences->setBool(companionKeys::menuBar, on);
  applyMenuBarSetting();
}

std::optional<ActivationPolicy> CompanionCenter::policyAfterWindowCloses(bool anotherNormalWindowVisible) const {
  if (!launched_) return std::nullopt;
  return activationPolicyAfterClose(menuBarSetting(), anotherNormalWindowVisible);
}

SweepModel* CompanionCenter::ensureSweep(DistributionMode distribution) {
  if (!sweep_ && env_.makeSweep) {
    sweep_ = env_.makeSweep(distribution, this);
    emit sweepChanged();
  }
  return sweep_;
}

}  // namespace bm
