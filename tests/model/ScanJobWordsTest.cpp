/*
 * Checks the English lines shown while items are checked and moved to the Trash, from title
 * through progress to closing line. A table pairs each produced text with its expected wording,
 * covering singular and plural forms, byte sizes and shortened counts.
 */
#include <gtest/gtest.h>

#include "model/ScanJobWords.h"

namespace bm {
namespace {

ScanWork work(int64_t done, int64_t total, int64_t entries) {
  ScanWork w;
  w.done = done;
  w.moved = done;
  w.total = total;
  w.entries = entries;
  w.movedBytes = 1288490189;
  w.totalBytes = 4294967296;
  return w;
}

// The test program's main installs the plural forms, as the app does.
TEST(ScanJobWordsTest, CountedLinesPickTheirForm) {
  // Checking names the item in progress, done + 1 capped at the total: 4 of 10 shows 5, while 10
  // and 12 both show 10. Moving shows the finished count as it is. In the stopped lines, "it was"
  // or "they were" follows the number left, not the number moved.
  const std::pair<QString, const char*> cases[] = {
      {planJobTitle(1), "Checking 1 item before they move"},
      {planJobTitle(2), "Checking 2 items before they move"},
      {planClosingLine(1, 100), "Checked: 1 item · 100 B, waiting for you to confirm."},
      {planClosingLine(3, 1610612736), "Checked: 3 items · 1.5 GB, waiting for you to confirm."},
      {moveJobTitle(1), "Moving 1 item to the Trash"},
      {moveJobTitle(0), "Moving 0 items to the Trash"},
      {checkingDetail(work(4, 10, 1234)), "Checking 5 of 10 · 1,234 files read"},
      {checkingDetail(work(10, 10, 1)), "Checking 10 of 10 · 1 file read"},
      {checkingDetail(work(12, 10, 0)), "Checking 10 of 10 · 0 files read"},
      {movedLine(work(3, 10, 0)), "Moved 3 of 10 · 1.2 GB of 4.0 GB"},
      {movingDetail(work(3, 10, 1)), "Moved 3 of 10 · 1.2 GB of 4.0 GB · 1 file checked"},
      {movingDetail(work(3, 10, 12345)), "Moved 3 of 10 · 1.2 GB of 4.0 GB · 12K files checked"},
      {moveClosingLine(1, 100, 0), "1 item · 100 B went to the Trash. Put it back from Activity at any time."},
      {moveClosingLine(2, 100, 1), "2 items · 100 B went to the Trash; stopped, 1 left where it was."},
      {moveClosingLine(1, 100, 3), "1 item · 100 B went to the Trash; stopped, 3 left where they were."},
      // Past int only the form needs the count; the number shown stays whole.
      {checkingDetail(work(0, 1, int64_t{1} << 40)), "Checking 1 of 1 · 1.1T files read"},
  };
  for (const auto& [shown, expected] : cases) EXPECT_EQ(shown.toStdString(), expected);
}

}  // namespace
}  // namespace bm
