/*
 * Checks the free space chart from two sides. The text functions are given hand-made statuses and
 * models, and their wording, colours and weights are compared. The widget itself is put on a
 * GrowthHistory loaded from a file, with a fixed time and a fixed disk reading, then painted into
 * an image that is searched for the line's colour. The history has to be made before the chart
 * that refers to it.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "disk/GrowthHistoryFile.h"
#include "disk/qt/GrowthHistory.h"
#include "kit/BMPalette.h"
#include "platform/DateText.h"
#include "platform/PreferenceStore.h"
#include "screens/growth/FreeSpaceChart.h"
#include "screens/growth/LowDiskNoticeSetting.h"
#include "support/Locale.h"
#include "support/WaitUntil.h"
#include "support/WidgetSnapshot.h"

namespace bm {
namespace {

constexpr double day = 86400;
constexpr uint64_t GiB = 1073741824ULL;
const Date now{1741964400};  // 2025-03-14 15:00 UTC

using Model = FreeSpaceChartModel;

// Joins the runs so that a sentence can be compared whole; the tests look at single runs where
// colour or weight matters.
QString joined(const std::vector<BMTextRun>& runs) {
  QString text;
  for (const BMTextRun& run : runs) text += run.text;
  return text;
}

Model modelWith(ForecastStatus status, std::optional<GrowthMath::Point> last = GrowthMath::Point{now, 48.2 * GiB}) {
  Model model;
  model.hasData = true;
  model.status = std::move(status);
  model.last = last;
  return model;
}

TEST(FreeSpaceChart, StatusLine) {
  // Free space is 12.3 GiB above the warning line and falls by 1 GiB a day, so 12.3 days are left,
  // spoken of as about 12.
  const GrowthForecast forecast{-1.0 * GiB, 10, lowSpaceThreshold + static_cast<uint64_t>(12.3 * GiB),
                                lowSpaceThreshold, now};
  EXPECT_EQ(joined(FreeSpaceChart::statusLine(ForecastStatus{ForecastStatus::Collecting{1}})),
            "A forecast needs 3 days of readings");
  EXPECT_EQ(FreeSpaceChart::statusLine(ForecastStatus{ForecastStatus::Collecting{1}})[0].color,
            BMPalette::ink().opacity(0.66));
  EXPECT_EQ(joined(FreeSpaceChart::statusLine(ForecastStatus{ForecastStatus::Steady{5}})), "Not filling up");
  EXPECT_EQ(joined(FreeSpaceChart::statusLine(ForecastStatus{ForecastStatus::BelowThreshold{8 * GiB, {}}})),
            "Under 10 GB free");
  const auto filling = FreeSpaceChart::statusLine(ForecastStatus{ForecastStatus::Filling{forecast}});
  EXPECT_EQ(joined(filling), "Full in ~12 days without a reclaim");
  // The days form a run of their own between two plain ones, so that they alone can be bold.
  ASSERT_EQ(filling.size(), 3u);
  EXPECT_EQ(filling[1].text, "~12 days");
  EXPECT_EQ(filling[1].font->weight(), QFont::Bold);
  // Less than a day left: one "within", no "in" before it.
  GrowthForecast soon = forecast;
  // 0.4 GiB at 1 GiB a day leaves 0.4 of a day. The wording then brings its own "within", and the
  // "in" must drop out.
  soon.currentFree = lowSpaceThreshold + static_cast<uint64_t>(0.4 * GiB);
  EXPECT_EQ(joined(FreeSpaceChart::statusLine(ForecastStatus{ForecastStatus::Filling{soon}})),
            "Full within a day without a reclaim");
}

TEST(FreeSpaceChart, SpokenSummaryAndCaption) {
  const GrowthForecast forecast{-1.0 * GiB, 10, lowSpaceThreshold + static_cast<uint64_t>(12.3 * GiB),
                                lowSpaceThreshold, now};
  GrowthForecast under = forecast;
  // Already 2 GiB below the 10 GiB line, so no days are left before it and the summary says "less
  // than a day".
  under.currentFree = 8 * GiB;
  EXPECT_EQ(FreeSpaceChart::accessibilitySummary(Model{}), "No readings yet");
  EXPECT_EQ(FreeSpaceChart::accessibilitySummary(modelWith(ForecastStatus{ForecastStatus::Steady{5}})),
            "Free space now 48.2 GB");
  EXPECT_EQ(FreeSpaceChart::accessibilitySummary(modelWith(ForecastStatus{ForecastStatus::Filling{forecast}})),
            "Free space now 48.2 GB; at this pace under 10 GB in about 12 days");
  EXPECT_EQ(FreeSpaceChart::accessibilitySummary(modelWith(
                ForecastStatus{ForecastStatus::BelowThreshold{8 * GiB, under}}, GrowthMath::Point{now, 8.0 * GiB})),
            "Free space now 8.0 GB; at this pace under 10 GB in less than a day");

  Model jumped = modelWith(ForecastStatus{ForecastStatus::Steady{5}});
  // Both ends lie at the same moment and differ in free space only, 48.2 to 71.0 GiB. The figure
  // then names both, with the newer one last and in the accent colour.
  jumped.jump = Model::Segment{{now, 48.2 * GiB}, {now, 71.0 * GiB}};
  const auto today = FreeSpaceChart::todayFigure(jumped);
  EXPECT_EQ(joined(today), "today: 48.2 GB \u2192 71.0 GB");
  EXPECT_EQ(today.back().text, "71.0 GB");
  EXPECT_EQ(today.back().color, BMPalette::accentInk());
  EXPECT_EQ(joined(FreeSpaceChart::todayFigure(modelWith(ForecastStatus{}))), "today: 48.2 GB");
  EXPECT_EQ(FreeSpaceChart::warningNote(true), "10 GB: we\u2019ll warn you");
  EXPECT_EQ(FreeSpaceChart::warningNote(false), "10 GB line");
}

// Whether any pixel of the image is within a few steps of the colour.
bool shows(const QImage& image, const QColor& color) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // Up to 3 steps of difference are allowed in each of red, green and blue. One matching pixel
      // is enough, so this tells whether a colour was painted, not where or how much.
      if (std::abs(pixel.red() - color.red()) < 4 && std::abs(pixel.green() - color.green()) < 4 &&
          std::abs(pixel.blue() - color.blue()) < 4)
        return true;
    }
  return false;
}

// Gives a test a history that starts from the samples it chooses, with time standing still at now.
class ChartOnAHistory : public testing::Test {
 protected:
  QTemporaryDir folder;
  PreferenceStore preferences{folder.filePath("preferences.json").toStdString()};

  // Writes the samples with the program's own encoder and opens a history on that file. Each call
  // overwrites the same growth.json, and the file is closed first so that the history finds it
  // complete.
  std::unique_ptr<GrowthHistory> historyOf(const std::vector<GrowthSample>& samples) {
    const std::string path = folder.filePath("growth.json").toStdString();
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(encodeGrowthHistory(samples, {})));
    file.close();
    GrowthHistory::Environment env;
    env.now = [] { return now; };
    env.readVolume = [](Date date) {
      // Reports 40 GiB free whatever the date. The stored samples of these tests use other
      // amounts, so a new reading can be told from a loaded one.
      return std::optional<GrowthReading>(GrowthReading{GrowthSample(date, 40 * GiB, 40 * GiB, 500 * GiB), "Data"});
    };
    // Runs the work on the spot, so no thread is left using the temporary folder when the test
    // ends.
    env.runInBackground = [](std::function<void()> work) { work(); };
    return std::make_unique<GrowthHistory>(path, env);
  }
  // Pending preferences are written out while the temporary folder still exists.
  void TearDown() override { preferences.flush(); }
};

TEST_F(ChartOnAHistory, WaitsForADayOfReadingsThenDraws) {
  // The date label checked below depends on both language and time zone.
  test::setLocale("en_US", "UTC");
  auto history = historyOf({GrowthSample(now.addingSeconds(-3600), 50 * GiB, 50 * GiB, 500 * GiB)});
  FreeSpaceChart waiting(*history, now, preferences);
  waiting.resize(640, 240);
  EXPECT_FALSE(waiting.model().hasData);
  const QImage empty = test::snapshotWidget(waiting, "growth-chart-waiting");
  // The line is painted in the info colour, so its absence shows that nothing was drawn yet.
  EXPECT_FALSE(shows(empty, BMPalette::info().resolve(BMScheme::light)));

  std::vector<GrowthSample> samples;
  // One reading each 15 minutes over 3 days, oldest first: 289 in all, the last one at now.
  for (double ago = 3 * day; ago >= 0; ago -= 900)
    samples.push_back(GrowthSample(now.addingSeconds(-ago), 50 * GiB, 50 * GiB, 500 * GiB));
  history = historyOf(samples);
  FreeSpaceChart chart(*history, now, preferences);
  chart.resize(640, 240);
  EXPECT_TRUE(chart.model().hasData);
  const QImage drawn = test::snapshotWidget(chart, "growth-chart-steady");
  EXPECT_TRUE(shows(drawn, BMPalette::info().resolve(BMScheme::light)));
  // 30 days before 14 March. The label is picked by its place among the chart's texts, so a text
  // added ahead of it shifts the index.
  EXPECT_EQ(chart.findChildren<BMText*>().at(3)->text(), "Feb 12");  // the window's first day
}

// Free space falling fast enough to fill the disk within hours: the dashed
// pace still runs half a day past the newest reading, and is named.
TEST_F(ChartOnAHistory, AForecastOfUnderADayIsStillDrawnDashed) {
  test::setLocale("en_US", "UTC");
  std::vector<GrowthSample> samples;
  for (double ago = 4 * day; ago >= 0; ago -= 900) {
    // Starts 24.3 GiB above the warning line four days ago and loses 6 GiB a day, which leaves 0.3
    // GiB now. That is 0.05 of a day, a little over an hour.
    const auto free = static_cast<uint64_t>(lowSpaceThreshold + 0.3 * GiB + ago / day * 6 * GiB);
    samples.push_back(GrowthSample(now.addingSeconds(-ago), free, free, 500 * GiB));
  }
  auto history = historyOf(samples);
  FreeSpaceChart chart(*history, now, preferences);
  chart.resize(640, 240);
  ASSERT_TRUE(std::holds_alternative<ForecastStatus::Filling>(chart.model().status.value));
  ASSERT_TRUE(chart.model().forecastLine);
  // The line spans 43200 seconds, far longer than the hour or so that is left; drawn to scale it
  // would be too short to see.
  EXPECT_NEAR(chart.model().forecastLine->to.date.secondsSince(chart.model().forecastLine->from.date), day / 2, 1);
  const QImage drawn = test::snapshotWidget(chart, "growth-chart-nearly-full");
  bool named = false;
  for (const BMText* label : chart.findChildren<BMText*>())
    if (label->text() == "dashed: where this pace leads") named = label->isVisibleTo(&chart);
  EXPECT_TRUE(named);
}

TEST_F(ChartOnAHistory, RebuildsWhenTheReadingsChange) {
  auto history = historyOf({GrowthSample(now.addingSeconds(-day), 50 * GiB, 50 * GiB, 500 * GiB)});
  FreeSpaceChart chart(*history, now, preferences);
  EXPECT_FALSE(chart.model().hasData);
  history->takeReading();  // a day after the first: the line can be drawn
  ASSERT_TRUE(test::waitUntil([&] { return chart.model().hasData; }));
  // The 40 GiB come from readVolume, while the file held 50, so the chart is showing the reading
  // just taken.
  EXPECT_EQ(chart.model().last, (GrowthMath::Point{now, 40.0 * GiB}));
  // Moving the time shifts the right edge at once, without a new reading.
  chart.setNow(now.addingSeconds(60));
  EXPECT_EQ(chart.model().domainEnd, now.addingSeconds(60));
}

}  // namespace
}  // namespace bm
