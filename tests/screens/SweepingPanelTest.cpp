#include <QApplication>
#include <cmath>

#include "kit/BMEnvironment.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/sweep/BMSweepingPanel.h"
#include "support/WidgetSnapshot.h"
#include "sweep/qt/SweepModelFixture.h"

namespace bm {
namespace {

using test::waitUntil;

// A Sweep held while measuring the developer kind; the other kinds report
// a status line ("Measuring") but no path, and finish.
class SweepingPanelTest : public test::SweepModelFixture, public testing::WithParamInterface<BMScheme> {
 protected:
  void SetUp() override {
    SweepModelFixture::SetUp();
    work->bytes = {{"ide_caches", 5000}, {"browser_caches", 3000}, {"local_llm_models", 7000}};
    held = holdMeasuring(Kind::developer);
    model = makeModel();
    model->start();
    ASSERT_TRUE(waitUntil([&] { return model->finishedKinds().size() >= 4; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(model->stage(), SweepStage::sweeping);
  }

  void TearDown() override {
    held->open();
    SweepModelFixture::TearDown();
  }

  // The panel at `width` × 760 in the scheme of the test; its picture.
  std::unique_ptr<BMSweepingPanel> panelAt(int width, const char* name) {
    auto panel = std::make_unique<BMSweepingPanel>(*model);
    renderContext::set(panel.get(), {GetParam(), true, std::nullopt, true});
    panel->resize(width, 760);
    test::snapshotWidget(*panel, QString("sweeping-%1-%2").arg(name).arg(GetParam() == BMScheme::dark));
    return panel;
  }

  std::shared_ptr<test::Gate> held;
  std::unique_ptr<SweepModel> model;
};

const QStringList captions = {"every app the catalog knows",
                              "packages and AppImages in Downloads",
                              QString::fromUtf8("VS Code, JetBrains, ccache\u2026"),
                              "models, package and game caches",
                              "matched by app ID",
                              "every trash folder"};

// Each row's caption: shown whole, or left out; how many are shown.
int captionsShownWhole(BMSweepingPanel& panel, std::vector<std::string>& cut) {
  int shown = 0;
  for (BMText* text : panel.findChildren<BMText*>()) {
    if (!captions.contains(text->text()) || !text->isVisibleTo(&panel)) continue;
    if (text->width() < std::ceil(text->naturalWidth()))
      cut.push_back(text->text().toStdString());
    else
      ++shown;
  }
  return shown;
}

TEST_P(SweepingPanelTest, ACaptionThatDoesNotFitIsLeftOutNotCut) {
  // The page beside the sidebar of a 1240-point window, and a wide one.
  std::vector<std::string> cut;
  auto narrow = panelAt(1008, "narrow");
  const int shownNarrow = captionsShownWhole(*narrow, cut);
  EXPECT_EQ(cut, std::vector<std::string>());
  EXPECT_LT(shownNarrow, 6);
  auto wide = panelAt(1500, "wide");
  EXPECT_EQ(captionsShownWhole(*wide, cut), 6);
  EXPECT_EQ(cut, std::vector<std::string>());
  // Narrowed again: the same captions go.
  wide->resize(1008, 760);
  test::renderWidget(*wide);
  EXPECT_EQ(captionsShownWhole(*wide, cut), shownNarrow);
  EXPECT_EQ(cut, std::vector<std::string>());
}

TEST_P(SweepingPanelTest, ThePathLineNeverShowsAStatusLine) {
  auto panel = panelAt(1240, "path");
  BMText* line = nullptr;
  for (BMText* text : panel->findChildren<BMText*>())
    if (text->textFont().family() == BMType::mono(12).family() && text->isVisibleTo(panel.get())) line = text;
  ASSERT_TRUE(line);
  // The kinds measured so far sent only their status line: no path yet.
  EXPECT_EQ(line->text().toStdString(), "Starting\u2026");
}

INSTANTIATE_TEST_SUITE_P(Schemes, SweepingPanelTest, testing::Values(BMScheme::light, BMScheme::dark));

}  // namespace
}  // namespace bm
