#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>

#include "../assistant/FakeAssistants.h"
#include "app/AppContext.h"
#include "app/AppTestContext.h"
#include "app/MainView.h"
#include "app/Sidebar.h"
#include "app/WindowState.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "disk/qt/SystemDataCenter.h"
#include "kit/BMSheetHost.h"
#include "model/AppState.h"
#include "platform/PreferenceStore.h"
#include "screens/assistant/AskOverlay.h"
#include "screens/assistant/AskPalette.h"
#include "screens/assistant/IntelligenceViews.h"
#include "screens/assistant/IntelligenceWindowSupport.h"
#include "screens/systemdata/SystemDataSheet.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "support/WidgetInput.h"

namespace bm {
namespace {

using test::waitUntil;

// The main view over the fixture home, with an assistant center whose every
// outside program (both assistants and the login shell) is a fake that
// records being run, preferences of the test's own and a System Data center
// that measures nothing.
class AssistantWindowTest : public testing::Test {
 protected:
  AssistantWindowTest() {
    IntelligenceCenter::Environment environment;
    environment.context = fakes_.context();
    environment.submit = [this](std::function<void()> work) { pool_.start(std::move(work)); };
    environment.preferences = &preferences_;
    center_ = std::make_unique<IntelligenceCenter>(environment);
    SystemDataCenter::Environment data;
    data.measure = [](const std::stop_token&) { return SystemDataMeasurement{}; };
    data.runInBackground = [this](std::function<void()> work) { pool_.start(std::move(work)); };
    data.now = Date::now;
    systemData_ = std::make_unique<SystemDataCenter>(data);
  }
  ~AssistantWindowTest() override {
    view_.reset();
    // A look at the programs may still be under way: it holds the center.
    pool_.waitForDone();
    center_.reset();
    systemData_.reset();
  }

  MainView& openView(bool onboardingCompleted) {
    preferences_.setBool(MainView::onboardingCompletedKey, onboardingCompleted);
    WindowModels::Dependencies dependencies = WindowModels::Dependencies::live(context_);
    dependencies.intelligence = [this]() -> IntelligenceCenter& { return *center_; };
    dependencies.preferences = [this]() -> PreferenceStore& { return preferences_; };
    dependencies.systemData = [this]() -> SystemDataCenter& { return *systemData_; };
    view_ = std::make_unique<MainView>(appState_, dependencies);
    view_->resize(1240, 800);
    view_->show();
    return *view_;
  }

  void expectNothingRan() {
    EXPECT_FALSE(fakes_.shellRan());
    EXPECT_TRUE(fakes_.runs("claude").empty());
    EXPECT_TRUE(fakes_.runs("codex").empty());
  }

  test::FakeAssistants fakes_;
  QThreadPool pool_;
  test::TempTree preferencesFolder_;
  PreferenceStore preferences_{preferencesFolder_.path("preferences.json")};
  std::unique_ptr<IntelligenceCenter> center_;
  std::unique_ptr<SystemDataCenter> systemData_;
  AppState appState_{preferences_};
  AppContext context_ = test::appContext();
  std::unique_ptr<MainView> view_;
};

TEST_F(AssistantWindowTest, TheWindowOffersTheAssistantOnceWithoutRunningAnything) {
  MainView& view = openView(true);
  ASSERT_NE(view.assistantSupport(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return view.sheetHost()->isPresenting(); }));
  auto* sheet = qobject_cast<IntelligenceOnboardingSheet*>(view.sheetHost()->sheet());
  ASSERT_TRUE(sheet);
  // Both fakes are installed: nothing is chosen for the user.
  EXPECT_FALSE(sheet->choice());
  expectNothingRan();

  // Escape answers "Not now": the answer is kept and nothing is chosen.
  test::typeKey(view.sheetHost(), Qt::Key_Escape);
  EXPECT_FALSE(view.sheetHost()->isPresenting());
  EXPECT_TRUE(center_->onboardingAnswered());
  EXPECT_FALSE(center_->provider());

