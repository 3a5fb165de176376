/*
 * Joins two stored preferences into one answer, read afresh at each isOn() call, and emits
 * changed() when a change to either key is reported.
 */
#include "screens/growth/LowDiskNoticeSetting.h"

#include <QMetaObject>
#include <QPointer>

#include "platform/PreferenceStore.h"
#include "platform/qt/MainThread.h"

namespace bm {

LowDiskNoticeSetting::LowDiskNoticeSetting(PreferenceStore& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences) {
  // Observers hear of a change on the thread that made it.
  observer_ = preferences_.addObserver([self = QPointer<LowDiskNoticeSetting>(this)](const std::string& key) {
    if (key != companionKey && key != lowDiskKey) return;
    postToMainThread(self, [self] { emit self->changed(); });
  });
}

LowDiskNoticeSetting::~LowDiskNoticeSetting() {
  // Takes the id that addObserver() returned.
  preferences_.removeObserver(observer_);
}

bool LowDiskNoticeSetting::isOn() const {
  // A key without a value counts as off.
  return preferences_.boolValue(companionKey).value_or(false) && preferences_.boolValue(lowDiskKey).value_or(false);
}

}  // namespace bm
