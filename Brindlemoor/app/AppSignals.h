#pragma once

#include <QObject>

namespace bm {

// The app's own notifications between parts that do not know each other.
class AppSignals : public QObject {
  Q_OBJECT
 public:
  static AppSignals& shared();

 signals:
  // "Welcome to Brindlemoor…": the main window shows the onboarding again.
  void showOnboardingRequested();
};

}  // namespace bm