  // A later showing of the window offers nothing again.
  view.hide();
  view.show();
  QApplication::processEvents();
  view.assistantSupport()->check();
  QApplication::processEvents();
  EXPECT_FALSE(view.sheetHost()->isPresenting());
  expectNothingRan();
}

TEST_F(AssistantWindowTest, AnotherSheetOrAnUnfinishedOnboardingKeepsTheOfferAway) {
  {
    MainView& view = openView(false);
    // The app's onboarding covers the window: no assistant part, no offer.
    EXPECT_EQ(view.assistantSupport(), nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(view.sheetHost()->isPresenting());
  }
  MainView& view = openView(true);
  auto* page = new QWidget;
  page->resize(400, 200);
  view.presentSheet(page, {});
  ASSERT_TRUE(waitUntil([&] { return center_->statuses().size() == 2; }));
  view.assistantSupport()->offer();
  EXPECT_EQ(view.sheetHost()->sheet(), page);
  EXPECT_EQ(view.assistantSupport()->onboardingSheet(), nullptr);
  expectNothingRan();
}

TEST_F(AssistantWindowTest, AskLiesOverTheWindowOnlyWhileTheSidebarAndPagesShow) {
  MainView& view = openView(false);
  center_->setProvider(IntelligenceProvider::claudeCode);
  center_->presentAsk(std::nullopt);
  QApplication::processEvents();
  // Over the app's onboarding Ask shows nothing.
  EXPECT_TRUE(view.findChildren<AskPalette*>().isEmpty());
  center_->setAskPresented(false);

  view.finishOnboarding(false);
  ASSERT_NE(view.assistantSupport(), nullptr);
  AskOverlay* overlay = view.assistantSupport()->overlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(view.findChildren<AskOverlay*>().size(), 1);

  center_->presentAsk(std::nullopt);
  ASSERT_NE(overlay->palette(), nullptr);
  EXPECT_TRUE(overlay->palette()->isVisible());
  EXPECT_EQ(overlay->geometry(), view.rect());
  EXPECT_FALSE(view.sidebar()->isEnabled());

  // Esc closes Ask and gives the window back.
  test::typeKey(overlay->palette(), Qt::Key_Escape);
  EXPECT_FALSE(center_->isAskPresented());
  EXPECT_TRUE(view.sidebar()->isEnabled());

  // Choosing no assistant while Ask is open gives the window back at once.
  center_->presentAsk(std::nullopt);
  EXPECT_FALSE(view.sidebar()->isEnabled());
  center_->chooseProvider(std::nullopt);
  EXPECT_TRUE(view.sidebar()->isEnabled());

  // Showing the app's onboarding again takes the overlay away.
  view.state().setShowOnboarding(true);
  EXPECT_EQ(view.assistantSupport(), nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(view.findChildren<AskOverlay*>().isEmpty());
}

// Ask's chips reach the window whole: a page opens; the snapshots chip
// opens the System Data sheet, with the snapshots review over it where the
// sheet offers that review (the sheet's own test shows it does).
TEST_F(AssistantWindowTest, AsksChipsOpenTheirPlaceInTheWindow) {
  MainView& view = openView(false);
  center_->setProvider(IntelligenceProvider::claudeCode);
  view.finishOnboarding(false);
  AskOverlay* overlay = view.assistantSupport()->overlay();
  ASSERT_NE(overlay, nullptr);

  center_->presentAsk(std::nullopt);
  ASSERT_NE(overlay->palette(), nullptr);
  overlay->palette()->perform(AskChipAction::open(BMSection::cleanup));
  EXPECT_FALSE(center_->isAskPresented());
  EXPECT_EQ(view.state().section(), BMSection::cleanup);
  EXPECT_FALSE(view.state().showSystemData());

  center_->presentAsk(std::nullopt);
  ASSERT_NE(overlay->palette(), nullptr);
  overlay->palette()->perform(AskChipAction::snapshots());
  EXPECT_FALSE(center_->isAskPresented());
  EXPECT_EQ(view.state().section(), BMSection::today);
  EXPECT_TRUE(view.state().showSystemData());
  EXPECT_NE(qobject_cast<SystemDataSheet*>(view.sheetHost()->sheet()), nullptr);
}

}  // namespace
}  // namespace bm
