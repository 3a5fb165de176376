#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include "FakeTrash.h"
#include "fs/PathPolicy.h"
#include "support/TempTree.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::system_error& error) {
    return error.code().value();
  }
  return 0;
}

TEST(TrashRestoreTest, OpenParentDirectory) {
  test::TempTree tree;
  tree.dir("a");
  EXPECT_EQ(errorOf([] { TrashRestore::openParentDirectory("/", false); }), EINVAL);
  EXPECT_EQ(errorOf([&] { TrashRestore::openParentDirectory(tree.path("a/missing/c"), false); }), ENOENT);

  auto opened = TrashRestore::openParentDirectory(tree.path("a/missing/c"), true);
  EXPECT_TRUE(opened.fd.valid());
  EXPECT_EQ(opened.name, "c");
  struct stat st {};
  ASSERT_EQ(stat(tree.path("a/missing").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  tree.symlink(tree.path("a"), "link");
  EXPECT_EQ(errorOf([&] { TrashRestore::openParentDirectory(tree.path("link/x"), true); }), ELOOP);
  EXPECT_FALSE(test::pathExists(tree.path("a/x")));
}

TEST(TrashRestoreTest, IdentityTokenNeverFollowsFolders) {
  test::TempTree tree;
  const std::string file = tree.file("a/f", "x");
  const std::string link = tree.symlink(file, "a/l");
  tree.symlink(tree.path("a"), "dirlink");
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_EQ(TrashRestore::identityToken(link), std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
  EXPECT_FALSE(TrashRestore::identityToken(tree.path("dirlink/f")));
  EXPECT_FALSE(TrashRestore::identityToken(tree.path("a/missing")));
}

// A fixture with items "moved" into a trash folder, recorded as the journal
// records them.
class RestoreItemsTest : public ::testing::Test {
 protected:
  TrashedItem trashed(const std::string& relative, const std::string& content, uint64_t bytes) {
    const std::string original = tree.path("home/" + relative);
    const std::string inTrash = tree.file("trash/files/" + relative.substr(relative.rfind('/') + 1), content);
    TrashedItem item;
    item.originalPath = original;
    item.trashPath = inTrash;
    item.bytes = bytes;
    item.identityToken = TrashRestore::identityToken(inTrash).value();
    item.group = "g";
    return item;
  }

  test::TempTree tree;
  test::FakeTrash trash{tree.path("trash")};
  PathPolicy policy{HomePaths{tree.path("home"), tree.path("trash")}};
};

TEST_F(RestoreItemsTest, StillInTrashComparesTheRecordedIdentity) {
  JournalEntry entry;
  entry.items = {trashed("d/a", "a", 1), trashed("d/b", "b", 1)};
  EXPECT_TRUE(stillInTrash(entry, TrashRestore::identityToken));
  // Something else now sits at b's name (the old b kept aside, so its inode
  // is not reused), and a went back.
  std::rename(entry.items[1].trashPath.c_str(), tree.path("aside").c_str());
  tree.file("trash/files/b", "another b");
  EXPECT_TRUE(stillInTrash(entry, TrashRestore::identityToken));
  entry.items[0].restored = true;
  EXPECT_FALSE(stillInTrash(entry, TrashRestore::identityToken));
  // An item never read after its move has no token and never counts.
  entry.items[1] = trashed("d/c", "c", 1);
  entry.items[1].identityToken.clear();
  EXPECT_FALSE(stillInTrash(entry, TrashRestore::identityToken));
}

// Emptying marks exactly what it erased: the same place in the Trash and the
// same object. An item on a drive that is not plugged in, one whose name
// another object took before the emptying, and one the emptying left all
// stay as they are; one that comes back during the emptying is back, not
// emptied.
TEST_F(RestoreItemsTest, EmptyingMarksExactlyWhatItErased) {
  const TrashedItem kept = trashed("d/kept", "k", 1);
  TrashedItem deleted = trashed("d/deleted", "x", 1);
  TrashedItem replaced = trashed("d/replaced", "r", 1);
  TrashedItem unplugged = trashed("d/unplugged", "u", 1);
  unplugged.trashPath = tree.path("media/usb/.Trash-1000/files/unplugged");
  std::filesystem::rename(replaced.trashPath, tree.path("aside"));
  const std::string other = tree.file("trash/files/replaced", "other");
  // What the emptying erased: the deleted item, and the object that took the
  // replaced one's name.
  const std::vector<ErasedTrashItem> erased{{deleted.trashPath, deleted.identityToken},
                                            {other, TrashRestore::identityToken(other).value()}};
  std::filesystem::remove(deleted.trashPath);
  std::filesystem::remove(other);

  ReclaimJournal journal(std::nullopt);
  const Uuid id = journal.beginEntry("sweep", JournalEntry::Kind::sweep);
  journal.appendItems({kept, deleted, replaced, unplugged}, id);
  noteEmptiedTrash(journal, erased);

  std::set<std::string> emptied;
  const JournalEntry before = journal.entry(id).value();
  for (const TrashedItem& item : before.items)
    if (item.emptied) emptied.insert(item.trashPath);
  EXPECT_EQ(emptied, (std::set<std::string>{deleted.trashPath}));

  // A Put Back that finishes after the emptying saw its item leave.
  journal.markRestored(id, {deleted.trashPath});
  const JournalEntry after = journal.entry(id).value();
  for (const TrashedItem& item : after.items) {
    if (item.trashPath != deleted.trashPath) continue;
    EXPECT_TRUE(item.restored);
    EXPECT_FALSE(item.emptied);
  }
}

TEST_F(RestoreItemsTest, PutsBackExactlyWhereItWas) {
  tree.dir("home/docs");
  const TrashedItem a = trashed("docs/a.txt", "a", 10);
  const TrashedItem b = trashed("gone/deeper/b.txt", "b", 20);  // its folders were deleted since
  const auto result = TrashRestore::restoreItems({a, b}, trash, policy);
  EXPECT_EQ(result.restoredIDs, (std::set<std::string>{a.trashPath, b.trashPath}));
  EXPECT_EQ(result.restoredBytes, 30u);
  EXPECT_TRUE(result.skipped.empty());
  EXPECT_EQ(test::readFile(a.originalPath), "a");
  EXPECT_EQ(test::readFile(b.originalPath), "b");
  EXPECT_FALSE(test::pathExists(a.trashPath));
  struct stat st {};
  ASSERT_EQ(stat(tree.path("home/gone").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(trash.removedInfo, (std::vector<std::string>{a.trashPath, b.trashPath}));
}

TEST_F(RestoreItemsTest, NeverOverAnythingNeverAnotherObjectNeverThroughALink) {
  tree.dir("home/real");
  const TrashedItem occupied = trashed("occupied.txt", "mine", 1);
  tree.file("home/occupied.txt", "someone else's");

  TrashedItem replaced = trashed("replaced.txt", "old", 1);
  // Made before the old one goes, so it cannot reuse the old inode.
  tree.file("trash/replacement", "another file, same name");
  ASSERT_EQ(std::rename(tree.path("trash/replacement").c_str(), replaced.trashPath.c_str()), 0);

  const TrashedItem throughLink = trashed("linked/x.txt", "x", 1);
  tree.symlink(tree.path("home/real"), "home/linked");

  TrashedItem noIdentity = trashed("noid.txt", "n", 1);
  noIdentity.identityToken = "";

  TrashedItem already = trashed("done.txt", "d", 1);
  already.restored = true;

  const TrashedItem emptied = {tree.path("home/emptied"), tree.path("trash/files/emptied"), 1, "1:1", "g", false, {}};

  const auto result =
      TrashRestore::restoreItems({occupied, replaced, throughLink, noIdentity, already, emptied}, trash, policy);
  EXPECT_TRUE(result.restoredIDs.empty());
  EXPECT_EQ(result.restoredBytes, 0u);
  EXPECT_EQ(result.skipped,
            (std::vector<std::string>{occupied.originalPath, replaced.originalPath, throughLink.originalPath,
                                      noIdentity.originalPath, emptied.originalPath}));
  using Kind = PutBackReason::Kind;
  EXPECT_EQ(result.reasons, (std::vector<PutBackReason>{{Kind::nameTaken},
                                                        {Kind::otherInTrashPlace},
                                                        {Kind::wayBackLinked},
                                                        {Kind::noIdentity},
                                                        {Kind::goneFromTrash}}));
  EXPECT_EQ(test::readFile(tree.path("home/occupied.txt")), "someone else's");
  EXPECT_EQ(test::readFile(occupied.trashPath), "mine");
  EXPECT_EQ(test::readFile(replaced.trashPath), "another file, same name");
  EXPECT_FALSE(test::pathExists(tree.path("home/real/x.txt")));
  EXPECT_TRUE(trash.removedInfo.empty());
}

int renamesTried = 0;
int renameError = 0;

// A rename the file system refuses with renameError.
int refusedRename(int, const char*, int, const char*) {
  ++renamesTried;
  errno = renameError;
  return -1;
}

// A refused rename keeps the item in the Trash, never falls back to a plain
// rename, says why, and takes away the folders made on its way back (here
// under a folder named with a line feed).
TEST_F(RestoreItemsTest, ARefusedRenameKeepsTheItemAndLeavesNoFolderBehind) {
  struct Case {
    int error;
    const char* relative;
    PutBackReason reason;
    const char* madeFolder;
  };
  tree.dir("home/docs");
  const Case cases[] = {
      {EINVAL, "docs/a.txt", {PutBackReason::Kind::unsafeFileSystem}, nullptr},
      {EXDEV, "new\nline/deeper/b.txt", {PutBackReason::Kind::systemError, EXDEV}, "home/new\nline"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    const TrashedItem item = trashed(c.relative, "kept", 10);
    renamesTried = 0;
    renameError = c.error;
    const auto result = TrashRestore::restoreItems({item}, trash, policy, refusedRename);
    EXPECT_EQ(renamesTried, 1);
    EXPECT_TRUE(result.restoredIDs.empty());
    EXPECT_EQ(result.skipped, std::vector<std::string>{item.originalPath});
    EXPECT_EQ(result.reasons, std::vector<PutBackReason>{c.reason});
    EXPECT_FALSE(test::pathExists(item.originalPath));
    EXPECT_EQ(test::readFile(item.trashPath), "kept");
    if (c.madeFolder) {
      EXPECT_FALSE(test::pathExists(tree.path(c.madeFolder)));
    }
  }
  EXPECT_TRUE(test::pathExists(tree.path("home/docs")));
  EXPECT_TRUE(trash.removedInfo.empty());
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

// One run judges many items of one folder by their names once it knows the
// folder's rules: each must meet the verdict its whole path meets alone.
TEST_F(RestoreItemsTest, ItemsOfOneFolderMeetTheVerdictsTheirPathsMeetAlone) {
  const std::vector<std::string> folders = {"project", "", ".config", "Downloads", ".cache/pip", "Documents"};
  const std::vector<std::string> names = {"notes.txt", "id_rsa", ".env",    "wallet.dat", "Secrets",   "TOKENS.json",
                                          "build",     ".ssh",   "x.lrcat", ".gnupg",     "setup.deb", "Caf\xc3\xa9"};
  const PutBackPlaces places(policy);
  std::vector<TrashedItem> items;
  for (const std::string& folder : folders)
    for (const std::string& name : names) {
      TrashedItem item = trashed("t" + std::to_string(items.size()), "x", 1);
      item.originalPath = tree.path("home/" + (folder.empty() ? name : folder + "/" + name));
      items.push_back(item);
    }
  const TrashRestoreResult result = TrashRestore::restoreItems(items, trash, places);
  size_t goesBack = 0;
  for (const TrashedItem& item : items) {
    SCOPED_TRACE(item.originalPath);
    const std::optional<PutBackReason> alone = putBackRefusal(places, item.originalPath);
    EXPECT_EQ(result.restoredIDs.count(item.trashPath), alone ? 0u : 1u);
    if (!alone) {
      ++goesBack;
      continue;
    }
    const auto skipped = std::find(result.skipped.begin(), result.skipped.end(), item.originalPath);
    ASSERT_NE(skipped, result.skipped.end());
    EXPECT_EQ(result.reasons[skipped - result.skipped.begin()].kind, alone->kind);
  }
  // Both verdicts occur in the folders asked about.
  EXPECT_GT(goesBack, 0u);
  EXPECT_LT(goesBack, items.size());
}

// What another program does to the home, once, at the given moment of a run.
std::function<void()> meddle;
int renamesDone = 0;

// Right before the run's second rename: the folder moves after the run
// proved it still in place for that item.
int meddleBeforeSecondRename(int fromDir, const char* fromName, int toDir, const char* toName) {
  if (++renamesDone == 2 && meddle) std::exchange(meddle, nullptr)();
  return TrashRestore::renameNoReplace(fromDir, fromName, toDir, toName);
}

// Between two items: once the first is back and its information gone.
class MeddlingTrash : public test::FakeTrash {
 public:
  using FakeTrash::FakeTrash;
  bool removeInfoFor(const std::string& trashedPath) override {
    if (meddle) std::exchange(meddle, nullptr)();
    return FakeTrash::removeInfoFor(trashedPath);
  }
};

// A run opens each folder once for its items. One that another program
// renames meanwhile (out of the home, into a secret folder, or exchanged
// with another) is not followed: between two items, the next goes to the
// folder its path names now; during an item's own rename, the item returns
// to the Trash and says why. Nothing lands in the folder's new place.
TEST_F(RestoreItemsTest, AFolderRenamedDuringARunIsNotFollowed) {
  struct Case {
    const char* name;
    const char* folder;  // the items' folder, below the home
    const char* moved;   // the folder another program renames: it or one above
    std::string to;      // where it goes
    bool exchange;       // swapped with what lies there instead
  };
  tree.dir("outside");
  const Case cases[] = {
      {"out of the home", "F1", "F1", tree.path("outside/F1"), false},
      {"into a secret folder", "F1", "F1", tree.path("home/.ssh/F3"), false},
      {"exchanged with a secret folder", "F1", "F1", tree.path("home/.gnupg"), true},
      {"a folder above exchanged with another", "P/sub", "P", tree.path("home/Q"), true},
  };
  for (const bool duringTheRename : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (duringTheRename ? ", during the second item's rename" : ", between items"));
      tree.dir("home/.ssh");
      tree.file("home/.gnupg/pubring.kbx", "keys");
      tree.file("home/Q/sub/other", "q");
      tree.dir(std::string("home/") + c.folder);
      MeddlingTrash meddling(tree.path("trash"));
      const TrashedItem first = trashed(std::string(c.folder) + "/a", "a", 1);
      const TrashedItem second = trashed(std::string(c.folder) + "/b", "b", 1);
      const std::string moved = tree.path(std::string("home/") + c.moved);
      // Where the items' folder is once it moved.
      const std::string movedFolder = c.to + std::string(c.folder).substr(std::string(c.moved).size());
      renamesDone = 0;
      meddle = [&] {
        ASSERT_EQ(::renameat2(AT_FDCWD, moved.c_str(), AT_FDCWD, c.to.c_str(),
                              c.exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE),
                  0)
            << std::strerror(errno);
      };
      const TrashRestoreResult result =
          duringTheRename ? TrashRestore::restoreItems({first, second}, trash, policy, meddleBeforeSecondRename)
                          : TrashRestore::restoreItems({first, second}, meddling, policy);
      EXPECT_FALSE(meddle) << "the folder was never moved";
      meddle = nullptr;
      EXPECT_EQ(test::readFile(movedFolder + "/a"), "a") << "the first went back before its folder moved";
      EXPECT_FALSE(test::pathExists(movedFolder + "/b")) << "the second was put back where its folder went";
      if (duringTheRename) {
        EXPECT_EQ(result.restoredIDs, std::set<std::string>{first.trashPath});
        EXPECT_EQ(result.reasons, std::vector<PutBackReason>{PutBackReason::Kind::wayBackMoved});
        EXPECT_EQ(test::readFile(second.trashPath), "b");
      } else {
        EXPECT_EQ(result.restoredIDs, (std::set<std::string>{first.trashPath, second.trashPath}));
        EXPECT_EQ(test::readFile(second.originalPath), "b");
      }
      for (const char* gone : {"home/F1", "home/P", "home/Q", "home/.ssh", "home/.gnupg", "outside/F1", "trash"})
        std::filesystem::remove_all(tree.path(gone));
    }
  }
}

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.insert(entry.path().filename().string());
  return names;
}

// The same as a real race: another program, woken as the first item
// arrives, renames the folder out of the home while a run of 1,000 goes on.
// Nothing is put back into it once it has left: each item reported back
// lies at its path, or went back before the folder left.
TEST_F(RestoreItemsTest, NothingGoesBackIntoAFolderThatLeftTheHomeDuringTheRun) {
  constexpr int kItems = 1000;
  const std::string folder = tree.path("home/F1");
  const std::string outside = tree.dir("outside") + "/F1";
  bool raced = false;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    tree.dir("home/F1");
    std::vector<TrashedItem> items;
    for (int i = 0; i < kItems; ++i) items.push_back(trashed("F1/x" + std::to_string(i), "x", 1));
    std::atomic<bool> started{false}, ended{false};
    std::set<std::string> whenItLeft;  // what the folder held right after it left the home
    std::thread other([&] {
      started = true;
      while (!ended && namesIn(folder).empty()) {
      }
      if (!ended && std::rename(folder.c_str(), outside.c_str()) == 0) whenItLeft = namesIn(outside);
    });
    while (!started) {
    }
    const TrashRestoreResult result = TrashRestore::restoreItems(items, trash, policy);
    ended = true;
    other.join();
    raced = raced || !whenItLeft.empty();
    const std::set<std::string> atTheEnd = namesIn(outside);
    for (const std::string& name : atTheEnd)
      EXPECT_TRUE(whenItLeft.count(name)) << name << " went back outside the home";
    for (const TrashedItem& item : items) {
      const std::string name = item.originalPath.substr(item.originalPath.rfind('/') + 1);
      if (result.restoredIDs.count(item.trashPath))
        EXPECT_TRUE(test::pathExists(item.originalPath) || atTheEnd.count(name)) << name;
      else
        EXPECT_TRUE(test::pathExists(item.trashPath)) << name;
    }
    std::filesystem::remove_all(outside);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(tree.path("trash/files"));
  }
  if (!raced) GTEST_SKIP() << "the other program never caught the run under way";
}

// The journal is outside input: an item goes back only where the home's
// policy lets something go back now, whatever its record says.
TEST_F(RestoreItemsTest, GoesBackOnlyWhereThePolicyLetsIt) {
  struct Case {
    std::string original;
    bool goesBack;
  } cases[] = {
      {tree.path("outside/planted"), false},
      {tree.path("home"), false},
      {tree.path("home/.ssh/authorized_keys"), false},
      {tree.path("home/Documents/report.odt"), false},
      {tree.path("home/.gnupg/pubring.kbx"), false},
      {tree.path("home/work/../.ssh/config"), false},
      {tree.path("home/.cache/pip/wheel"), true},
      {tree.path("home/Downloads/setup.deb"), true},
      {tree.path("home/Applications/Tool.AppImage"), true},
      // Nothing outside the home goes back, whatever its name.
      {"/usr/share/applications/tool.desktop", false},
      {"/opt/Tool.AppImage", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original);
    TrashedItem item = trashed("item" + std::to_string(n++), "x", 1);
    item.originalPath = c.original;
    const auto result = TrashRestore::restoreItems({item}, trash, PutBackPlaces(policy));
    EXPECT_EQ(result.restoredIDs.size(), c.goesBack ? 1u : 0u);
    if (!c.goesBack) {
      EXPECT_TRUE(test::pathExists(item.trashPath));
      ASSERT_EQ(result.reasons.size(), 1u);
    }
  }
  EXPECT_FALSE(test::pathExists(tree.path("outside")));
  EXPECT_FALSE(test::pathExists(tree.path("home/.ssh")));
  EXPECT_FALSE(test::pathExists(tree.path("home/Documents")));
}

// An item found back at its place as the object recorded, before this run
// (another program put it back, or a Put Back ended between the rename and
// its record): already back, never counted as put back by this run, nor as
// one the Trash no longer holds.
TEST_F(RestoreItemsTest, AnItemAlreadyBackIsSaidToBeAlreadyBack) {
  tree.dir("home/docs");
  const TrashedItem back = trashed("docs/a.txt", "a", 10);
  ASSERT_EQ(std::rename(back.trashPath.c_str(), back.originalPath.c_str()), 0);
  const TrashedItem other = trashed("docs/b.txt", "b", 10);
  // Made while the recorded one still holds its inode, so it cannot share it.
  tree.file("home/docs/b.txt", "another b, not the one recorded");
  std::filesystem::remove(other.trashPath);
  const TrashedItem moved = trashed("docs/c.txt", "c", 5);
  const auto result = TrashRestore::restoreItems({back, other, moved}, trash, policy);
  EXPECT_EQ(result.alreadyBackIDs, std::set<std::string>{back.trashPath});
  EXPECT_EQ(result.alreadyBackBytes, 10u);
  EXPECT_EQ(result.restoredIDs, std::set<std::string>{moved.trashPath});
  EXPECT_EQ(result.restoredBytes, 5u);
  EXPECT_EQ(result.skipped, std::vector<std::string>{other.originalPath});
  EXPECT_EQ(test::readFile(back.originalPath), "a");
}

int renamesToRefuse = 0;

// The file system refuses the first renamesToRefuse renames, then renames.
int renameRefusingFirst(int fromDir, const char* fromName, int toDir, const char* toName) {
  if (renamesToRefuse > 0) {
    --renamesToRefuse;
    errno = EXDEV;
    return -1;
  }
  return TrashRestore::renameNoReplace(fromDir, fromName, toDir, toName);
}

// Many items of a few folders in one run, each folder opened once: a folder
// made for an item that could not go back is taken away, and made again for
// the next item bound there.
TEST_F(RestoreItemsTest, ManyItemsOfAFewFolders) {
  tree.dir("home/docs");
  std::vector<TrashedItem> items;
  for (int i = 0; i < 50; ++i)
    items.push_back(trashed((i % 2 ? "docs/" : "new/") + std::to_string(i), std::to_string(i), 1));
  renamesToRefuse = 1;
  const auto result = TrashRestore::restoreItems(items, trash, policy, renameRefusingFirst);
  EXPECT_EQ(result.restoredIDs.size(), items.size() - 1);
  EXPECT_EQ(result.skipped, std::vector<std::string>{items[0].originalPath});
  for (int i = 1; i < 50; ++i) EXPECT_EQ(test::readFile(items[i].originalPath), std::to_string(i));
  EXPECT_EQ(test::readFile(items[0].trashPath), "0");
}

}  // namespace
}  // namespace bm
