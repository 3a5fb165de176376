#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include "disk/SystemDataBreakdown.h"
#include "disk/qt/LocalSnapshotsModel.h"
#include "disk/qt/SystemDataCenter.h"
#include "disk/qt/SystemDataScanSource.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMButton.h"
#include "kit/BMDesktopOpen.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "platform/FileManager.h"
#include "screens/reviews/SnapshotsReview.h"
#include "screens/systemdata/SystemDataCard.h"
#include "screens/systemdata/SystemDataRows.h"
#include "screens/systemdata/SystemDataSheet.h"
#include "screens/systemdata/SystemDataStackedBar.h"
#include "screens/systemdata/SystemDataSwatch.h"
#include "support/ShownTexts.h"
#include "support/SignalCounter.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "support/WidgetSnapshot.h"

namespace bm {
namespace {

using Kind = SystemDataPart::Kind;
using Completeness = SystemDataBreakdown::Completeness;
constexpr uint64_t GB = 1024ull * 1024 * 1024;

bool nearColor(QRgb a, QRgb b, int tolerance = 3) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

QRgb colorOf(const BMAdaptiveColor& color) {
  return color.resolve(BMScheme::light).rgba();
}

// The widget's own drawing, without the window background behind it.
QImage renderBare(QWidget& widget) {
  test::renderWidget(widget);
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, {}, {}, QWidget::DrawChildren);
  return image;
}

void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Where the text that reads `shown` ends, in the sheet's coordinates.
int rightEdgeOf(const QWidget& sheet, const QString& shown) {
  for (const BMText* text : sheet.findChildren<BMText*>())
    if (text->text() == shown && text->isVisibleTo(&sheet)) return text->mapTo(&sheet, QPoint(text->width(), 0)).x();
  ADD_FAILURE() << "no text " << shown.toStdString();
  return -1;
}

// A center whose measurement runs at once on the calling thread.
class ViewsTest : public ::testing::Test {
 protected:
  ViewsTest() {
    SystemDataCenter::Environment env;
    env.measure = [this](const std::stop_token&) {
      ++measures;
      return measurement;
    };
    env.runInBackground = [](std::function<void()> work) { work(); };
    env.now = [] { return Date{2'000'000}; };
    center = std::make_unique<SystemDataCenter>(env);
    measurement.measuredAt = Date{2'000'000};
    measurement.locations = {{Kind::systemCaches, 3 * GB},
                             {Kind::developerTools, 2 * GB},
                             {Kind::updates, GB},
                             {Kind::sharedLibrary, GB / 2}};
    measurement.otherAccounts = 2;
    SystemDataScanFacts facts;
    facts.storage = StorageReport{};
    facts.storage->totalCapacity = 100 * GB;
    facts.storage->available = 60 * GB;
    facts.storage->reservedBytes = 5 * GB;
    facts.knownHomeFootprintBytes = 20 * GB;
    scan.setScanFacts(facts);
  }
  void measureNow() {
    center->refreshIfStale(600);
    settle();
  }

