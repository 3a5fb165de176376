/*
 * Builds move records and Trash failures by hand and compares the words made from them, letter for
 * letter, with what a user should read. No file is touched: each test fills in a path, a kind, an
 * errno and a failure step, then passes them to the wording functions. Two small helpers make a
 * refused item and the record around it, and later tests overwrite fields of that item to turn a
 * refusal into a failed system call. The thread through the tests is whose words a line uses:
 * Brindlemoor's own for a refusal, Linux's only when a call failed.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "vault/qt/MoveWords.h"

namespace bm {
namespace {

// The base item of most tests here. The failure is always set to checkRefused with nothing else in
// it, so a reason can be read only from the refusal. Tests of a failed call pass std::nullopt and
// then replace the failure and the error themselves; without that step the item would still claim
// that a check refused it.
MovedItemRecord refused(std::optional<Refusal> refusal, MoveItemKind kind = MoveItemKind::refused) {
  MovedItemRecord item;
  item.path = "/home/ann/log.txt";
  item.kind = kind;
  item.refusal = refusal;
  item.failure = MoveFailure{MoveFailure::Step::checkRefused, {}, {}};
  return item;
}

// Puts the item into the record twice, as an item and as a problem with the same path. The problem
// carries only the path and the failure, not the refusal, so words for a refusal need the item as
// well. An item without a failure gets a default one, which keeps the read of an empty optional
// out of the helper.
MoveRecord recordOf(const MovedItemRecord& item) {
  MoveRecord record;
  record.items.push_back(item);
  record.problems.push_back(MoveProblem{item.path, item.failure.value_or(MoveFailure{})});
  return record;
}

// Every refusal a mover records, and the line a screen shows for it.
TEST(MoveWordsTest, EachRefusalIsWordedWithItsSentence) {
  using R = RefusalKind;
  using P = ProtectionReason;
  // A row starts from a protected place, a refusal kind or a version-control tool, since each of
  // them converts to a Refusal. Several reasons share a sentence on purpose: secretName reads the
  // same as personalPlace, so the line does not tell that a name looked secret. A known tool is
  // named, as in "inside a Git project", while the bare gitWorkingTree kind can only say "a
  // version-control project".
  const std::vector<std::pair<Refusal, std::string>> cases{
      {P::personalPlace, "in a folder where Brindlemoor moves nothing picked by hand"},
      {P::secretName, "in a folder where Brindlemoor moves nothing picked by hand"},
      {P::staysWhole, "in a folder where Brindlemoor moves nothing picked by hand"},
      {P::trash, "in a folder where Brindlemoor moves nothing picked by hand"},
      {P::cloudStorage, "in a cloud folder"},
      {P::photoLibrary, "inside a photo library"},
      {P::outsideHome, "outside what Brindlemoor may move"},
      {R::systemPath, "outside what Brindlemoor may move"},
      {R::outsideGrantedScope, "outside what Brindlemoor may move"},
      {R::symlinkInPath, "couldn't be checked safely"},
      {R::unreadable, "couldn't be checked safely"},
      {R::datalessFile, "in a cloud folder"},
      {VersionControl::git, "inside a Git project"},
      {VersionControl::mercurial, "inside a Mercurial project"},
      {R::gitWorkingTree, "inside a version-control project"},
      {R::multiplyLinked, "has other names on this disk (hard links)"},
      {R::protectedDescendant, "holds something Brindlemoor won't move"},
      {R::sizeChangedSinceScan, "changed since Brindlemoor looked"},
      {R::stalePlan, "changed since Brindlemoor looked"},
      {R::identityChanged, "changed since Brindlemoor looked"},
      {R::matchChanged, "changed since Brindlemoor looked"},
  };
  // Each row is checked twice, as the line of one item and inside the notice of a whole move, so
  // the two cannot drift apart.
  for (const auto& [refusal, sentence] : cases) {
    const MovedItemRecord item = refused(refusal);
    EXPECT_EQ(stayedLine(item).toStdString(), "/home/ann/log.txt: " + sentence) << toString(refusal);
    const std::string notice = nothingMovedNotice(recordOf(item)).toStdString();
    // The sentences in the table have no full stop, because the item's line ends without one and
    // the notice adds it. For datalessFile the notice is "Nothing moved. /home/ann/log.txt: in a
    // cloud folder. Your disk is exactly as it was."
    EXPECT_EQ(notice, "Nothing moved. /home/ann/log.txt: " + sentence + ". Your disk is exactly as it was.");
    // Brindlemoor's own refusal: no enum name, and never blamed on the system.
    EXPECT_EQ(notice.find(toString(refusal.kind)), std::string::npos) << notice;
    // Only some refusals hold a place, so it is tested before it is dereferenced.
    if (refusal.place) {
      EXPECT_EQ(notice.find(toString(*refusal.place)), std::string::npos) << notice;
    }
    // These two words belong to the form "Linux reported: ... Permission denied", which would
    // blame the system for a choice Brindlemoor made.
    EXPECT_EQ(notice.find("reported"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("denied"), std::string::npos) << notice;
  }
}

// Tells the two sources of blame apart. An errno alone does not make a line the system's report:
// the first item has no refusal and a failed rename, the second has an errno and a refusal, and
// the refusal decides its words.
TEST(MoveWordsTest, OnlyAFailedCallOfTheSystemIsTheSystemsReport) {
  MovedItemRecord failed = refused(std::nullopt, MoveItemKind::failed);
  failed.error = EACCES;
  // EACCES stands both in the item and in the Trash failure, as a failed rename would leave it.
  // The step decides the words before the errno text: rename adds none of its own, so "Permission
  // denied" follows the path directly.
  failed.failure = MoveFailure{MoveFailure::Step::trash, TrashFailure{TrashStep::rename, EACCES, {}, {}}, {}};
  EXPECT_EQ(nothingMovedNotice(recordOf(failed)).toStdString(),
            "Nothing moved. Linux reported: Moving /home/ann/log.txt to the Trash: Permission denied. Your disk is "
            "exactly as it was.");

  // The Trash's own refusal of a swapped object is Brindlemoor's, errno or not.
  MovedItemRecord changed = refused(RefusalKind::identityChanged, MoveItemKind::changed);
  // The errno is set on top of the refusal to show that it stays unseen: neither its text nor
  // "Linux reported" may appear in the line.
  changed.error = ESTALE;
  EXPECT_EQ(stayedLine(changed).toStdString(), "/home/ann/log.txt: changed since Brindlemoor looked");

  // A problem with an empty path concerns the whole move, so this record has no items. Its line
  // already ends in a full stop, and the notice must not add a second one.
  MoveRecord whole;
  whole.problems.push_back(MoveProblem{"", MoveFailure{MoveFailure::Step::stopped, {}, {}}});
  EXPECT_EQ(nothingMovedNotice(whole).toStdString(),
            "Nothing moved. Stopped; the rest wasn't moved. Your disk is exactly as it was.");
  // With no problem to tell, the two sentences are joined by a dash instead.
  EXPECT_EQ(nothingMovedNotice(MoveRecord{}).toStdString(), "Nothing moved \u2014 your disk is exactly as it was.");
}

// A move that moved nothing does not say the disk is as it was when an
// item left its place and could not go back; that item is said first.
TEST(MoveWordsTest, NothingMovedNeverSaysTheDiskIsAsItWasWhenAnItemLeftItsPlace) {
  // The harmless refusal is put first, so the test shows that the notice picks the item that left
  // its place and does not simply take the first problem.
  MoveRecord record = recordOf(refused(RefusalKind::stalePlan));
  MovedItemRecord left = refused(std::nullopt, MoveItemKind::failed);
  left.path = "/home/ann/b.txt";
  left.error = EEXIST;
  // The path in a couldNotGoBack failure is where the item lies now, not where it came from. The
  // user needs it to find the item again, so the notice must end with /tmp/b.txt.
  left.failure =
      MoveFailure{MoveFailure::Step::trash, TrashFailure{TrashStep::couldNotGoBack, EEXIST, "/tmp/b.txt", {}}, {}};
  record.items.push_back(left);
  // The failure was set just above, so dereferencing it here is valid.
  record.problems.push_back(MoveProblem{left.path, *left.failure});
  EXPECT_TRUE(leftItsPlace(record));
  // A refusal alone does not count as leaving: that item was never taken from its folder.
  EXPECT_FALSE(leftItsPlace(recordOf(refused(RefusalKind::stalePlan))));
  EXPECT_EQ(nothingMovedNotice(record).toStdString(),
            "Nothing went to the Trash. Moving /home/ann/b.txt to the Trash: a folder on its way moved while it went "
            "to the Trash, and it could not go back (File exists): it lies at /tmp/b.txt.");
  // This overload gets ready-made lines and a flag in place of a record. With the flag set and no
  // lines it cannot name the item, so it points to Activity, and it still must not say that the
  // disk is as it was.
  EXPECT_EQ(nothingMovedNotice(QStringList(), true).toStdString(),
            "Nothing went to the Trash, but an item could not go back to its place \u2014 see Activity.");
}

// One problem of an item is followed by one of the whole move, and both must come out in that
// order. The second has no path, so its text stands alone without a prefix.
TEST(MoveWordsTest, ProblemLinesKeepTheirOrder) {
  MoveRecord record = recordOf(refused(RefusalKind::stalePlan));
  record.problems.push_back(MoveProblem{"", MoveFailure{MoveFailure::Step::journalSave, {}, "Saving j: Disk full"}});
  EXPECT_EQ(problemLines(record),
            (QStringList{"/home/ann/log.txt: changed since Brindlemoor looked", "Saving j: Disk full"}));
}

// Each step of the Trash with its errno and folder, and the line an item
// that stayed there shows: the system's words only after a failed call.
TEST(MoveWordsTest, EachStepOfTheTrashIsWordedOnce) {
  using S = TrashStep;
  // The three openings shared by the rows below. The one for a volume leaves a bracket open, so
  // each row that uses it has to close the bracket at its end.
  const std::string moving = "Moving /d/x to the Trash: ";
  const std::string volume = moving + "it cannot go to a Trash on its volume (";
  const std::string reported = "Linux reported: " + moving;
  struct Case {
    TrashFailure failure;
    std::string line;
  };
  // A row gives the step, the errno, the folder or path concerned, and a ready-made text, which
  // only noteAhead uses here. The step, not the errno, decides whether Linux is named: notAbsolute
  // carries EINVAL and mountPoint carries EBUSY, yet both are Brindlemoor's own findings, while
  // rename with EBUSY gives "Linux reported: Moving /d/x to the Trash: Device or resource busy".
  // The last two rows differ only in the path: without one, the line can say no more than that the
  // item lies in the folder that moved.
  const std::vector<Case> cases{
      {{S::notAbsolute, EINVAL, {}, {}}, moving + "not an absolute path"},
      {{S::notAName, EINVAL, {}, {}}, moving + "not a name of an item"},
      {{S::rootFolder, EINVAL, {}, {}}, moving + "the root folder cannot be moved"},
      {{S::openFolder, EACCES, {}, {}}, reported + "Permission denied"},
      {{S::readItem, ENOENT, {}, {}}, reported + "No such file or directory"},
      {{S::makeHomeTrash, EROFS, "/h/.local/share/Trash", {}},
       volume + "the home Trash cannot be made: Read-only file system)"},
      {{S::homeTrashNotOwned, 0, "/h/.local/share/Trash", {}},
       volume + "the home Trash /h/.local/share/Trash belongs to another user)"},
      {{S::makeHomeTrashFolder, EACCES, "files", {}},
       volume + "the home Trash: its files folder cannot be made: Permission denied)"},
      {{S::homeTrashFolderNotOwned, 0, "info", {}},
       volume + "the home Trash: its info folder is not a folder of this user)"},
      {{S::homeTrashElsewhere, 0, "/mnt/data/Trash", {}},
       moving + "the home Trash /mnt/data/Trash is on another file system, and Brindlemoor neither copies it there "
                "nor makes a Trash at the top of its disk"},
      {{S::otherSubvolume, 0, "/h/.local/share/Trash", {}},
       moving + "it is in another subvolume than the home Trash /h/.local/share/Trash, and a rename cannot take it "
                "across; Brindlemoor never copies it there"},
      {{S::mountPoint, EBUSY, {}, {}},
       moving + "another file system is mounted there, and a mount point cannot go to the Trash"},
      {{S::findVolume, 0, {}, {}}, volume + "its volume was not found)"},
      {{S::openVolume, EACCES, "/m", {}}, volume + "its volume's folder /m cannot be opened: Permission denied)"},
      {{S::makeVolumeTrash, EROFS, "/m/.Trash-1000", {}},
       volume + "its Trash folder /m/.Trash-1000 cannot be made: Read-only file system)"},
      {{S::volumeTrashNotOwned, 0, "/m/.Trash-1000", {}}, volume + "/m/.Trash-1000 is not a folder of this user)"},
      {{S::openVolumeTrash, ELOOP, "/m/.Trash-1000", {}},
       volume + "/m/.Trash-1000 cannot be opened: Too many levels of symbolic links)"},
      {{S::makeVolumeTrashFolder, ENOSPC, "info", {}},
       volume + "its info folder cannot be made: No space left on device)"},
      {{S::volumeTrashFolderNotOwned, 0, "files", {}}, volume + "its files folder is not a folder of this user)"},
      {{S::openTrash, EACCES, "/m/.Trash-1000", {}},
       moving + "its Trash folder /m/.Trash-1000 cannot be opened: Permission denied"},
      {{S::noFreeName, EEXIST, {}, {}}, moving + "no free name in the Trash"},
      {{S::writeInformation, ENOSPC, {}, {}},
       reported + "its Trash information cannot be written: No space left on device"},
      {{S::rename, EBUSY, {}, {}}, reported + "Device or resource busy"},
      {{S::otherVolume, EXDEV, "/h/.local/share/Trash", {}},
       reported + "it is not on the same volume as its Trash /h/.local/share/Trash"},
      {{S::noteAhead, 0, {}, "the notes are full"}, moving + "the notes are full"},
      {{S::couldNotGoBack, EEXIST, "/tmp/out/x", {}},
       moving + "a folder on its way moved while it went to the Trash, and it could not go back (File exists): it "
                "lies at /tmp/out/x"},
      {{S::couldNotGoBack, EEXIST, {}, {}},
       moving + "a folder on its way moved while it went to the Trash, and it could not go back (File exists): it "
                "lies in that folder, wherever it is now"},
  };
  // The refusal stays unset, so the words can come only from the failure. The item's errno repeats
  // the one in the failure and is 0 where no call failed with one.
  for (const Case& c : cases) {
    MovedItemRecord item;
    item.path = "/d/x";
    item.kind = MoveItemKind::failed;
    item.error = c.failure.error;
    item.failure = MoveFailure{MoveFailure::Step::trash, c.failure, {}};
    // The step is printed as a number, to tell which row failed.
    EXPECT_EQ(stayedLine(item).toStdString(), c.line) << static_cast<int>(c.failure.step);
  }
}

// What stayed for a reason of the mover or of the whole move.
TEST(MoveWordsTest, EachProblemOfTheMoveIsWordedOnce) {
  using S = MoveFailure::Step;
  // An empty path marks a problem of the whole move rather than of one item.
  struct Case {
    std::string path;
    MoveFailure failure;
    std::string line;
  };
  // Where a failure carries its own text, the text is shown unchanged: "Exclusions changed." keeps
  // its full stop and "Saving j: Disk full" gets none. A throw from the Trash is introduced as a
  // move to the Trash, one from the check by the path alone, because no move had been tried.
  const std::vector<Case> cases{
      {"/d/x", {S::trashThrew, {}, "out of memory"}, "Moving /d/x to the Trash: out of memory"},
      {"/d/x", {S::trashSilent, {}, {}}, "Moving /d/x to the Trash: it did not move"},
      {"/d/x", {S::checkThrew, {}, "unknown error"}, "/d/x: unknown error"},
      {"", {S::noTrash, {}, {}}, "The move was given no Trash; nothing moved."},
      {"", {S::noJournal, {}, {}}, "The move was given no journal; nothing moved."},
      {"", {S::batchKept, {}, "Exclusions changed."}, "Exclusions changed."},
      {"", {S::journalSave, {}, "Saving j: Disk full"}, "Saving j: Disk full"},
      {"", {S::stopped, {}, {}}, "Stopped; the rest wasn't moved."},
      {"", {S::cancelled, {}, {}}, "Operation cancelled; the rest wasn't moved."},
  };
  // The same words must come from the failure directly and by way of a record, where an item may
  // have a say in them.
  for (const Case& c : cases) {
    EXPECT_EQ(failureLine(c.path, c.failure).toStdString(), c.line);
    MoveRecord record;
    // Only a row with a path gets an item; a problem of the whole move has none to match.
    if (!c.path.empty()) {
      MovedItemRecord item;
      item.path = c.path;
      item.kind = MoveItemKind::failed;
      item.failure = c.failure;
      record.items.push_back(item);
    }
    record.problems.push_back(MoveProblem{c.path, c.failure});
    EXPECT_EQ(problemLines(record), QStringList{QString::fromStdString(c.line)});
  }
}

// What an emptying of the Trash left reads as a sentence: what happened to
// which place (from the home) and what to do, never a bare system text.
TEST(MoveWordsTest, WhatAnEmptyingLeftIsASentence) {
  using K = TrashEmptyError::Kind;
  const std::string home = "/home/ann";
  const std::string item = "/home/ann/.local/share/Trash/files/old bin";
  // The errno changes the advice as well as the reason. EACCES and EPERM read alike, EBUSY asks to
  // close what uses the item, and another error such as EIO is given in its own words with a small
  // first letter. A path inside the home is shortened to ~, while the one under /media/usb stays
  // whole. otherMount needs no errno, as the kind says it all.
  const std::vector<std::pair<TrashEmptyError, std::string>> cases{
      {{K::notRemoved, item, EACCES},
       "~/.local/share/Trash/files/old bin stayed in the Trash: Linux didn\u2019t let Brindlemoor delete it. Check "
       "that it is yours, or delete it in the file manager."},
      {{K::notRemoved, item, EPERM},
       "~/.local/share/Trash/files/old bin stayed in the Trash: Linux didn\u2019t let Brindlemoor delete it. Check "
       "that it is yours, or delete it in the file manager."},
      {{K::notRemoved, item, EBUSY},
       "~/.local/share/Trash/files/old bin stayed in the Trash: it is in use. Close what uses it, then empty the "
       "Trash again."},
      {{K::notRemoved, "/media/usb/.Trash-1000/files/a", EIO},
       "/media/usb/.Trash-1000/files/a stayed in the Trash: input/output error. Empty the Trash again, or delete it "
       "in the file manager."},
      {{K::otherMount, item, 0},
       "~/.local/share/Trash/files/old bin stayed in the Trash: another file system is mounted there. Unmount it, "
       "then empty the Trash again."},
      {{K::notOpened, "/home/ann/.local/share/Trash/files", EACCES},
       "Brindlemoor couldn\u2019t open ~/.local/share/Trash/files to empty it: Linux didn\u2019t allow it. Check "
       "that the folder is yours, then empty the Trash again."},
      {{K::notOpened, "/home/ann/.local/share/Trash/info", EIO},
       "Brindlemoor couldn\u2019t open ~/.local/share/Trash/info to empty it: input/output error. Empty the Trash "
       "again in a moment."},
  };
  for (const auto& [error, sentence] : cases) EXPECT_EQ(trashEmptyErrorSentence(error, home).toStdString(), sentence);
  // Several stayed: the first is named, the rest counted in the catalogue's plural.
  const auto& [first, said] = cases.front();
  // The number counts the items besides the named one, so 0 leaves the sentence as it was and 1
  // means that two stayed.
  const std::vector<std::pair<size_t, std::string>> more{
      {0, said}, {1, said + " 1 more stayed too."}, {2, said + " 2 more stayed too."}};
  for (const auto& [count, sentence] : more)
    EXPECT_EQ(trashEmptyErrorSentence(first, count, home).toStdString(), sentence);
}

}  // namespace
}  // namespace bm
