/*
 * Checks the sentences pageNoticeText makes from a PageNotice. Two helpers build move records in
 * memory; a table pairs notices from the different factories with their full expected text, and a
 * second test compares the notice of a failed move with the wording of its whole record. The texts
 * are spelled out in full, so a change of wording has to be made here as well.
 */
#include <gtest/gtest.h>

#include "screens/home/PageNoticeText.h"
#include "vault/qt/MoveWords.h"

namespace bm {
namespace {

// A move of three paths where the second changed and the third was stopped.
MoveRecord changedThenStopped() {
  MoveRecord record;
  // Only the path is set here, so the items keep their default kind. The order matters: index 1
  // below must be b.bin.
  for (const char* path : {"/home/ann/a.bin", "/home/ann/b.bin", "/home/ann/c.bin"}) {
    MovedItemRecord item;
    item.path = path;
    record.items.push_back(item);
  }
  record.items[1].kind = MoveItemKind::changed;
  record.items[1].refusal = RefusalKind::identityChanged;
  record.items[1].failure = MoveFailure{MoveFailure::Step::checkRefused, {}, {}};
  // Repeats the path and failure of items[1], so the problem and the item tell the same story. It
  // goes in before the stop because the tests expect the first problem to be the one told.
  record.problems.push_back(MoveProblem{"/home/ann/b.bin", *record.items[1].failure});
  // The empty path ties the stop to no single item; c.bin itself gets no failure.
  record.problems.push_back(MoveProblem{"", MoveFailure{MoveFailure::Step::stopped, {}, {}}});
  return record;
}

// A problem without any item, so the sentence has to do without a path.
MoveRecord onlyStopped() {
  MoveRecord record;
  record.problems.push_back(MoveProblem{"", MoveFailure{MoveFailure::Step::stopped, {}, {}}});
  return record;
}

TEST(PageNoticeTextTest, EachNoticeIsWordedOnce) {
  using Kind = PageNotice::Kind;
  struct Case {
    // Printed only when the row fails, to tell which one it was.
    const char* name;
    PageNotice notice;
    QString text;
  };
  // In counted, the first number is what went back and the second what did not: notRestored with 4
  // and 2 reads "Put back 4. 2 couldn't be restored." There the second number picks singular or
  // plural, while putBack and alreadyBack go by the first. trashEmptied with 0 back has a sentence
  // of its own.
  const Case cases[] = {
      {"scan failed", PageNotice::scanFailed("Reading /home/ann: gone."),
       "The scan couldn't finish: Reading /home/ann: gone. Nothing on your disk was changed."},
      {"only personal data", PageNotice::nothingMayMove({Refusal(ProtectionReason::personalPlace)}, 2),
       "Those we won't move automatically \u2014 they sit too close to your personal data. Reveal them in Files and "
       "decide by hand."},
      {"outside", PageNotice::nothingMayMove({Refusal(RefusalKind::systemPath)}, 3),
       "Those we won't move automatically \u2014 they lie outside what Brindlemoor may move. Reveal them in Files "
       "and decide by hand."},
      {"one in a Git project", PageNotice::nothingMayMove({Refusal(VersionControl::git)}, 1),
       "That one we won't move automatically \u2014 it is inside a Git project, and Brindlemoor moves only what Git "
       "ignores. Reveal it in Files and decide by hand."},
      {"changed item", PageNotice::nothingMoved(changedThenStopped()),
       "Nothing moved. /home/ann/b.bin: changed since Brindlemoor looked. Your disk is exactly as it was."},
      {"stopped", PageNotice::nothingMoved(onlyStopped()),
       "Nothing moved. Stopped; the rest wasn't moved. Your disk is exactly as it was."},
      {"no problem told", PageNotice::nothingMoved(MoveRecord{}),
       "Nothing moved \u2014 your disk is exactly as it was."},
      {"one back", PageNotice::counted(Kind::putBack, 1), "Put back \u2014 1 item returned to its original location."},
      {"three back", PageNotice::counted(Kind::putBack, 3),
       "Put back \u2014 3 items returned to their original locations."},
      {"one already back", PageNotice::counted(Kind::alreadyBack, 1),
       "Nothing to put back \u2014 1 item was already back in its original location."},
      {"two already back", PageNotice::counted(Kind::alreadyBack, 2),
       "Nothing to put back \u2014 2 items were already back in their original locations."},
      {"one not restored", PageNotice::counted(Kind::notRestored, 0, 1),
       "Put back 0. 1 couldn't be restored. Its original location may be occupied, or the file in Trash may "
       "have changed. Resolve the conflict and try again, or review it in Activity."},
      {"two not restored", PageNotice::counted(Kind::notRestored, 4, 2),
       "Put back 4. 2 couldn't be restored. Their original locations may be occupied, or the files in Trash may "
       "have changed. Resolve the conflict and try again, or review them in Activity."},
      {"one journal lost", PageNotice::counted(Kind::journalLost, 2, 1),
       "Put back 2. The journal no longer holds this move, so the other item can't be put back from here. Look "
       "for it in the Trash in Files."},
      {"three journal lost", PageNotice::counted(Kind::journalLost, 2, 3),
       "Put back 2. The journal no longer holds this move, so the other 3 can't be put back from here. Look for "
       "them in the Trash in Files."},
      {"all emptied", PageNotice::counted(Kind::trashEmptied, 0, 2),
       "The Trash was emptied: what moved from here (2 items) can't come back, and its space is free now."},
      {"one emptied", PageNotice::counted(Kind::trashEmptied, 1, 1),
       "Put back 1. 1 item was emptied from the Trash and can't come back."},
      {"some emptied", PageNotice::counted(Kind::trashEmptied, 2, 3),
       "Put back 2. 3 items were emptied from the Trash and can't come back."},
  };
  // EXPECT rather than ASSERT, so one wrong sentence doesn't hide the rows after it.
  for (const Case& c : cases) EXPECT_EQ(pageNoticeText(c.notice), c.text) << c.name;
}

// The notice keeps of a move only what its sentence needs, and says what
// the whole record would.
TEST(PageNoticeTextTest, ANothingMovedNoticeKeepsOnlyTheFirstProblem) {
  // This record holds two problems and three items, so the sizes of one below show that the rest
  // was dropped.
  const MoveRecord record = changedThenStopped();
  const PageNotice notice = PageNotice::nothingMoved(record);
  ASSERT_EQ(notice.move.problems.size(), 1u);
  // Must stop the test on failure, since items[0] is read next.
  ASSERT_EQ(notice.move.items.size(), 1u);
  // The kept item is the one the first problem names, at index 1 of the record, not simply the
  // first item.
  EXPECT_EQ(notice.move.items[0].path, "/home/ann/b.bin");
  EXPECT_EQ(pageNoticeText(notice), nothingMovedNotice(record));
}

}  // namespace
}  // namespace bm