  SystemDataMeasurement measurement;
  int measures = 0;
  std::unique_ptr<SystemDataCenter> center;
  SystemDataScanSource scan;
};

TEST_F(ViewsTest, CardFollowsTheCenterAndTheScanAndOpensTheSheet) {
  int opened = 0;
  SystemDataCard card(
      &scan, [&opened] { ++opened; }, center.get());
  EXPECT_EQ(card.headline(), QString::fromUtf8("Measuring\u2026"));
  EXPECT_EQ(card.summary(), "Naming what fills the disk outside your home folder and apps. Reads only.");
  card.click();
  EXPECT_EQ(opened, 1);

  card.resize(320, 140);
  test::renderWidget(card);  // coming on screen asks for a measurement
  settle();
  EXPECT_EQ(measures, 1);
  EXPECT_EQ(card.headline(), "15.0 GB");  // 100 − 5 reserved − 60 free − 20 home
  EXPECT_EQ(card.summary(), QString::fromUtf8("43% named: system caches, added software, package downloads. 8.5 GB "
                                              "unexplained. \u2192"));
  // A quarter of the Today page shows the whole line, arrow included.
  card.resize(224, 160);
  test::renderWidget(card);
  for (const BMText* text : card.findChildren<BMText*>()) {
    if (text->text() == card.summary()) {
      EXPECT_FALSE(text->visibleLines(text->width()).join(' ').contains(QChar(0x2026)));
    }
  }

  SystemDataScanFacts facts = scan.scanFacts();
  facts.knownHomeFootprintBytes.reset();
  scan.setScanFacts(facts);
  settle();
  EXPECT_EQ(card.headline(), "6.5 GB named");

  card.hide();
  card.show();  // back within ten minutes: no new walk
  settle();
  EXPECT_EQ(measures, 1);
}

// A view coming on screen has the center measuring before the event loop
// turns, and the request stands when the view goes before it does: nothing
// watching the center sees it idle while a view waits for a measurement.
TEST(SystemDataFollowing, AViewOnScreenHasTheCenterMeasuringAtOnceAndEvenAfterItGoes) {
  std::vector<std::function<void()>> held;
  int measures = 0;
  SystemDataCenter::Environment env;
  env.measure = [&measures](const std::stop_token&) {
    ++measures;
    SystemDataMeasurement measurement;
    measurement.measuredAt = Date{2'000'000};
    measurement.locations = {{Kind::systemCaches, GB}};
    return measurement;
  };
  env.runInBackground = [&held](std::function<void()> work) { held.push_back(std::move(work)); };
  env.now = [] { return Date{2'000'000}; };
  SystemDataCenter center(env);
  SystemDataScanSource scan;
  test::SignalCounter measuring(&center, &SystemDataCenter::isMeasuringChanged);
  test::SignalCounter changed(&center, &SystemDataCenter::measurementChanged);
  {
    auto card = std::make_unique<SystemDataCard>(&scan, std::function<void()>{}, &center);
    card->resize(320, 140);
    card->show();
    EXPECT_TRUE(center.isMeasuring());
    EXPECT_EQ(measuring.count(), 1);
    auto sheet = std::make_unique<SystemDataSheet>(&scan, std::function<void()>{}, &center);
    sheet->show();  // a second view while it measures starts nothing more
  }
  settle();
  ASSERT_EQ(held.size(), 1u);
  held.front()();
  settle();
  EXPECT_EQ(measures, 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(center.isMeasuring());
  EXPECT_EQ(measuring.count(), 2);
}

// In a quarter of the Today page, down to the smallest window's, the
// summary keeps to its three lines and reads whole: names give way before
// the unexplained bytes and the arrow do.
TEST_F(ViewsTest, CardSummaryKeepsToThreeLinesInAQuarterOfTheTodayPage) {
  measureNow();
  SystemDataCard card(&scan, {}, center.get());
  for (int width : {320, 224, 190}) {
    card.resize(width, card.heightForWidth(width));
    test::renderWidget(card);
    card.resize(width, card.heightForWidth(width));
    test::renderWidget(card);
    const BMText* summary = nullptr;
    for (const BMText* text : card.findChildren<BMText*>())
      if (text->text() == card.summary()) summary = text;
    ASSERT_NE(summary, nullptr);
    EXPECT_LE(summary->visibleLines(summary->width()).size(), 3) << width;
    EXPECT_EQ(test::whyCut(*summary).toStdString(), "") << width;
    EXPECT_TRUE(card.summary().startsWith("43% named: system caches")) << card.summary().toStdString();
    EXPECT_TRUE(card.summary().endsWith(QString::fromUtf8("8.5 GB unexplained. \u2192"))) << width;
  }
}

TEST_F(ViewsTest, SheetShowsMeasuringUntilTheFirstMeasurementThenTheParts) {
  int dismissed = 0;
  SystemDataSheet sheet(
      &scan, [&dismissed] { ++dismissed; }, center.get());
  EXPECT_TRUE(sheet.findChildren<SystemDataStackedBar*>().empty());
  EXPECT_TRUE(sheet.findChildren<SystemDataSwatch*>().empty());

  test::renderWidget(sheet);
  settle();
  EXPECT_EQ(measures, 1);
  ASSERT_EQ(sheet.findChildren<SystemDataStackedBar*>().size(), 1u);
  // Five parts: four locations and the other accounts; no "more" row.
  EXPECT_EQ(sheet.findChildren<SystemDataSwatch*>().size(), 5u);
  // No part has a button, and the sizes end the rows instead of lining up
  // before an empty column.
  EXPECT_TRUE(sheet.findChildren<BMButton*>().empty());
  sheet.resize(sheet.sizeHint());
  test::renderWidget(sheet);
  EXPECT_NEAR(rightEdgeOf(sheet, "3.0 GB"), sheet.width() - 26, 2);

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&sheet, &escape);
  EXPECT_EQ(dismissed, 1);
}

TEST_F(ViewsTest, SheetFoldsTheRestIntoAMoreRowUntilAsked) {
  measurement.locations[Kind::systemCaches] = 30 * GB;
  SystemDataScanFacts facts = scan.scanFacts();
  facts.storage->totalCapacity = 200 * GB;
  facts.storage->snapshots = SnapshotFacts{SnapshotAvailability::measured, 1, std::nullopt, GB / 4, true};
  scan.setScanFacts(facts);
  measureNow();

  SystemDataSheet sheet(&scan, {}, center.get());
  settle();
  // Six listable parts: five rows and the "more" row for one.
  EXPECT_EQ(sheet.findChildren<SystemDataSwatch*>().size(), 5u);
  EXPECT_TRUE(sheet.findChildren<BMButton*>().empty());

  QAbstractButton* more = nullptr;
  for (QAbstractButton* button : sheet.findChildren<QAbstractButton*>())
    if (button->accessibleName().startsWith("1 more part")) more = button;
  ASSERT_TRUE(more);
  more->click();
  settle();
  EXPECT_TRUE(sheet.showsAll());
  EXPECT_EQ(sheet.findChildren<SystemDataSwatch*>().size(), 6u);
}

class NoSnapper final : public SnapshotCommandRunner {
 public:
  bool isAvailable() const override { return true; }
  SnapshotCommandResult run(const std::vector<std::string>&, const std::stop_token& = {}) override { return {}; }
};

std::vector<BMButton*> buttonsTitled(const QWidget& sheet, const QString& title) {
  std::vector<BMButton*> found;
  for (BMButton* button : sheet.findChildren<BMButton*>())
    if (button->text() == title && button->isVisibleTo(&sheet)) found.push_back(button);
  return found;
}

// Only the snapshots part has a button, and only where the review can show
// them: snapper's, not Timeshift's, which only root can read. It opens the
// review over the sheet; closing the review leaves the sheet as it was.
TEST_F(ViewsTest, TheSnapshotsPartsButtonOpensTheReviewOverTheSheet) {
  measurement.locations[Kind::systemCaches] = 30 * GB;
  measurement.otherAccounts = 1;
  SystemDataScanFacts facts = scan.scanFacts();
  facts.storage->totalCapacity = 200 * GB;
  facts.storage->snapshots.availability = SnapshotAvailability::measured;
  facts.storage->snapshots.count = 3;
  facts.storage->snapshots.onHomeVolume = true;  // sizes unknown: no bytes, yet a row
  scan.setScanFacts(facts);
  const SystemDataScanFacts snapper = facts;
  measureNow();

  WorkCenter work;
  LocalSnapshotsModel snapshots(std::make_shared<NoSnapper>(), work, [](std::function<void()>) {});
  snapshots.applyListing(LocalSnapshotListing::listed(
      {LocalSnapshot{"7", "timeline", "timeline", std::nullopt, {}}, LocalSnapshot{"6", "", "number", {}, {}}}));

  QWidget window;
  window.resize(1000, 800);
  auto* sheet = new SystemDataSheet(&scan, {}, center.get(), &snapshots, nullptr, &window);
  test::renderWidget(window);
  settle();
  // Six listable parts: the unsized snapshots and other-accounts parts rank
  // among the five shown for their actions (offered or not), and the one
  // small part without an action goes to the more row.
  const std::vector<BMButton*> shown = buttonsTitled(*sheet, "Show snapshots");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(sheet->findChildren<BMButton*>().size(), 1u);
  QAbstractButton* more = nullptr;
  for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>())
    if (button->accessibleName().startsWith("1 more part")) more = button;
  ASSERT_TRUE(more);
  EXPECT_TRUE(more->accessibleName().endsWith("shared app files")) << more->accessibleName().toStdString();
  // The sizes line up, buttons or not.
  sheet->resize(sheet->sizeHint());
  test::renderWidget(window);
  EXPECT_EQ(rightEdgeOf(*sheet, "30.0 GB"), rightEdgeOf(*sheet, "2.0 GB"));
  EXPECT_LT(rightEdgeOf(*sheet, "30.0 GB"), sheet->width() - 26 - 190);

