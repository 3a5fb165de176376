#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "fs/PathPolicy.h"
#include "platform/FileStatus.h"
#include "platform/FreedesktopTrash.h"
#include "support/TempTree.h"
#include "vault/PendingMoves.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

// Where a case plants: the home Trash, or a volume's $topdir/.Trash-$uid.
enum class Where { homeTrash, volumeTrash };

// What another process of the user can leave for the next start: notes in
// journal.pending together with the items and information they name, to
// have the app journal what it never moved, or remove what another program
// wrote. Nothing of it may count as the app's, and nothing another program
// wrote may go.
class HostileNotesTest : public ::testing::TestWithParam<Where> {
 protected:
  HostileNotesTest() {
    tree.dir("support");
    tree.dir("home/.local/share/Trash/files");
    tree.dir("home/.local/share/Trash/info");
    tree.dir("volume/" + uidTrash, 0700);
    tree.dir("volume/" + uidTrash + "/files", 0700);
    tree.dir("volume/" + uidTrash + "/info", 0700);
  }

  std::string trashFolder() const {
    return GetParam() == Where::homeTrash ? tree.path("home/.local/share/Trash") : tree.path("volume/" + uidTrash);
  }
  std::string relativeToTree(const std::string& absolute) const { return absolute.substr(tree.root().size() + 1); }

