#include <gtest/gtest.h>

#include <cerrno>

#include "vault/qt/MoveWords.h"

namespace bm {
namespace {

MovedItemRecord refused(std::optional<Refusal> refusal, MoveItemKind kind = MoveItemKind::refused) {
  MovedItemRecord item;
  item.path = "/home/ann/log.txt";
  item.kind = kind;
  item.refusal = refusal;
  item.line = "/home/ann/log.txt: vault denied: something";  // the log's, never shown
  return item;
}

MoveRecord recordOf(const MovedItemRecord& item) {
  MoveRecord record;
  record.items.push_back(item);
  record.problems.push_back(MoveProblem{item.path, item.line});
  return record;
}

// Every refusal a mover records, and the line a screen shows for it.
TEST(MoveWordsTest, EachRefusalIsWordedWithItsSentence) {
  using R = RefusalKind;
  using P = ProtectionReason;
  const std::vector<std::pair<Refusal, std::string>> cases{
      {P::personalPlace, "in a folder Brindlemoor never moves things from"},
      {P::secretName, "in a folder Brindlemoor never moves things from"},
      {P::staysWhole, "in a folder Brindlemoor never moves things from"},
      {P::trash, "in a folder Brindlemoor never moves things from"},
      {P::cloudStorage, "in a cloud folder"},
      {P::photoLibrary, "inside a photo library"},
      {P::outsideHome, "outside what Brindlemoor may move"},
      {R::systemPath, "outside what Brindlemoor may move"},
      {R::outsideGrantedScope, "outside what Brindlemoor may move"},
      {R::symlinkInPath, "couldn't be checked safely"},
      {R::unreadable, "couldn't be checked safely"},
      {R::datalessFile, "in a cloud folder"},
      {R::gitWorkingTree, "inside a Git project"},
      {R::multiplyLinked, "has other names on this disk (hard links)"},
      {R::protectedDescendant, "holds something Brindlemoor won't move"},
      {R::sizeChangedSinceScan, "changed since Brindlemoor looked"},
      {R::stalePlan, "changed since Brindlemoor looked"},
      {R::identityChanged, "changed since Brindlemoor looked"},
      {R::matchChanged, "changed since Brindlemoor looked"},
  };
  for (const auto& [refusal, sentence] : cases) {
    const MovedItemRecord item = refused(refusal);
    EXPECT_EQ(stayedLine(item).toStdString(), "/home/ann/log.txt: " + sentence) << toString(refusal);
    const std::string notice = nothingMovedNotice(recordOf(item)).toStdString();
    EXPECT_EQ(notice, "Nothing moved. /home/ann/log.txt: " + sentence + ". Your disk is exactly as it was.");
    // Brindlemoor's own refusal: no enum name, and never blamed on the system.
    EXPECT_EQ(notice.find(toString(refusal.kind)), std::string::npos) << notice;
    if (refusal.place) {
      EXPECT_EQ(notice.find(toString(*refusal.place)), std::string::npos) << notice;
    }
    EXPECT_EQ(notice.find("reported"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("denied"), std::string::npos) << notice;
  }
}

TEST(MoveWordsTest, OnlyAFailedCallOfTheSystemIsTheSystemsReport) {
  MovedItemRecord failed = refused(std::nullopt, MoveItemKind::failed);
  failed.error = EACCES;
  failed.line = "Moving /home/ann/log.txt to the Trash: Permission denied";
  EXPECT_EQ(nothingMovedNotice(recordOf(failed)).toStdString(),
            "Nothing moved. Linux reported: Moving /home/ann/log.txt to the Trash: Permission denied. Your disk is "
            "exactly as it was.");

  // The Trash's own refusal of a swapped object is Brindlemoor's, errno or not.
  MovedItemRecord changed = refused(RefusalKind::identityChanged, MoveItemKind::changed);
  changed.error = ESTALE;
  EXPECT_EQ(stayedLine(changed).toStdString(), "/home/ann/log.txt: changed since Brindlemoor looked");

  MoveRecord whole;
  whole.problems.push_back(MoveProblem{"", "Stopped; the rest wasn't moved."});
  EXPECT_EQ(nothingMovedNotice(whole).toStdString(),
            "Nothing moved. Stopped; the rest wasn't moved. Your disk is exactly as it was.");
  EXPECT_EQ(nothingMovedNotice(MoveRecord{}).toStdString(), "Nothing moved \u2014 your disk is exactly as it was.");
}

TEST(MoveWordsTest, ProblemLinesKeepTheirOrder) {
  MoveRecord record = recordOf(refused(RefusalKind::stalePlan));
  record.problems.push_back(MoveProblem{"", "The journal could not be saved"});
  EXPECT_EQ(problemLines(record),
            (QStringList{"/home/ann/log.txt: changed since Brindlemoor looked", "The journal could not be saved"}));
}

}  // namespace
}  // namespace bm