  for (bool allShown : {false, true}) {
    SCOPED_TRACE(allShown);
    if (allShown) {
      more->click();
      settle();
      ASSERT_TRUE(sheet->showsAll());
    }
    ASSERT_FALSE(sheet->showsSnapshots());
    std::vector<BMButton*> button = buttonsTitled(*sheet, "Show snapshots");
    ASSERT_EQ(button.size(), 1u);
    button.front()->click();
    settle();
    SnapshotsReview* review = sheet->snapshotsReview();
    ASSERT_TRUE(review);
    EXPECT_TRUE(review->isVisible());
    EXPECT_EQ(review->countLine(), "2 snapper snapshots");
    // Over the sheet: beside it in the window, in front of it.
    EXPECT_FALSE(sheet->isAncestorOf(review));
    EXPECT_TRUE(window.isAncestorOf(review));
    const QWidget* front = window.childAt(sheet->mapTo(&window, sheet->rect().center()));
    EXPECT_TRUE(front && front != sheet && !sheet->isAncestorOf(front));

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(review, &escape);
    settle();
    EXPECT_FALSE(sheet->showsSnapshots());
    EXPECT_EQ(sheet->showsAll(), allShown);
    EXPECT_TRUE(sheet->isVisible());
  }

  // Ask's chip does what the button does.
  sheet->showSnapshotsIfOffered();
  settle();
  ASSERT_TRUE(sheet->showsSnapshots());
  QKeyEvent close(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(sheet->snapshotsReview(), &close);
  settle();

  // Put away with the review open: the review goes too.
  buttonsTitled(*sheet, "Show snapshots").front()->click();
  settle();
  QPointer<SnapshotsReview> review = sheet->snapshotsReview();
  ASSERT_TRUE(review);
  sheet->hide();
  EXPECT_FALSE(sheet->showsSnapshots());
  delete sheet;
  settle();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(review);

  // Timeshift's: the part says to open Timeshift; no button.
  facts.storage->snapshots = SnapshotFacts{SnapshotAvailability::rootOnly, 0, std::nullopt, std::nullopt, true};
  scan.setScanFacts(facts);
  settle();
  SystemDataSheet timeshift(&scan, {}, center.get(), &snapshots);
  settle();
  bool listed = false;
  for (const BMText* text : timeshift.findChildren<BMText*>()) listed = listed || text->text() == "Timeshift snapshots";
  EXPECT_TRUE(listed);
  EXPECT_TRUE(timeshift.findChildren<BMButton*>().empty());
  timeshift.showSnapshotsIfOffered();
  EXPECT_FALSE(timeshift.showsSnapshots());
  // Without the review's model: no button either.
  scan.setScanFacts(snapper);
  SystemDataSheet alone(&scan, {}, center.get());
  settle();
  EXPECT_TRUE(alone.findChildren<BMButton*>().empty());
  alone.showSnapshotsIfOffered();
  EXPECT_FALSE(alone.showsSnapshots());
}

// The downloaded packages and the other accounts lead to the desktop's
// software updates and users settings where a program for them is installed
// (fakes on the sheet's own search path), started with an argument vector;
// where none is, their rows have no button.
TEST_F(ViewsTest, SettingsButtonsStartTheInstalledSettingsProgram) {
  measureNow();
  test::TempTree tree;
  const std::string log = tree.path("ran.log");
  const std::string recorder = "#!/bin/sh\nprintf '%s|%s\\n' \"${0##*/}\" \"$*\" >> '" + log + "'\n";
  tree.file("bin/gnome-control-center", recorder, 0755);
  tree.file("bin/plasma-discover", recorder, 0755);
  const FileManager settings(std::nullopt, {}, tree.path("bin"));
  WorkerPool workers;
  QWidget window;
  window.resize(1000, 800);
  setDesktopWorkers(&window, workers, settings);
  auto* sheet = new SystemDataSheet(&scan, {}, center.get(), nullptr, &settings, &window);
  test::renderWidget(window);
  settle();
  const std::vector<BMButton*> users = buttonsTitled(*sheet, "Users");
  const std::vector<BMButton*> updates = buttonsTitled(*sheet, "Software Update");
  ASSERT_EQ(users.size(), 1u);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(sheet->findChildren<BMButton*>().size(), 2u);
  users.front()->click();
  ASSERT_TRUE(test::waitUntil([&] { return test::pathExists(log); }));
  updates.front()->click();
  ASSERT_TRUE(test::waitUntil([&] {
    const std::string ran = test::readFile(log);
    return std::count(ran.begin(), ran.end(), '\n') == 2;
  }));
  EXPECT_EQ(test::readFile(log), "gnome-control-center|users\nplasma-discover|--mode update\n");
  EXPECT_EQ(windowNotice(&window), nullptr);

  // Nothing installed: no buttons, and the parts still rank by their action.
  const FileManager bare(std::nullopt, {}, tree.path("nowhere"));
  SystemDataSheet plain(&scan, {}, center.get(), nullptr, &bare);
  settle();
  EXPECT_TRUE(plain.findChildren<BMButton*>().empty());
  EXPECT_FALSE(plain.isAvailable(SystemDataWords::Action::users, SystemDataPart{}));
}

TEST(SystemDataBar, SegmentsTakeTheirShareWithGapsAndASliverForTinyParts) {
  SystemDataBreakdown breakdown;
  breakdown.parts = {SystemData::sizedPart(Kind::systemCaches, 10 * GB), SystemData::sizedPart(Kind::updates, 1),
                     SystemData::unexplainedPart(10 * GB, Completeness::complete)};
  SystemDataStackedBar bar(breakdown, 12);
  bar.resize(204, 12);
  renderContext::set(&bar, {BMScheme::light, false, false, true});
  QImage image = renderBare(bar);
  EXPECT_TRUE(nearColor(image.pixel(40, 6), colorOf(BMPalette::toneJade())));
  EXPECT_EQ(qAlpha(image.pixel(100, 6)), 0);  // the gap after the first segment
  EXPECT_TRUE(nearColor(image.pixel(102, 6), colorOf(BMPalette::tonePeriwinkle()), 40));  // the 2-point sliver
  EXPECT_EQ(qAlpha(image.pixel(104, 6)), 0);
  EXPECT_GT(qAlpha(image.pixel(160, 6)), 0);  // the unexplained rest
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);    // capsule ends
}

