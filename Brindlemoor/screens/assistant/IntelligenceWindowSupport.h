#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

#include "screens/assistant/AskSources.h"

namespace bm {

class AskOverlay;
class BMSheetHost;
class IntelligenceCenter;
class IntelligenceOnboardingSheet;
class PreferenceStore;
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

    // `preferences` and the process environment.
    static Environment system(PreferenceStore& preferences);
  };

  // Where the onboarding sheet shows: the window's one sheet host, so it
  // never covers another sheet.
  struct SheetSlot {
    // Whether a sheet shows now.
    std::function<bool()> isPresenting;
    // Shows `sheet` (the slot takes it); Escape runs `onEscape`.
    std::function<void(QWidget* sheet, std::function<void()> onEscape)> present;
    // Closes `sheet` if it still shows.
    std::function<void(QWidget* sheet)> dismiss;

    // A host of the support's own over `window`.
    static SheetSlot own(QWidget* window);
  };

  // `content` is the window's page area; `window` hosts the overlay (and the
  // sheet, through its own host).
  IntelligenceWindowSupport(QWidget* window, QWidget* content, ScanModel* scan, SweepModel* sweep,
                            SystemDataSource* systemData, AskChipHandler onOpen, IntelligenceCenter& center,
                            Environment environment);
  // Over Ask sources of any kind and the window's sheet slot; `follow` as
  // AskOverlay's.
  using Follow = std::function<void(QObject* context, std::function<void()> changed)>;
  IntelligenceWindowSupport(QWidget* window, QWidget* content, AskSources sources, Follow follow, AskChipHandler onOpen,
                            SheetSlot sheets, Environment environment);
  // Takes the overlay away and gives the content back.
  ~IntelligenceWindowSupport() override;

  // Whether any of the development hooks is present.
  static bool developmentHookPresent(const std::function<bool(const char*)>& hasVariable);

  // The onboarding check; runs each time the content is shown.
  void check();
  // Presents the onboarding sheet now, unless it or another sheet shows; the
  // check calls it once every condition holds.
  void offer();
  IntelligenceOnboardingSheet* onboardingSheet() const;
  AskOverlay* overlay() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool mayOffer() const;
  void followAsk();

  QPointer<QWidget> content_;
  IntelligenceCenter& center_;
  Environment environment_;
  QPointer<AskOverlay> overlay_;
  SheetSlot sheets_;
  QPointer<IntelligenceOnboardingSheet> sheet_;
  bool disabledContent_ = false;
  std::shared_ptr<int> checkGeneration_ = std::make_shared<int>(0);
};

}  // namespace bm
