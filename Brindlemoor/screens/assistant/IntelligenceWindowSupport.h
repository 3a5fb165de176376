#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

#include "base/BMSection.h"

namespace bm {

class AskOverlay;
class BMSheetHost;
class IntelligenceCenter;
class IntelligenceOnboardingSheet;
class ScanModel;
class SweepModel;
class SystemDataSource;

// Carries the assistant into the main window: lays the Ask overlay over the
// window (the content beneath is disabled while Ask is open), and offers the
// assistant's onboarding sheet once, to a user who finished the app's
// onboarding without answering it, chose no assistant and has one installed.
// The window's development hooks keep the sheet away.
class IntelligenceWindowSupport : public QObject {
  Q_OBJECT

 public:
  struct Environment {
    // Whether the app's own onboarding was completed.
    std::function<bool()> onboardingCompleted;
    // Whether a variable of the process environment is present (an empty value counts).
    std::function<bool(const char* name)> hasVariable;
    std::chrono::milliseconds offerDelay{900};

    // The real preferences and process environment.
    static Environment system();
  };

  // `content` is the window's page area; `window` hosts the overlay and the sheet.
  IntelligenceWindowSupport(QWidget* window, QWidget* content, ScanModel* scan, SweepModel* sweep,
                            SystemDataSource* systemData, std::function<void(BMSection)> onOpen,
                            IntelligenceCenter& center, Environment environment = Environment::system());
  ~IntelligenceWindowSupport() override;

  // Whether any of the development hooks is present.
  static bool developmentHookPresent(const std::function<bool(const char*)>& hasVariable);

  // The onboarding check; runs each time the content is shown.
  void check();
  IntelligenceOnboardingSheet* onboardingSheet() const { return sheet_; }
  AskOverlay* overlay() const { return overlay_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool mayOffer() const;
  void offer();
  void followAsk();

  QWidget* window_;
  QPointer<QWidget> content_;
  IntelligenceCenter& center_;
  Environment environment_;
  AskOverlay* overlay_;
  BMSheetHost* host_;
  QPointer<IntelligenceOnboardingSheet> sheet_;
  bool disabledContent_ = false;
  std::shared_ptr<int> checkGeneration_ = std::make_shared<int>(0);
};

}  // namespace bm
