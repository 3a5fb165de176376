/*
 * Pins the exact wording and bar lengths of the home screens, and how last-changed dates are read
 * in the background. The first tests call static functions that turn plain values into texts or
 * fractions, so no widget is built. The last two give LastChangedDates a reader of their own and a
 * running WorkerPool, ask for a path with request() and wait for known() before looking at date().
 * What the reader shares with the test is atomic, because the two run on different threads.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <memory>

#include "jobs/qt/WorkerPool.h"
#include "screens/home/FindingDetail.h"
#include "screens/home/FindingRow.h"
#include "screens/home/FindingsView.h"
#include "screens/home/ScanningView.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

TEST(ScanningViewTexts, LookLineAndBar) {
  struct Case {
    double elapsed;
    double budget;
    QString look;
    double fraction;
  };
  // Times and budgets are cut to whole seconds, not rounded: 75.9 reads 1:15 and a budget of 0.5
  // reads 0-second. Minutes run on past the hour, so 3605 seconds is 60:05. A look exactly at its
  // budget still counts as running; 30.2 of 30 is past it, which changes the text while the bar
  // stays capped at 1.
  const std::vector<Case> cases = {
      {0, 300, "0:00 of a 300-second look", 0},
      {75.9, 300, "1:15 of a 300-second look", 75.9 / 300},
      {30.0, 30, "0:30 of a 30-second look", 1},
      {30.2, 30, "0:30 \u2014 the look is done, ranking what it found", 1},
      {3605, 4000, "60:05 of a 4000-second look", 3605.0 / 4000},
      {0.5, 0.4, "0:00 \u2014 the look is done, ranking what it found", 0.5},  // the divisor is at least 1
      {0.2, 0.5, "0:00 of a 0-second look", 0.2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScanningView::lookText(c.elapsed, c.budget), c.look) << c.elapsed;
    EXPECT_DOUBLE_EQ(ScanningView::fraction(c.elapsed, c.budget), c.fraction) << c.elapsed;
  }
}

TEST(FindingsSheet, DeniedNoteCountsWhatWasLeftOut) {
  EXPECT_EQ(FindingsView::deniedNote(0), std::nullopt);
  EXPECT_EQ(FindingsView::deniedNote(-1), std::nullopt);
  EXPECT_EQ(FindingsView::deniedNote(1),
            "1 more sat too close to your personal data, so it was left out. Reveal it in Files and decide by hand.");
  EXPECT_EQ(FindingsView::deniedNote(1200),
            "1200 more sat too close to your personal data, so they were left out. "
            "Reveal them in Files and decide by hand.");
}

TEST(FindingRowBar, ShareOfTheLargestListedFinding) {
  struct Case {
    uint64_t bytes;
    uint64_t reference;
    double fraction;
  };
  // The fraction is bytes over reference, with the reference raised to at least 1 and the result
  // held to at most 1. So 7 over 0 becomes 7 over 1 and ends at 1 instead of dividing by zero.
  for (const Case& c : std::vector<Case>{{50, 100, 0.5},
                                         {100, 100, 1},
                                         {300, 100, 1},  // larger than the first: capped
                                         {0, 100, 0},    // drawn 2 wide by the row
                                         {7, 0, 1},      // empty list: reference 1
                                         {7, 1, 1}})
    EXPECT_DOUBLE_EQ(FindingRow::barFraction(c.bytes, c.reference), c.fraction) << c.bytes << "/" << c.reference;
}

TEST(FindingDetailTexts, KindByCatalogueAndShape) {
  Finding finding;
  finding.verdict = CatalogVerdict::uncatalogued;
  finding.isDir = true;
  EXPECT_EQ(FindingDetail::kindText(finding, HomeContext{}), "Folder Brindlemoor doesn't recognise");
  finding.isDir = false;
  EXPECT_EQ(FindingDetail::kindText(finding, HomeContext{}), "File Brindlemoor doesn't recognise");
  finding.verdict = CatalogVerdict::catalogued;
  // No catalogTitle is set yet, so generic words stand in for it. Once catalogued, isDir has no
  // part in the text.
  EXPECT_EQ(FindingDetail::kindText(finding, HomeContext{}), "Catalogued \u2014 known cache");
  finding.catalogTitle = "";
  EXPECT_EQ(FindingDetail::kindText(finding, HomeContext{}), "Catalogued \u2014 ");
  finding.catalogTitle = "npm cache";
  EXPECT_EQ(FindingDetail::kindText(finding, HomeContext{}), "Catalogued \u2014 npm cache");

  EXPECT_EQ(FindingDetail::verdictHeading(BMVerdict::protectedItem), "Why it stays: ");
  for (BMVerdict verdict : {BMVerdict::rebuilds, BMVerdict::redownload, BMVerdict::yours, BMVerdict::yoursAlready})
    EXPECT_EQ(FindingDetail::verdictHeading(verdict), "What happens if you clear it: ");
  EXPECT_TRUE(FindingDetail::verdictSentence(BMVerdict::protectedItem).contains("reveal it in Files"));
}

TEST(LastChangedDatesTest, ReadsOffTheMainThreadAndKeepsTheAnswer) {
  std::atomic<int> reads{0};
  std::atomic<bool> onMain{false};
  QThread* main = QThread::currentThread();
  WorkerPool workers;
  LastChangedDates dates(workers.runner(), [&](const std::string&) -> std::optional<Date> {
    ++reads;
    if (QThread::currentThread() == main) onMain = true;
    return Date{1741564800};
  });
  EXPECT_FALSE(dates.known("/h/a"));
  dates.request("/h/a");
  dates.request("/h/a");  // one read under way is enough
  ASSERT_TRUE(test::waitUntil([&] { return dates.known("/h/a"); }));
  // A read can finish without a date, so known() alone does not allow the dereference below.
  ASSERT_TRUE(dates.date("/h/a").has_value());
  EXPECT_EQ(dates.date("/h/a")->secondsSince1970, 1741564800);
  dates.request("/h/a");  // kept: not read again
  EXPECT_EQ(reads.load(), 1);
  EXPECT_FALSE(onMain.load());
}

TEST(LastChangedDatesTest, AReadThatHangsLeavesTheCellOutAndItsLateAnswerIsDropped) {
  // Shared with the worker, which may outlive the test.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto returned = std::make_shared<std::atomic<bool>>(false);
  WorkerPool workers;
  LastChangedDates dates(workers.runner(), [release, returned](const std::string&) -> std::optional<Date> {
    while (!*release) QThread::msleep(5);
    *returned = true;
    return Date{1};
  });
  dates.request("/mnt/hung/file");
  // The reader is still held in its loop here, so known() turns true because the wait was given
  // up, not because an answer came.
  ASSERT_TRUE(test::waitUntil([&] { return dates.known("/mnt/hung/file"); }));
  EXPECT_EQ(dates.date("/mnt/hung/file"), std::nullopt);
  *release = true;
  ASSERT_TRUE(test::waitUntil([&] { return returned->load(); }));
  // The reader sets returned just before it gives its date back, so the answer may still be on its
  // way. These rounds let a late delivery to this thread arrive before the last check.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(dates.date("/mnt/hung/file"), std::nullopt);
}

}  // namespace
}  // namespace bm
