/*
 * Runs four screens' count texts under German, French and US default locales in turn, comparing
 * each with one fixed string.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <functional>

#include "screens/apps/AppsTexts.h"
#include "screens/home/ScanningView.h"
#include "screens/reviews/ReviewKit.h"
#include "screens/sweep/BMSweepingPanel.h"

namespace bm {
namespace {

// Counts on every screen take "," between groups of three, also where the
// user's locale groups with "." or a space.
TEST(CountGroupingTest, CountsAreGroupedWithCommasWhateverTheLocale) {
  struct Case {
    const char* what;
    // A callable, not a ready string, so the text is built anew after each locale switch.
    std::function<QString()> text;
    QString expected;
  };
  const Case cases[] = {
      {"the scanning count", [] { return ScanningView::scannedCountText(1234567); }, "1,234,567"},
      {"the Sweep's looked-at count", [] { return BMSweepingPanel::centreTexts(20148, 0, 0, 9)[1]; }, "20,148"},
      {"the small traces of Apps", [] { return appsTexts::smallTracesText(1234, 2048, true); },
       "Hide the 1,234 smaller traces"},
      {"the reviews' counts", [] { return groupedCount(-1234567); }, "-1,234,567"},
  };
  for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
                                QLocale(QLocale::English, QLocale::UnitedStates)}) {
    QLocale::setDefault(locale);
    // EXPECT_EQ does not stop the test on a mismatch, so the remaining cases still run and the
    // locale reset below is reached.
    for (const Case& c : cases) EXPECT_EQ(c.text(), c.expected) << c.what << " in " << locale.name().toStdString();
  }
  // The default locale is process-wide; without this, later tests in the same process would
  // inherit US English from the last pass.
  QLocale::setDefault(QLocale::system());
}

}  // namespace
}  // namespace bm
