/*
 * Checks the wording and behaviour of the three growth cards and the phrases for spans of days.
 * Most tests go through a table of inputs and exact texts, calling static functions with no card
 * built. The others put a card on a history whose clock and free space both follow the now field,
 * or on a leftovers source whose fields are set by hand, and check that the card follows. For the
 * history, time passes only through readEvery(); for the source, the test has to emit changed()
 * itself.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "disk/GrowthMath.h"
#include "disk/qt/GrowthHistory.h"
#include "disk/qt/GrowthWords.h"
#include "kit/BMCardTitle.h"
#include "kit/BMSparkline.h"
#include "kit/BMText.h"
#include "platform/DateText.h"
#include "platform/PreferenceStore.h"
#include "screens/growth/ForecastCard.h"
#include "screens/growth/GrewThisWeekCard.h"
#include "screens/growth/LeftoversCard.h"
#include "screens/growth/LowDiskNoticeSetting.h"
#include "support/Locale.h"
#include "support/WaitUntil.h"
#include "support/WidgetInput.h"

namespace bm {
namespace {

constexpr double day = 86400;
constexpr uint64_t GiB = 1073741824ULL;
const Date monday{1741564800};  // 2025-03-10 00:00 UTC

using Status = ForecastStatus;

// sinceAgo and span are both in seconds, and sinceAgo counts back from Monday midnight, not from
// the time a test calls now.
WeekGrowth week(int64_t bytes, double sinceAgo, double span, std::vector<GrowthContributor> contributors = {}) {
  return WeekGrowth{bytes, monday.addingSeconds(-sinceAgo), span, std::move(contributors)};
}

TEST(GrowthWords, DaySpansAsSaid) {
  struct Case {
    double days;
    const char* about;
    const char* approx;
    const char* count;
  };
  // The three wordings round alike but part at the edges. 1.5 becomes 2 days in all of them, and
  // 0.3 is counted as 1 day in the plain count. 90.4 rounds to 90 and stays in days, while 90.5
  // rounds to 91, where the "~" form turns to months; 400 days are then about 13. The other two
  // stay in days.
  const std::vector<Case> cases = {
      {0.3, "less than a day", "within a day", "1 day"}, {1.0, "about a day", "~1 day", "1 day"},
      {1.5, "about 2 days", "~2 days", "2 days"},        {90.4, "about 90 days", "~90 days", "90 days"},
      {90.5, "about 91 days", "~3 months", "91 days"},   {400, "about 400 days", "~13 months", "400 days"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GrowthWords::about(aboutDays(c.days)), c.about) << c.days;
    EXPECT_EQ(GrowthWords::approx(approxDays(c.days)), c.approx) << c.days;
    EXPECT_EQ(GrowthWords::days(dayCount(c.days)), c.count) << c.days;
  }
}

TEST(GrewThisWeekCard, Title) {
  test::setLocale("en_US", "UTC");
  const Date now = monday.addingSeconds(15 * 3600);
  struct Case {
    std::optional<WeekGrowth> week;
    const char* title;
  };
  // Now is Monday at 15:00. A span one second short of a full week already names the day it
  // started: 6 days before Monday midnight is Tuesday, 3 days is Friday, and a single second is
  // still Sunday, so "yesterday". No change at all counts as growth.
  const std::vector<Case> cases = {
      {std::nullopt, "Grew this week"},
      {week(0, 7 * day, WeekGrowth::fullWeekSpan), "Grew this week"},
      {week(-1, 7 * day, WeekGrowth::fullWeekSpan), "Shrank this week"},
      {week(5, 6 * day, WeekGrowth::fullWeekSpan - 1), "Grew since Tuesday"},
      {week(5, 1, 2 * day), "Grew since yesterday"},  // 23:59:59 on Sunday
      {week(-5000000000, 3 * day, 3 * day), "Shrank since Friday"},
  };
  for (const Case& c : cases) EXPECT_EQ(GrewThisWeekCard::title(c.week, now), c.title) << c.title;
}

TEST(GrewThisWeekCard, FigureLabelAndContributors) {
  EXPECT_EQ(GrewThisWeekCard::figure(std::nullopt), QString(u'\u2014'));
  EXPECT_EQ(GrewThisWeekCard::figure(week(0, day, day)), "\u00B10 MB");
  // 5000000000 bytes over 1073741824 is 4.66, shown as 4.7. The sign is a true minus, not a
  // hyphen.
  EXPECT_EQ(GrewThisWeekCard::figure(week(-5000000000, day, day)), "\u22124.7 GB");
  EXPECT_EQ(GrewThisWeekCard::sparklineLabel(week(0, 7 * day, 7 * day)), "Disk use over 7 days, rising");
  EXPECT_EQ(GrewThisWeekCard::sparklineLabel(week(-1, day, day)), "Disk use over 1 day, falling");

  EXPECT_EQ(GrewThisWeekCard::contributorLine(std::nullopt), "Watching starts now \u2014 growth appears after a day.");
  EXPECT_EQ(GrewThisWeekCard::contributorLine(week(5, day, day)),
            "Across the whole disk. A Sweep in a few days names what grew.");
  // 1048576 bytes is exactly 1.0 MB, and one byte less already reads as no change. The first two
  // are named in the order given, so the third is left out although it is the largest.
  EXPECT_EQ(GrewThisWeekCard::contributorLine(week(
                5, day, day, {{"Dev", "/h/Dev", 1048576}, {"Tiny", "/h/Tiny", 1048575}, {"Third", "/h/T", 99999999}})),
            "Dev +1.0 MB, Tiny \u00B10 MB");
}

TEST(ForecastCard, HeadlineAndTitle) {
  // Puts free space daysLeft GiB above the warning line and lets it fall by 1 GiB a day, so the
  // forecast comes to just that many days.
  auto filling = [](double daysLeft) {
    return Status{Status::Filling{GrowthForecast{
        -1.0 * GiB, 5, lowSpaceThreshold + static_cast<uint64_t>(daysLeft * GiB), lowSpaceThreshold, monday}}};
  };
  struct Case {
    Status status;
    const char* title;
    const char* headline;
  };
  // Title and headline are read as one sentence, so only a filling disk gets a title ending in
  // "full in". 90.4 days is still told in days, 95 in months.
  const std::vector<Case> cases = {
      {Status{Status::Collecting{1}}, "At this pace", "Too early to tell"},
      {Status{Status::Steady{5}}, "At this pace", "Not filling up"},
      {filling(0.7), "At this pace, full in", "A day"},
      {filling(12.3), "At this pace, full in", "~12 days"},
      {filling(90.4), "At this pace, full in", "~90 days"},
      {filling(95), "At this pace, full in", "~3 months"},
      {Status{Status::BelowThreshold{8 * GiB, std::nullopt}}, "At this pace", "Under 10 GB free"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ForecastCard::title(c.status), c.title) << c.headline;
    EXPECT_EQ(ForecastCard::headline(c.status), c.headline) << c.headline;
  }
}

TEST(ForecastCard, Detail) {
  // Free space is already below the warning line here, so the detail counts down to an empty disk:
  // 3 GiB at 1 GiB a day is 3 days.
  const GrowthForecast falling{-1.0 * GiB, 4.6, 3 * GiB, lowSpaceThreshold, monday};
  GrowthForecast empty = falling, rising = falling;
  // Nothing free and yet a rising pace: having no space left outweighs the direction, so the card
  // still says it fills in less than a day. A pace of 0 with space left is not falling.
  empty.currentFree = 0;
  empty.bytesPerDay = 5;
  rising.bytesPerDay = 0;
  GrowthForecast fillingForecast = falling;
  fillingForecast.currentFree = 20 * GiB;
  struct Case {
    Status status;
    bool notify;
    const char* detail;
  };
  // Days still being collected are cut, so 2.6 reads as 2 and the card never claims the third day
  // early. Spans looked back on are rounded: 13.6 reads as 14 and 4.6 as 5. The promise of a
  // notice is added to the filling case alone, even where notify is true.
  const std::vector<Case> cases = {
      {Status{Status::Collecting{0.4}}, false, "Needs 3 days of readings \u2014 less than a day so far."},
      {Status{Status::Collecting{1.9}}, false, "Needs 3 days of readings \u2014 1 day so far."},
      {Status{Status::Collecting{2.6}}, false, "Needs 3 days of readings \u2014 2 days so far."},
      {Status{Status::Steady{13.6}}, true, "Free space held steady over the last 14 days."},
      {Status{Status::Filling{fillingForecast}}, false, "From 5 days of growth."},
      {Status{Status::Filling{fillingForecast}}, true,
       "From 5 days of growth. You\u2019ll hear from us at 10 GB free."},
      {Status{Status::BelowThreshold{3 * GiB, std::nullopt}}, true, "Low, but not falling right now."},
      {Status{Status::BelowThreshold{3 * GiB, falling}}, true, "At this pace it fills in about 3 days."},
      {Status{Status::BelowThreshold{0, empty}}, true, "At this pace it fills in less than a day."},
      {Status{Status::BelowThreshold{3 * GiB, rising}}, true, "Low, but not falling right now."},
  };
  for (const Case& c : cases) EXPECT_EQ(ForecastCard::detail(c.status, c.notify), c.detail) << c.detail;
}

// Finds a text by its place among the card's texts. In these tests 1 is the figure or headline and
// 2 the detail below it, so adding or moving a text in a card shifts these numbers.
QString textOf(QWidget& card, int index) {
  return card.findChildren<BMText*>().at(index)->text();
}

// A history without a file that shows what the test hands it.
class CardsOnAHistory : public testing::Test {
 protected:
  QTemporaryDir folder;
  PreferenceStore preferences{folder.filePath("preferences.json").toStdString()};
  // Seconds since 1970. The environment below reads this field at each call, so raising it moves
  // both the clock and the free space.
  double now = monday.secondsSince1970;
  std::unique_ptr<GrowthHistory> history;

  void SetUp() override {
    GrowthHistory::Environment env;
    env.now = [this] { return Date{now}; };
    env.readVolume = [this](Date date) {
      // Free space falls by 1 GiB a day.
      const uint64_t free = 60 * GiB - static_cast<uint64_t>((now - monday.secondsSince1970) / day * GiB);
      return std::optional<GrowthReading>(GrowthReading{GrowthSample(date, free, free, 500 * GiB), "Data"});
    };
    env.runInBackground = [](std::function<void()> work) { work(); };
    // The folder is new and has no growth.json, so the history starts without readings.
    history = std::make_unique<GrowthHistory>(folder.filePath("growth.json").toStdString(), env);
  }
  // Pending preferences are written out before the temporary folder is removed.
  void TearDown() override { preferences.flush(); }

  // Takes a reading at the current time and after each step, up to and including until, counted
  // from Monday midnight. It leaves now one step beyond: steps of 6 hours up to 2 days give 9
  // readings and end at 54 hours.
  void readEvery(double step, double until) {
    for (; now <= monday.secondsSince1970 + until; now += step) {
      history->takeReading();
      // Each reading must be finished before now moves on, because readVolume works out the free
      // space from now.
      ASSERT_TRUE(test::waitUntil([&] { return !history->isReading(); }));
    }
  }
};

TEST_F(CardsOnAHistory, TheForecastCardFollowsTheHistoryAndTheSettings) {
  ForecastCard card(*history, preferences);
  EXPECT_EQ(card.findChild<BMCardTitle*>()->text(), "At this pace");
  // 21 readings take free space from 60 to 55 GiB, a steady fall that is still well above the
  // warning line, hence a forecast of filling.
  readEvery(6 * 3600, 5 * day);
  ASSERT_TRUE(std::holds_alternative<Status::Filling>(history->forecastStatus().value));
  EXPECT_EQ(card.findChild<BMCardTitle*>()->text(), "At this pace, full in");
  EXPECT_TRUE(textOf(card, 2).endsWith(" of growth.")) << textOf(card, 2).toStdString();
  // Both settings have to be on before the card promises a notice.
  preferences.setBool(LowDiskNoticeSetting::companionKey, true);
  preferences.setBool(LowDiskNoticeSetting::lowDiskKey, true);
  ASSERT_TRUE(test::waitUntil([&] { return textOf(card, 2).endsWith("at 10 GB free."); }));
  // The companion alone promises nothing: its low-disk notice is off.
  preferences.setBool(LowDiskNoticeSetting::lowDiskKey, false);
  ASSERT_TRUE(test::waitUntil([&] { return textOf(card, 2).endsWith(" of growth."); }));
}

TEST_F(CardsOnAHistory, TheWeekCardShowsTheWeekOnceThereIsOne) {
  GrewThisWeekCard card(*history, [this] { return Date{now}; });
  EXPECT_EQ(textOf(card, 1), QString(u'\u2014'));
  readEvery(6 * 3600, 2 * day);
  ASSERT_TRUE(history->weekGrowth());
  // The newest reading was taken at 48 hours with 58 GiB free against 60 at the start, so 2 GiB
  // more are in use.
  ASSERT_TRUE(test::waitUntil([&] { return textOf(card, 1) == "+2.0 GB"; })) << textOf(card, 1).toStdString();
  const auto* sparkline = card.findChild<BMSparkline*>();
  EXPECT_FALSE(sparkline->isHidden());
  EXPECT_FALSE(sparkline->points().empty());
  EXPECT_EQ(sparkline->accessibleName(), "Disk use over 2 days, rising");
}

// A source that answers from plain fields. Setting them tells the card nothing; the test emits
// changed() afterwards.
class FixedLeftovers : public LeftoverAppsSource {
 public:
  std::optional<LeftoverApp> app;
  bool watching = false;
  std::optional<LeftoverApp> leftoverApp() const override { return app; }
  bool isWatching() const override { return watching; }
};

TEST(LeftoversCard, EmptyOrOneAppToReview) {
  FixedLeftovers source;
  int reviews = 0;
  LeftoversCard card(source, [&] { ++reviews; });
  // Makes (150, 60), where the clicks land, the middle of the card.
  card.resize(300, 120);
  EXPECT_EQ(card.findChild<BMCardTitle*>()->text(), "Leftovers of removed apps");
  EXPECT_EQ(textOf(card, 1), "None noticed");
  EXPECT_EQ(textOf(card, 2), "The tray companion notices apps you trash.");
  // Without an app there is nothing to review, so the click must not reach the callback.
  test::clickAt(&card, QPoint(150, 60));
  EXPECT_EQ(reviews, 0);

  source.watching = true;
  emit source.changed();
  // Read straight after the signal, so the card has to update during the emit.
  EXPECT_EQ(textOf(card, 2), "Checked each time you trash an app.");

  // 52428800 bytes is exactly 50 MiB, and a count of 1 brings out the singular "place".
  source.app = LeftoverAppsSource::LeftoverApp{"PhotoTool was removed", 52428800, 1};
  emit source.changed();
  EXPECT_TRUE(card.showsApp());
  EXPECT_EQ(card.findChild<BMCardTitle*>()->text(), "PhotoTool was removed");
  EXPECT_TRUE(card.findChild<BMCardTitle*>()->dot().has_value());
  EXPECT_EQ(textOf(card, 1), "50.0 MB");
  EXPECT_EQ(textOf(card, 2), "Left behind in 1 place, matched by app ID. Review \u2192");
  test::clickAt(&card, QPoint(150, 60));
  EXPECT_EQ(reviews, 1);
  // The space bar has to do the same as a click, so the card can be used from the keyboard.
  test::typeKey(&card, Qt::Key_Space);
  EXPECT_EQ(reviews, 2);
  // Zero takes the plural. The second argument changes how the match is described; left out, it is
  // by app ID.
  EXPECT_EQ(LeftoversCard::placesDetail(0), "Left behind in 0 places, matched by app ID. Review \u2192");
  EXPECT_EQ(LeftoversCard::placesDetail(2), "Left behind in 2 places, matched by app ID. Review \u2192");
  EXPECT_EQ(LeftoversCard::placesDetail(2, true), "Left behind in 2 places, matched by a recorded name. Review \u2192");
}

}  // namespace
}  // namespace bm
