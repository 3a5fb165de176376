/*
 * Checks the texts of the job rows and of the closing line as whole strings, so that count, plural
 * form and byte size are tested together.
 */
#include <gtest/gtest.h>

#include "reviews/qt/ReviewMoveWords.h"

namespace bm::reviewMoveWords {
namespace {

// The test program's main installs the plural forms, as the app does.
TEST(ReviewMoveWordsTest, JobLinesPickTheirForm) {
  // The checking line names the file in hand, one more than those done but capped at the total: 0
  // of 4 reads as 1, and 4 stays 4. The moving line counts finished files instead.
  const std::pair<QString, const char*> cases[] = {
      {planJobTitle(1), "Checking 1 file before they move"},
      {planJobTitle(2), "Checking 2 files before they move"},
      {planJobDetail(0, 4), "Checking 1 of 4"},
      {planJobDetail(4, 4), "Checking 4 of 4"},
      {moveJobTitle(1), "Moving 1 file to the Trash"},
      {moveJobTitle(480), "Moving 480 files to the Trash"},
      {moveJobDetail(1, 3, 1024, 4096), "Moved 1 of 3 · 1.0 KB of 4.0 KB"},
  };
  for (const auto& [shown, expected] : cases) EXPECT_EQ(shown.toStdString(), expected);
}

TEST(ReviewMoveWordsTest, TheMoveClosesByWhatMoved) {
  using K = MoveClosing::Kind;
  // The arguments are files moved, bytes moved and files left. None left means done, some of both
  // means stopped, none moved means failed.
  const std::pair<MoveClosing, MoveClosing> cases[] = {
      {moveClosing(1, 2'684'354'560, 0),
       {K::done, "1 file · 2.5 GB went to the Trash. Put it back from Activity at any time."}},
      {moveClosing(2, 2048, 3), {K::stopped, "2 files · 2.0 KB went to the Trash; stopped, 3 left where they were."}},
      {moveClosing(3, 2048, 1), {K::stopped, "3 files · 2.0 KB went to the Trash; stopped, 1 left where it was."}},
      {moveClosing(0, 0, 3), {K::failed, "Nothing moved — your disk is exactly as it was."}},
  };
  for (const auto& [closing, expected] : cases) {
    EXPECT_EQ(closing.kind, expected.kind) << expected.line.toStdString();
    EXPECT_EQ(closing.line.toStdString(), expected.line.toStdString());
  }
}

}  // namespace
}  // namespace bm::reviewMoveWords