  // An item in the Trash under `name`, its information of `text`, and a note
  // naming both with the item's identity, the text and `temporary`. Returns
  // the note.
  PendingMove plant(const std::string& original, const std::string& name, const std::string& text, bool withItem = true,
                    const std::string& temporary = ".bm-forged-0.part") {
    const std::string folder = relativeToTree(trashFolder());
    std::string identity = "1:1";
    if (withItem) {
      const std::string item = tree.file(folder + "/files/" + name, "planted");
      const FileStatus status = *statPath(item);
      identity = std::to_string(status.device) + ":" + std::to_string(status.inode);
    }
    tree.file(folder + "/info/" + name + ".trashinfo", text);
    return PendingMove{Uuid::random(),
                       "Forged",
                       JournalEntry::Kind::findings,
                       Date::fromSeconds(1'800'000'000),
                       "g",
                       original,
                       identity,
                       1,
                       std::nullopt,
                       trashFolder(),
                       name,
                       temporary,
                       text};
  }
  // The mark this app's mover leaves until the journal holds its move: the
  // note's temporary, a second link to the item's information.
  void mark(const PendingMove& note) {
    const std::string info = relativeToTree(trashFolder()) + "/info/";
    tree.hardlink(info + note.trashName + ".trashinfo", info + note.infoTemporary);
  }
  static std::string infoText(const std::string& recorded) {
    return "[Trash Info]\nPath=" + encodeTrashInfoPath(recorded) + "\nDeletionDate=2027-01-15T08:00:00\n";
  }

  // Every file below the two trash folders, with its content.
  std::map<std::string, std::string> trashFiles() const {
    std::map<std::string, std::string> files;
    for (const std::string& root : {tree.path("home/.local/share/Trash"), tree.path("volume/" + uidTrash)})
      for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[entry.path().string()] = test::readFile(entry.path().string());
    return files;
  }

  ReclaimJournal::Recovery start(const std::vector<PendingMove>& notes) {
    PendingMoves(tree.path("support/journal.pending")).append(notes);
    ReclaimJournal journal(tree.path("support/journal.json"));
    journal.load();
    const ReclaimJournal::Recovery recovery =
        journal.recoverInterruptedMoves(trash, interruptedMoveJudge(std::make_shared<const PathPolicy>(HomePaths{
                                                   tree.path("home"), tree.path("home/.local/share/Trash")})));
    journalled = 0;
    for (const JournalEntry& entry : journal.entries()) journalled += static_cast<int>(entry.items.size());
    return recovery;
  }

  test::TempTree tree;
  std::string uidTrash = ".Trash-" + std::to_string(::getuid());
  FreedesktopTrash trash{tree.path("home/.local/share/Trash"), [volume = tree.path("volume")] {
                           return std::vector<MountEntry>{MountEntry{1, "/", volume, "ext4", "/dev/probe", false}};
                         }};
  int journalled = 0;
};

TEST_P(HostileNotesTest, PlantedItemsAtPlacesTheAppNeverMovesFromAreNotJournalled) {
  struct Case {
    const char* what;
    std::string original;
  } cases[] = {
      {"the user's authorized keys", tree.path("home/.ssh/authorized_keys")},
      {"a system cron job", "/etc/cron.d/brindlemoor-probe"},
      {"a document", tree.path("home/Documents/report.odt")},
      {"the home folder itself", tree.path("home")},
      {"a path that is not plain", tree.path("home/.cache/../.ssh/id_ed25519")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "planted-" + std::to_string(&c - cases);
    const PendingMove note = plant(c.original, name, infoText(c.original));
    const auto before = trashFiles();
    // Even with the mover's mark forged as well.
    mark(note);
    const ReclaimJournal::Recovery recovery = start({note});
    EXPECT_EQ(journalled, 0);
    EXPECT_EQ(recovery.recoveredItems, 0);
    EXPECT_EQ(recovery.leftUnjournalled, 1);
    EXPECT_EQ(trashFiles(), before) << "the planted item and its information stay, for the file manager";
  }
}

TEST_P(HostileNotesTest, AnotherProgramsRecordsAreNeverRemoved) {
  const std::string original = tree.path("home/.cache/tool/blob");
  const std::string text = infoText(original);
  struct Case {
    const char* what;
    std::function<PendingMove()> make;
  } cases[] = {
      // Its information is written, its item still on its way in.
      {"a finished record whose item is on its way", [&] { return plant(original, "theirs-1", text, false); }},
      {"the same, the note naming a temporary that is not there",
       [&] { return plant(original, "theirs-2", text, false, ".bm-none-7.part"); }},
      {"the same, the note naming the record itself as its temporary",
       [&] { return plant(original, "theirs-3", text, false, "theirs-3.trashinfo"); }},
      {"the same, the note naming a temporary of this app's that is another file",
       [&] {
         tree.file(relativeToTree(trashFolder()) + "/info/.bm-stale-0.part", text);
         return plant(original, "theirs-4", text, false, ".bm-stale-0.part");
       }},
      {"a finished record of another text, its item in",
       [&] {
         PendingMove note = plant(original, "theirs-5", text);
         note.information = infoText(original + "x");
         return note;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PendingMove note = c.make();
    const std::string record = trashFolder() + "/info/" + note.trashName + ".trashinfo";
    start({note});
    EXPECT_EQ(journalled, 0);
    ASSERT_TRUE(test::pathExists(record));
    EXPECT_EQ(test::readFile(record), text);
  }
  // Only the temporary of this app's pattern the note named went.
  EXPECT_FALSE(test::pathExists(trashFolder() + "/info/.bm-stale-0.part"));
}

// A note alone, copying another program's item in the Trash (its exact
// name, information text and device:inode) at a place the app does move
// from, never has it journalled: only the mark of this app's mover counts.
TEST_P(HostileNotesTest, ANoteAloneNeverClaimsAnotherProgramsItem) {
  const std::string original = tree.path("home/.cache/tool/theirs");
  const std::string text = infoText(original);
  struct Case {
    const char* what;
    std::function<PendingMove(const std::string& name)> make;
  } cases[] = {
      {"naming a temporary that is not there", [&](const std::string& name) { return plant(original, name, text); }},
      {"naming a temporary of this app's pattern that is another file of the same text",
       [&](const std::string& name) {
         tree.file(relativeToTree(trashFolder()) + "/info/.bm-copy-0.part", text);
         return plant(original, name, text, true, ".bm-copy-0.part");
       }},
      {"naming the record itself as its temporary",
       [&](const std::string& name) { return plant(original, name, text, true, name + ".trashinfo"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "theirs-" + std::to_string(&c - cases);
    const PendingMove note = c.make(name);
    const ReclaimJournal::Recovery recovery = start({note});
    EXPECT_EQ(journalled, 0);
    EXPECT_EQ(recovery.recoveredItems, 0);
    EXPECT_EQ(test::readFile(trashFolder() + "/files/" + name), "planted");
    EXPECT_EQ(test::readFile(trashFolder() + "/info/" + name + ".trashinfo"), text);
  }
}

// The controls: what the app's mover leaves when it is cut short is still
// settled in either Trash.
TEST_P(HostileNotesTest, WhatTheMoverLeftIsStillSettled) {
  const std::string folder = relativeToTree(trashFolder());
  // Moved, never journalled: its temporary still beside its information.
  const std::string movedFrom = tree.path("home/.cache/tool/moved");
  PendingMove moved = plant(movedFrom, "moved", infoText(movedFrom), true, ".bm-real-0.part");
  tree.hardlink(folder + "/info/moved.trashinfo", folder + "/info/.bm-real-0.part");
  // Its information given its name, the item never moved.
  const std::string stayedAt = tree.path("home/.cache/tool/stayed");
  PendingMove stayed = plant(stayedAt, "stayed", infoText(stayedAt), false, ".bm-real-1.part");
  tree.hardlink(folder + "/info/stayed.trashinfo", folder + "/info/.bm-real-1.part");
  // Cut short before its information had its name.
  const std::string cutAt = tree.path("home/.cache/tool/cut");
  const PendingMove cut{Uuid::random(),
                        "Crashed",
                        JournalEntry::Kind::sweep,
                        Date::fromSeconds(1'800'000'000),
                        "g",
                        cutAt,
                        "1:1",
                        1,
                        std::nullopt,
                        trashFolder(),
                        "cut",
                        ".bm-real-2.part",
                        infoText(cutAt)};
  tree.file(folder + "/info/.bm-real-2.part", "[Trash Info]\n");

  EXPECT_EQ(start({moved, stayed, cut}), (ReclaimJournal::Recovery{1, 4, 0}));
  EXPECT_EQ(journalled, 1);
  EXPECT_TRUE(test::pathExists(trashFolder() + "/info/moved.trashinfo"));
  EXPECT_TRUE(test::pathExists(trashFolder() + "/files/moved"));
  for (const std::string gone :
       {"/info/.bm-real-0.part", "/info/.bm-real-1.part", "/info/stayed.trashinfo", "/info/.bm-real-2.part"})
    EXPECT_FALSE(test::pathExists(trashFolder() + gone)) << gone;
}

INSTANTIATE_TEST_SUITE_P(Trashes, HostileNotesTest, ::testing::Values(Where::homeTrash, Where::volumeTrash),
                         [](const ::testing::TestParamInfo<Where>& info) {
                           return info.param == Where::homeTrash ? "HomeTrash" : "VolumeTrash";
                         });

}  // namespace
}  // namespace bm