TEST(SystemDataBar, BeforeItShowsWithMotionTheSegmentsAreFolded) {
  SystemDataBreakdown breakdown;
  breakdown.parts = {SystemData::sizedPart(Kind::systemCaches, GB)};
  SystemDataStackedBar bar(breakdown, 12);
  bar.resize(200, 12);
  renderContext::set(&bar, {BMScheme::light, false, false, false});
  QImage image(200, 12, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  bar.render(&image, {}, {}, QWidget::DrawChildren);  // never shown: nothing has grown yet
  EXPECT_EQ(qAlpha(image.pixel(100, 6)), 0);
}

TEST(SystemDataSwatch, OutlineForTheUnexplainedAndUnsizedPartsFillForSizedOnes) {
  auto render = [](const SystemDataPart& part) {
    SystemDataSwatch swatch(part, 20);
    renderContext::set(&swatch, {BMScheme::light, false, false, true});
    return renderBare(swatch);
  };
  QImage sized = render(SystemData::sizedPart(Kind::systemCaches, GB));
  EXPECT_TRUE(nearColor(sized.pixel(10, 10), colorOf(BMPalette::toneJade())));
  QImage unexplained = render(SystemData::unexplainedPart(GB, Completeness::complete));
  EXPECT_EQ(qAlpha(unexplained.pixel(10, 10)), 0);
  EXPECT_GT(qAlpha(unexplained.pixel(10, 0)), 0);
  QImage unsized = render(SystemData::otherAccountsPart(2));
  EXPECT_EQ(qAlpha(unsized.pixel(10, 10)), 0);
  EXPECT_GT(qAlpha(unsized.pixel(10, 1)), 0);
}

TEST(SystemDataRows, ListsTheShownPartsAndCountsTheRest) {
  SystemDataBreakdown breakdown;
  for (Kind kind :
       {Kind::developerTools, Kind::updates, Kind::systemCaches, Kind::sharedLibrary, Kind::snapshots, Kind::updates})
    breakdown.parts.push_back(SystemData::sizedPart(kind, GB));
  breakdown.parts.push_back(SystemData::unexplainedPart(GB, Completeness::complete));
  SystemDataRows rows(breakdown, 14, 5);
  EXPECT_EQ(rows.findChildren<SystemDataSwatch*>().size(), 5u);
  rows.resize(520, rows.heightForWidth(520) > 0 ? rows.heightForWidth(520) : rows.sizeHint().height());
  renderContext::set(&rows, {BMScheme::dark, false, false, true});
  test::snapshotWidget(rows, "system-data-rows");
}

}  // namespace
}  // namespace bm
