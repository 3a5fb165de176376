#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

#include "app/PageContext.h"
#include "app/WindowModels.h"
#include "app/onboarding/OnboardingFlow.h"
#include "assistant/AskBuilders.h"
#include "base/BMSection.h"

class QStackedLayout;
class QStackedWidget;

namespace bm {

class AppState;
class BMSheetHost;
class BMSidebar;
class IntelligenceWindowSupport;
class LiveReactions;
class OnboardingWindow;
class SystemDataSource;
class WindowState;

// The main window's root view: the onboarding over the whole window until it
// is completed, else the sidebar and the page of the chosen section over the
// aurora, with the overlays and sheets above. Owns the window's models and
// state and runs their reactions.
class MainView : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* onboardingCompletedKey = "bm.onboarding.v2.completed";
  // How long the first set-up waits for a first paint that does not come.
  static constexpr int kFirstPaintWaitMs = 1000;

  MainView(AppState& appState, WindowModels::Dependencies dependencies, QWidget* parent = nullptr);
  ~MainView() override;

  WindowModels& models() const { return *models_; }
  WindowState& state() const { return *state_; }
  LiveReactions& reactions() const { return *reactions_; }
  BMSidebar* sidebar() const { return sidebar_; }
  // The page shown for the current section (built on first use).
  QWidget* currentPage() const;
  BMSheetHost* sheetHost() const { return sheetHost_; }
  // The assistant's part of the window (the Ask overlay and the offer of the
  // assistant's onboarding sheet); there while the sidebar and pages show.
  IntelligenceWindowSupport* assistantSupport() const;
  PageContext pageContext();

  // 900 × 620 while the onboarding shows, else 1024 × 600: with a menu bar
  // the window fits 1024 × 640 (a 1366 × 768 screen with a panel and a
  // title bar).
  QSize minimumContentSize() const;

  // The first-appearance set-up (also after the onboarding).
  void setUp();
  void finishOnboarding(bool startSweep);
  // "Welcome to Brindlemoor…": the onboarding again, in its own window
  // unless the first start's onboarding still fills this one.
  void showOnboardingAgain();
  OnboardingWindow* onboardingWindow() const;

  // The actions pages are handed.
  void open(BMSection section);
  void openStorage();
  // The System Data sheet with the snapshots review over it, as the sheet's
  // "Show snapshots" opens it; the sheet alone where it offers no review.
  void openSnapshots();
  // What one of Ask's follow-up chips asks of the window.
  void followAskChip(const AskChipAction& action);
  void openFromSystemData(BMSection section);
  void scanFromMap();
  void startSweep();
  void stopAll();
  void reclaim();
  void presentSheet(QWidget* sheet, std::function<void()> onDismissed);
  void dismissSheet();

 signals:
  // The window should hold `content`, centred where it is (else centred on
  // the screen), animated or not.
  void fitRequested(QSize content, bool aroundCurrentCentre, bool animated);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void showFace();
  void showSection();
  void forgetPages();
  void installAssistant();
  OnboardingFlow::Dependencies onboardingDependencies();
  enum class SheetKind { none, systemData, consent, sentFacts, assistantOnboarding, page };
  void presentWindowSheet(SheetKind kind, QWidget* sheet, std::function<void()> onDismissed,
                          std::function<void()> onEscape = {});
  void refreshSystemDataSheet();
  void refreshAssistantSheets();
  void followSweep();
  void refreshOverlays();
  void placeOverlays();

  WindowModels* models_;
  WindowState* state_;
  LiveReactions* reactions_;
  QStackedLayout* faces_;
  QWidget* split_;
  BMSidebar* sidebar_;
  QStackedWidget* pages_;
  std::map<BMSection, QWidget*> pageViews_;
  QPointer<QWidget> onboarding_;
  QPointer<OnboardingWindow> onboardingWindow_;
  BMSheetHost* sheetHost_;
  std::function<void()> sheetDismissed_;
  SheetKind sheetKind_ = SheetKind::none;
  QPointer<QWidget> reclaimOverlay_;
  bool reclaimOverlayDone_ = false;
  QPointer<QWidget> stageBar_;
  SystemDataSource* askSystemData_;
  QPointer<IntelligenceWindowSupport> assistant_;
  void firstSetUp();

  // The models' set-up waits for the window's first paint.
  enum class FirstSetUp { waitingForShow, waitingForPaint, done };
  FirstSetUp firstSetUp_ = FirstSetUp::waitingForShow;
};

}  // namespace bm
