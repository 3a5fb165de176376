/*
 * Holds a window's section and display flags as Qt properties and tells listeners about changes.
 * The setters share one path: compare, store, then signal. The signals carry no value, so a slot
 * reads the getter and already finds the new one there.
 */
#pragma once

#include <QObject>

#include "base/BMSection.h"

namespace bm {

// The few pieces of window state the pages, the sidebar and the reactions
// share. Every setter notifies only on a change.
class WindowState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bm::BMSection section READ section WRITE setSection NOTIFY sectionChanged)
  Q_PROPERTY(bool showSystemData READ showSystemData WRITE setShowSystemData NOTIFY showSystemDataChanged)
  Q_PROPERTY(
      bool cleanupShowsCatalog READ cleanupShowsCatalog WRITE setCleanupShowsCatalog NOTIFY cleanupShowsCatalogChanged)
  Q_PROPERTY(bool showOnboarding READ showOnboarding WRITE setShowOnboarding NOTIFY showOnboardingChanged)

 public:
  // Only showOnboarding is chosen by the caller; it is set without a signal, as nothing can be
  // connected yet.
  explicit WindowState(bool showOnboarding, QObject* parent = nullptr)
      : QObject(parent), showOnboarding_(showOnboarding) {}

  BMSection section() const { return section_; }
  bool showSystemData() const { return showSystemData_; }
  bool cleanupShowsCatalog() const { return cleanupShowsCatalog_; }
  bool showOnboarding() const { return showOnboarding_; }

  void setSection(BMSection section) { set(section_, section, &WindowState::sectionChanged); }
  void setShowSystemData(bool show) { set(showSystemData_, show, &WindowState::showSystemDataChanged); }
  void setCleanupShowsCatalog(bool show) { set(cleanupShowsCatalog_, show, &WindowState::cleanupShowsCatalogChanged); }
  void setShowOnboarding(bool show) { set(showOnboarding_, show, &WindowState::showOnboardingChanged); }

 signals:
  void sectionChanged();
  void showSystemDataChanged();
  void cleanupShowsCatalogChanged();
  void showOnboardingChanged();

 private:
  // T is deduced from both the field and the value, so the two must have exactly the same type.
  template <typename T>
  void set(T& field, T value, void (WindowState::*changed)()) {
    // Setting true over true ends here, which also keeps two-way bindings from echoing back and
    // forth.
    if (field == value) return;
    field = value;
    emit(this->*changed)();
  }

  BMSection section_ = BMSection::today;
  bool showSystemData_ = false;
  bool cleanupShowsCatalog_ = false;
  bool showOnboarding_;
};

}  // namespace bm
