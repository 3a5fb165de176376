#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <thread>
#include <utility>

#include "platform/Date.h"
#include "platform/FileStatus.h"
#include "platform/FreedesktopTrash.h"
#include "platform/ProcessRunner.h"
#include "support/ProcessHelpers.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"

namespace bm {
namespace {

std::vector<MountEntry> noMounts() {
  return {};
}

// What a same-user program does the moment an item has moved: set by a test
// for the next rename only.
std::function<void()> afterNextRename;
int renameThenInterfere(int fromDir, const char* fromName, int toDir, const char* toName) {
  const int done = renameNoReplace(fromDir, fromName, toDir, toName);
  if (done == 0 && afterNextRename) std::exchange(afterNextRename, {})();
  return done;
}

std::vector<std::string> temporaries(const std::vector<std::string>& names) {
  std::vector<std::string> found;
  for (const std::string& name : names)
    if (name.rfind(".bm-", 0) == 0) found.push_back(name);
  return found;
}

struct TrashFixture : ::testing::Test {
  test::TempTree tree;
  std::string home = tree.dir("home");
  std::string trashPath = home + "/.local/share/Trash";
  FreedesktopTrash trash{trashPath, noMounts};

  TrashMoveOutcome trashOne(const std::string& path) {
    auto outcomes = trash.trashItems({path});
    EXPECT_EQ(outcomes.size(), 1u);
    return outcomes.at(0);
  }
  std::string infoOf(const std::string& trashedPath) {
    std::string name = trashedPath.substr(trashedPath.rfind("/files/") + 7);
    return test::readFile(trashPath + "/info/" + name + ".trashinfo");
  }
  std::vector<std::string> entries(const std::string& folder) { return test::namesIn(folder); }
};

TEST_F(TrashFixture, RoundTripsAwkwardNames) {
  const std::string names[] = {"plain.txt",         "with space",  "new\nline",
                               "bad\xff\xfe bytes", "100%25 sure", "caf\xC3\xA9"};
  for (const std::string& name : names) {
    std::string original = tree.file("home/docs/" + name, "contents of " + name);
    TrashMoveOutcome outcome = trashOne(original);
    ASSERT_FALSE(outcome.failure) << static_cast<int>(outcome.failure->step);
    ASSERT_TRUE(outcome.trashedPath);
    EXPECT_EQ(outcome.originalPath, original);
    EXPECT_EQ(*outcome.trashedPath, trashPath + "/files/" + name);
    EXPECT_FALSE(test::pathExists(original));
    EXPECT_EQ(test::readFile(*outcome.trashedPath), "contents of " + name);

    std::string info = infoOf(*outcome.trashedPath);
    std::string expectedHead = "[Trash Info]\nPath=" + encodeTrashInfoPath(original) + "\nDeletionDate=";
    EXPECT_EQ(info.substr(0, expectedHead.size()), expectedHead);
    EXPECT_EQ(info.find('\n', expectedHead.size()), info.size() - 1) << "one line per key";
    auto parsed = parseTrashInfo(info);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->path, original);
    ASSERT_TRUE(parsed->deletionDate);
    EXPECT_NEAR(parsed->deletionDate->secondsSince1970, static_cast<double>(time(nullptr)), 5);

    auto listed = trash.list();
    auto found = std::find_if(listed.begin(), listed.end(),
                              [&](const TrashListing& l) { return l.trashedPath == *outcome.trashedPath; });
    ASSERT_NE(found, listed.end()) << name;
    EXPECT_EQ(found->originalPath, original);
  }
  EXPECT_EQ(trash.list().size(), std::size(names));
}

TEST_F(TrashFixture, EncodesPathsAsTrashInformationWantsThem) {
  EXPECT_EQ(encodeTrashInfoPath("/home/u/a b/new\nline%.txt"), "/home/u/a%20b/new%0Aline%25.txt");
  EXPECT_EQ(encodeTrashInfoPath("/x/\xff~_-."), "/x/%FF~_-.");
  EXPECT_EQ(decodeTrashInfoPath("/a%20b%zz%4"), "/a b%zz%4");
  EXPECT_EQ(parseTrashInfo("[Other]\nPath=/no\n"), std::nullopt);
  auto parsed = parseTrashInfo("# comment\r\n[Trash Info]\r\nPath=rel/a%2Fb\r\nDeletionDate=garbage\r\n");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->path, "rel/a/b");
  EXPECT_FALSE(parsed->deletionDate);
}

TEST_F(TrashFixture, PicksAFreeNameOnCollision) {
  std::string original = tree.file("home/a.txt", "one");
  auto first = trashOne(original);
  tree.file("home/a.txt", "two");
  auto second = trashOne(original);
  tree.file("home/.local/share/Trash/files/a.txt.3", "an orphan without information");
  tree.file("home/a.txt", "three");
  auto third = trashOne(original);
  ASSERT_TRUE(first.trashedPath && second.trashedPath && third.trashedPath);
  EXPECT_EQ(*first.trashedPath, trashPath + "/files/a.txt");
  EXPECT_EQ(*second.trashedPath, trashPath + "/files/a.txt.2");
  EXPECT_EQ(*third.trashedPath, trashPath + "/files/a.txt.4");
  EXPECT_EQ(test::readFile(*second.trashedPath), "two");
  EXPECT_EQ(test::readFile(trashPath + "/files/a.txt.3"), "an orphan without information");
  EXPECT_EQ(entries(trashPath + "/info"),
            (std::vector<std::string>{"a.txt.2.trashinfo", "a.txt.4.trashinfo", "a.txt.trashinfo"}));
}

TEST_F(TrashFixture, TrashesALinkAsItselfAndAFolderWhole) {
  std::string target = tree.file("home/target.txt", "target");
  std::string link = tree.symlink("target.txt", "home/link");
  std::string folder = tree.dir("home/project");
  tree.file("home/project/src/main.c", "int main;");
  auto outcomes = trash.trashItems({link, folder});
  ASSERT_TRUE(outcomes[0].trashedPath && outcomes[1].trashedPath);
  auto status = statPath(*outcomes[0].trashedPath);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->isSymlink());
  EXPECT_EQ(test::readFile(target), "target");
  EXPECT_EQ(test::readFile(*outcomes[1].trashedPath + "/src/main.c"), "int main;");
}

TEST_F(TrashFixture, ReportsEachItemThatCouldNotMove) {
  std::string kept = tree.file("home/kept", "k");
  auto outcomes = trash.trashItems({home + "/missing", "relative/path", "/", kept});
  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_EQ(outcomes[0].failure, (TrashFailure{TrashStep::readItem, ENOENT, {}, {}}));
  EXPECT_EQ(outcomes[1].failure, (TrashFailure{TrashStep::notAbsolute, EINVAL, {}, {}}));
  EXPECT_EQ(outcomes[2].failure, (TrashFailure{TrashStep::rootFolder, EINVAL, {}, {}}));
  EXPECT_FALSE(outcomes[3].failure);
  EXPECT_TRUE(entries(trashPath + "/info").size() == 1);
}

// A home Trash, or a folder of it, that another user owns is refused, as a
// shared Trash that is not sticky is: that user could take or hide what goes
// in. Nothing is made inside it and nothing moves.
TEST(TrashOwnerTest, AHomeTrashOfAnotherUserIsRefused) {
  constexpr uid_t other = 65534;
  const auto listing = [](const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
  };
  struct Case {
    const char* what;
    std::vector<std::string> othersFolders;  // below the Trash; "" is the Trash itself
    TrashFailure failure;
  };
  const Case cases[] = {
      {"the Trash, open to all, without files/ yet", {""}, {TrashStep::homeTrashNotOwned, 0, "", {}}},
      {"the Trash with files/ and info/ of its own", {"", "files", "info"}, {TrashStep::homeTrashNotOwned, 0, "", {}}},
      {"its files/", {"files"}, {TrashStep::homeTrashFolderNotOwned, 0, "files", {}}},
      {"its info/", {"info"}, {TrashStep::homeTrashFolderNotOwned, 0, "info", {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempTree tree;
    const std::string trashPath = tree.dir("home/.local/share/Trash");
    for (const std::string& folder : c.othersFolders) {
      const std::string path = folder.empty() ? trashPath : tree.dir("home/.local/share/Trash/" + folder);
      if (::chown(path.c_str(), other, other) != 0)
        GTEST_SKIP() << "cannot give a folder to another user here (needs root): " << std::strerror(errno);
      ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
    }
    const std::string item = tree.file("home/item", "mine");
    const auto before = listing(trashPath);
    FreedesktopTrash trash{trashPath, noMounts};
    const std::vector<TrashMoveOutcome> outcomes = trash.trashItems({item});
    ASSERT_EQ(outcomes.size(), 1u);
    TrashFailure expected = c.failure;
    if (expected.step == TrashStep::homeTrashNotOwned) expected.place = trashPath;
    EXPECT_EQ(outcomes[0].failure, expected);
    EXPECT_FALSE(outcomes[0].trashedPath);
    EXPECT_EQ(test::readFile(item), "mine");
    if (c.failure.step == TrashStep::homeTrashNotOwned) {
      EXPECT_EQ(listing(trashPath), before) << "something was made in a Trash of another user";
    }
    const std::vector<std::string> folders = trash.trashDirectories();
    EXPECT_EQ(std::count(folders.begin(), folders.end(), trashPath),
              c.failure.step == TrashStep::homeTrashNotOwned ? 0 : 1);
  }
}

TEST_F(TrashFixture, AFailedMoveLeavesTheItemAndNoInformation) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  chmod(tree.root().c_str(), 0755);
  chmod(home.c_str(), 0777);
  std::string locked = tree.dir("home/locked", 0755);  // root's: the child cannot rename out of it
  std::string item = tree.file("home/locked/item", "stays");
  test::giveToUnprivilegedUser(tree.path("home/.local"));
  tree.dir("home/.local/share/Trash/files", 0700);
  tree.dir("home/.local/share/Trash/info", 0700);
  test::giveToUnprivilegedUser(tree.path("home/.local"));
  std::string why;
  EXPECT_TRUE(test::runUnprivileged(
      [&] {
        FreedesktopTrash childTrash(trashPath, noMounts);
        auto outcomes = childTrash.trashItems({item});
        return outcomes[0].failure == TrashFailure{TrashStep::rename, EACCES, {}, {}};
      },
      &why))
      << why;
  EXPECT_EQ(test::readFile(item), "stays");
  EXPECT_TRUE(entries(trashPath + "/info").empty());
  EXPECT_TRUE(entries(trashPath + "/files").empty());
}

TEST_F(TrashFixture, MeasuresAndEmptiesEverything) {
  tree.sizedFile("home/big", 100000);
  tree.sizedFile("home/folder/inner", 50000);
  tree.dir("home/folder/locked");
  tree.file("home/folder/locked/x", "x");
  chmod(tree.path("home/folder/locked").c_str(), 0500);
  auto outcomes = trash.trashItems({home + "/big", home + "/folder"});
  ASSERT_TRUE(outcomes[0].trashedPath && outcomes[1].trashedPath);
  EXPECT_GE(trash.measure().value_or(0), 150000u);
  tree.file("home/.local/share/Trash/info/orphan.trashinfo", "[Trash Info]\nPath=/x\n");
  EXPECT_EQ(trash.empty({}).errors, std::vector<TrashEmptyError>{});
  EXPECT_TRUE(entries(trashPath + "/files").empty());
  EXPECT_TRUE(entries(trashPath + "/info").empty());
  EXPECT_EQ(trash.measure(), std::optional<uint64_t>(0));
}

// The bounded measurement counts files and links once each, not folders,
// and answers nothing rather than a partial total.
TEST_F(TrashFixture, BoundedMeasurementCountsFilesAndLinksWithinItsLimits) {
  const std::string files = trashPath + "/files";
  tree.dir("home/.local/share/Trash/info");
  EXPECT_EQ(trash.measure(TrashMeasureBounds{}), std::optional<uint64_t>(0));
  tree.sizedFile("home/.local/share/Trash/files/one", 5000);
  tree.hardlink("home/.local/share/Trash/files/one", "home/.local/share/Trash/files/dir/two");
  tree.symlink("/nowhere/at/all", "home/.local/share/Trash/files/dir/link");
  struct stat one {
  }, link{};
  ASSERT_EQ(lstat((files + "/one").c_str(), &one), 0);
  ASSERT_EQ(lstat((files + "/dir/link").c_str(), &link), 0);
  const uint64_t expected = static_cast<uint64_t>(one.st_blocks + link.st_blocks) * 512;
  EXPECT_EQ(trash.measure(TrashMeasureBounds{}), expected);
  // The unbounded form counts the same, as a move counts what it moved.
  EXPECT_EQ(trash.measure(), expected);

  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_EQ(trash.measure(TrashMeasureBounds{stopped.get_token()}), std::nullopt);
  TrashMeasureBounds few;
  few.entryLimit = 3;  // one, dir, two, link
  EXPECT_EQ(trash.measure(few), std::nullopt);
  few.entryLimit = 4;
  EXPECT_EQ(trash.measure(few), expected);
}

TEST_F(TrashFixture, BoundedMeasurementStopsAtItsDepth) {
  std::string relative = "home/.local/share/Trash/files";
  for (int i = 0; i < 5; ++i) {
    relative += "/d";
    tree.sizedFile(relative + "/f", 4096);
  }
  TrashMeasureBounds bounds;
  const uint64_t all = trash.measure(bounds).value_or(0);
  bounds.depthLimit = 2;  // files/d and files/d/d are listed, nothing deeper
  const uint64_t shallow = trash.measure(bounds).value_or(0);
  EXPECT_GT(shallow, 0u);
  EXPECT_EQ(shallow * 5, all * 2);
}

// A Trash whose contents cannot all be read has an unknown size, never 0.
TEST_F(TrashFixture, AnUnreadableTrashHasNoSize) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  chmod(tree.root().c_str(), 0755);
  tree.sizedFile("home/.local/share/Trash/files/kept/inner", 4096);
  tree.file("home/.local/share/Trash/info/kept.trashinfo", "[Trash Info]\nPath=/x/kept\n");
  test::giveToUnprivilegedUser(tree.path("home/.local"));
  chmod(tree.path("home/.local/share/Trash/files/kept").c_str(), 0);
  std::string why;
  EXPECT_TRUE(test::runUnprivileged(
      [&] {
        FreedesktopTrash childTrash(trashPath, noMounts);
        return !childTrash.measure().has_value();
      },
      &why))
      << why;
  chmod(tree.path("home/.local/share/Trash/files/kept").c_str(), 0755);
  // This user's Trash again: another user's home Trash is none of ours.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.path("home/.local")))
    ASSERT_EQ(::lchown(entry.path().c_str(), ::geteuid(), ::getegid()), 0);
  ASSERT_EQ(::lchown(tree.path("home/.local").c_str(), ::geteuid(), ::getegid()), 0);
  EXPECT_GE(trash.measure().value_or(0), 4096u);
}

// Emptying while items are being trashed never leaves a trashed item without
// its information (the desktop could neither list nor restore it).
TEST_F(TrashFixture, EmptyingWhileTrashingKeepsEveryItemsInformation) {
  tree.dir("home/.local/share/Trash/files");
  tree.dir("home/.local/share/Trash/info");
  std::atomic<bool> stop{false};
  std::thread emptier([&] {
    FreedesktopTrash other{trashPath, noMounts};
    while (!stop) other.empty({});
  });
  int orphans = 0;
  for (int i = 0; i < 500 && orphans == 0; ++i) {
    const TrashMoveOutcome outcome = trashOne(tree.file("home/f" + std::to_string(i), "x"));
    if (!outcome.trashedPath) continue;
    const std::string name = outcome.trashedPath->substr(outcome.trashedPath->rfind('/') + 1);
    // Information first: emptying removes an item before its information.
    const bool informed = test::pathExists(trashPath + "/info/" + name + ".trashinfo");
    if (!informed && test::pathExists(*outcome.trashedPath)) ++orphans;
  }
  stop = true;
  emptier.join();
  EXPECT_EQ(orphans, 0);
}

// A file system mounted inside a trashed folder (another device, or a bind
// mount of a folder kept elsewhere) is never emptied with it.
TEST_F(TrashFixture, EmptyingNeverEntersAMountInside) {
  tree.file("home/folder/loose", "goes");
  tree.dir("home/folder/disk");
  tree.dir("home/folder/bound");
  const std::string kept = tree.file("home/Projects/work", "stays");
  auto outcomes = trash.trashItems({home + "/folder"});
  ASSERT_TRUE(outcomes[0].trashedPath) << static_cast<int>(outcomes[0].failure.value_or(TrashFailure{}).step);
  const std::string trashed = *outcomes[0].trashedPath;
  test::ScopedTmpfs disk(trashed + "/disk");
  test::ScopedBindMount bound(home + "/Projects", trashed + "/bound");
  if (!disk.mounted() || !bound.mounted()) GTEST_SKIP() << disk.whyNot() << bound.whyNot();
  tree.file(trashed.substr(tree.root().size() + 1) + "/disk/inside", "stays");

  std::vector<TrashEmptyError> errors = trash.empty({}).errors;
  // Listing order is the file system's.
  std::sort(errors.begin(), errors.end(), [](const auto& a, const auto& b) { return a.path < b.path; });

  EXPECT_EQ(test::readFile(kept), "stays");
  EXPECT_EQ(test::readFile(trashed + "/disk/inside"), "stays");
  EXPECT_FALSE(test::pathExists(trashed + "/loose"));
  ASSERT_EQ(errors.size(), 3u);
  using K = TrashEmptyError::Kind;
  EXPECT_EQ(errors[0].kind, K::notRemoved);  // not empty
  EXPECT_EQ(errors[0].path, trashed);
  EXPECT_NE(errors[0].error, 0);
  EXPECT_EQ(errors[1], (TrashEmptyError{K::otherMount, trashed + "/bound", 0}));
  EXPECT_EQ(errors[2], (TrashEmptyError{K::otherMount, trashed + "/disk", 0}));
}

// The Trash's size holds only what emptying it can give back: nothing of a
// file system mounted inside a trashed folder.
TEST_F(TrashFixture, MeasuringLeavesOutAMountInside) {
  tree.sizedFile("home/folder/own", 100000);
  tree.dir("home/folder/disk");
  tree.dir("home/folder/bound");
  tree.sizedFile("home/Projects/big", 1000000);
  auto outcomes = trash.trashItems({home + "/folder"});
  ASSERT_TRUE(outcomes[0].trashedPath) << static_cast<int>(outcomes[0].failure.value_or(TrashFailure{}).step);
  const std::string trashed = *outcomes[0].trashedPath;
  const uint64_t before = trash.measure().value_or(0);
  EXPECT_GE(before, 100000u);
  test::ScopedTmpfs disk(trashed + "/disk");
  test::ScopedBindMount bound(home + "/Projects", trashed + "/bound");
  if (!disk.mounted() || !bound.mounted()) GTEST_SKIP() << disk.whyNot() << bound.whyNot();
  tree.sizedFile(trashed.substr(tree.root().size() + 1) + "/disk/inside", 1000000);
  EXPECT_LE(trash.measure().value_or(UINT64_MAX), before);
}

// A files/ folder that cannot be opened (here a link) is reported, and the
// information of the items in it stays: they remain restorable.
TEST_F(TrashFixture, EmptyingSaysWhenAFilesFolderCannotBeOpened) {
  std::string original = tree.file("home/a.txt", "a");
  ASSERT_TRUE(trashOne(original).trashedPath);
  ASSERT_EQ(rename((trashPath + "/files").c_str(), (home + "/elsewhere").c_str()), 0);
  ASSERT_EQ(symlink((home + "/elsewhere").c_str(), (trashPath + "/files").c_str()), 0);
  const std::vector<TrashEmptyError> notOpened{{TrashEmptyError::Kind::notOpened, trashPath + "/files", ELOOP}};
  EXPECT_EQ(trash.empty({}).errors, notOpened);
  EXPECT_EQ(entries(trashPath + "/info"), std::vector<std::string>{"a.txt.trashinfo"});
  EXPECT_EQ(test::readFile(home + "/elsewhere/a.txt"), "a");
}

TEST_F(TrashFixture, ShortensNamesThatWouldNotFitWithTheirInformation) {
  // Plain bytes, and bytes that are no UTF-8 at all (only continuation bytes).
  for (char byte : {'n', '\x80'}) {
    std::string name(NAME_MAX, byte);
    for (size_t expected : {NAME_MAX - 10, NAME_MAX - 16 + 2}) {  // the second one collides: "….2"
      std::string original = tree.file("home/" + name, "long");
      auto outcome = trashOne(original);
      ASSERT_TRUE(outcome.trashedPath) << static_cast<int>(outcome.failure.value_or(TrashFailure{}).step);
      std::string trashedName = outcome.trashedPath->substr(outcome.trashedPath->rfind('/') + 1);
      EXPECT_EQ(trashedName.size(), expected);
      EXPECT_EQ(trashedName.substr(0, 200), name.substr(0, 200));
      EXPECT_EQ(parseTrashInfo(infoOf(*outcome.trashedPath))->path, original);
      EXPECT_FALSE(test::pathExists(original));
    }
  }
}

// Files made by the desktop's own tool are understood, and ours by it.
TEST_F(TrashFixture, AgreesWithGio) {
  auto gio = findExecutable("gio");
  if (!gio) GTEST_SKIP() << "gio is not installed";
  std::map<std::string, std::string> environment{
      {"HOME", home}, {"XDG_DATA_HOME", home + "/.local/share"}, {"PATH", "/usr/bin:/bin"}, {"GIO_USE_VFS", "local"}};
  std::string byGio = tree.file("home/by gio.txt", "g");
  ProcessRequest request;
  request.executable = *gio;
  request.arguments = {"trash", byGio};
  request.environment = environment;
  request.timeout = std::chrono::seconds(20);
  ProcessResult result = SystemProcessRunner().run(request);
  if (!result.succeeded()) GTEST_SKIP() << "gio cannot trash here: " << result.standardError << result.launchError;
  auto listed = trash.list();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].originalPath, byGio);
  EXPECT_EQ(test::readFile(listed[0].trashedPath), "g");

  std::string ours = tree.file("home/by us.txt", "u");
  ASSERT_TRUE(trashOne(ours).trashedPath);
  // Listing goes through the trash:// backend of gvfs, which lives on a
  // session bus: give it a private one.
  auto busRunner = findExecutable("dbus-run-session");
  if (!busRunner) GTEST_SKIP() << "dbus-run-session is not installed (package dbus)";
  environment.erase("GIO_USE_VFS");
  request.executable = *busRunner;
  request.arguments = {"--", *gio, "trash", "--list"};
  request.environment = environment;
  result = SystemProcessRunner().run(request);
  if (!result.succeeded())
    GTEST_SKIP() << "gio cannot list the Trash here (it needs the trash:// backend of gvfs): " << result.standardError;
  EXPECT_NE(result.standardOutput.find(ours), std::string::npos) << result.standardOutput;
}

// A link among the folders of a path is refused, whichever folder it is,
// and nothing behind it is touched; the item itself may be a link.
TEST_F(TrashFixture, RefusesALinkAmongTheFoldersOfAPath) {
  tree.file("outside/p/item", "outside");
  tree.symlink(tree.path("outside/p"), "home/p");
  tree.symlink(tree.path("outside"), "home/w");
  for (const std::string& path : {home + "/p/item", home + "/w/p/item"}) {
    const TrashMoveOutcome outcome = trashOne(path);
    EXPECT_EQ(outcome.failure, (TrashFailure{TrashStep::linkInPath, ELOOP, {}, {}}));
    EXPECT_EQ(outcome.refusal, TrashRefusal::linkInPath);
    EXPECT_FALSE(outcome.trashedPath);
  }
  EXPECT_EQ(test::readFile(tree.path("outside/p/item")), "outside");
  EXPECT_TRUE(entries(trashPath + "/info").empty());
  EXPECT_EQ(trashOne(home + "/p").refusal, std::nullopt) << "a link as the item is moved as itself";
}

// The identity a caller checked must still be the item's just before the
// rename; a different object under the same name stays where it is.
TEST_F(TrashFixture, MovesOnlyTheObjectTheCallerChecked) {
  const std::string path = tree.file("home/a.iso", "checked");
  const auto checked = statPath(path);
  ASSERT_TRUE(checked);
  ExpectedIdentity expected{checked->device, checked->inode, checked->changed, checked->born.value_or(FileTime{})};
  ASSERT_EQ(std::rename(path.c_str(), (home + "/elsewhere.iso").c_str()), 0);
  tree.file("home/a.iso", "a newcomer");
  TrashMoveOutcome outcome = trash.trashItems(std::vector<TrashRequest>{{path, expected}}).at(0);
  EXPECT_EQ(outcome.failure, (TrashFailure{TrashStep::changed, 0, {}, {}}));
  EXPECT_EQ(outcome.refusal, TrashRefusal::changed);
  EXPECT_EQ(test::readFile(path), "a newcomer");
  EXPECT_TRUE(entries(trashPath + "/info").empty());

  expected.inode = statPath(path)->inode;
  expected.changed = statPath(path)->changed;
  expected.born = statPath(path)->born.value_or(FileTime{});
  outcome = trash.trashItems(std::vector<TrashRequest>{{path, expected}}).at(0);
  EXPECT_TRUE(outcome.trashedPath) << static_cast<int>(outcome.failure.value_or(TrashFailure{}).step);
}

// A batch opens each item's folder once. One renamed after that (here while
// the batch's places are noted) holds items that were not checked where
// they lie now: they stay, and nothing is moved from its new place nor
// recorded as moved from the old one.
TEST_F(TrashFixture, AFolderRenamedInsideTheBatchKeepsItsItems) {
  struct Case {
    const char* name;
    std::string to;  // where the folder goes
    bool exchange;   // swapped with what lies there instead
  };
  const std::string outside = tree.dir("outside");
  for (const Case& c :
       {Case{"out of the home", outside + "/junk", false}, Case{"into a secret folder", home + "/.ssh/junk", false},
        Case{"exchanged with another folder", home + "/.gnupg", true}}) {
    SCOPED_TRACE(c.name);
    const std::string folder = home + "/C2/junk";
    const std::string a = tree.file("home/C2/junk/a.o", "a"), b = tree.file("home/C2/junk/b.o", "b");
    tree.dir("home/.ssh");
    tree.file("home/.gnupg/a.o", "keep");
    const auto renamed = [&](const std::vector<TrashPlacement>& placements) -> std::optional<std::string> {
      EXPECT_EQ(placements.size(), 2u);
      const int done = ::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, c.to.c_str(),
                                   c.exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE);
      EXPECT_EQ(done, 0) << std::strerror(errno);
      return std::nullopt;
    };
    const std::vector<TrashMoveOutcome> outcomes =
        trash.trashItems({TrashRequest{a, {}}, TrashRequest{b, {}}}, renamed);
    ASSERT_EQ(outcomes.size(), 2u);
    for (const TrashMoveOutcome& outcome : outcomes) {
      EXPECT_FALSE(outcome.trashedPath) << outcome.originalPath;
      EXPECT_EQ(outcome.refusal, TrashRefusal::changed);
    }
    EXPECT_EQ(test::readFile(c.to + "/a.o"), "a");
    EXPECT_EQ(test::readFile(c.to + "/b.o"), "b");
    EXPECT_TRUE(entries(trashPath + "/files").empty());
    EXPECT_TRUE(entries(trashPath + "/info").empty());
    std::filesystem::remove_all(c.to);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(home + "/.gnupg");
  }
  // The same batch without the rename moves both.
  const std::string a = tree.file("home/C2/junk/a.o", "a"), b = tree.file("home/C2/junk/b.o", "b");
  for (const TrashMoveOutcome& outcome : trash.trashItems({a, b})) EXPECT_TRUE(outcome.trashedPath);
}

// The same as a real race: another program renames the folder out of the
// home as soon as the first item of a move of 1,000 reaches the Trash. What
// it found still in the folder right after its rename must never reach the
// Trash afterwards: nothing is moved from outside the home.
TEST_F(TrashFixture, NothingIsMovedFromAFolderThatLeftTheHomeDuringTheMove) {
  constexpr int kItems = 1000;
  const std::string folder = home + "/C2/junk";
  const std::string outside = tree.dir("outside") + "/junk";
  bool raced = false;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> paths;
    for (int i = 0; i < kItems; ++i)
      paths.push_back(tree.file("home/C2/junk/r" + std::to_string(round) + "-" + std::to_string(i) + ".o", "x"));
    const size_t before = entries(trashPath + "/files").size();
    std::atomic<bool> started{false}, ended{false};
    std::vector<std::string> leftBehind;  // in the folder right after it left the home
    std::thread other([&] {
      started = true;
      while (!ended && entries(trashPath + "/files").size() == before) {
      }
      if (!ended && std::rename(folder.c_str(), outside.c_str()) == 0) leftBehind = entries(outside);
    });
    while (!started) {
    }
    const std::vector<TrashMoveOutcome> outcomes = trash.trashItems(paths);
    ended = true;
    other.join();
    raced = raced || !leftBehind.empty();
    for (const std::string& name : leftBehind) {
      EXPECT_TRUE(test::pathExists(outside + "/" + name)) << name << " was moved from outside the home";
    }
    size_t moved = 0;
    for (const TrashMoveOutcome& outcome : outcomes) moved += outcome.trashedPath ? 1 : 0;
    EXPECT_EQ(moved + entries(outside).size() + entries(folder).size(), static_cast<size_t>(kItems));
    std::filesystem::remove_all(outside);
    std::filesystem::remove_all(folder);
  }
  if (!raced) GTEST_SKIP() << "the other program never caught the move under way";
}

// An item whose folder, or whose Trash, moved while it went in goes back;
// where its name was taken meanwhile and it cannot, the move fails and says
// where the item lies. Nothing of the move claims it: no mark for the next
// start, and information only beside an item in the Trash that it describes.
TEST_F(TrashFixture, AnItemThatCannotGoBackIsAFailureThatSaysWhereItLies) {
  const std::string outside = tree.dir("outside");
  struct Case {
    const char* name;
    std::string moved;  // the folder that moves once the item is in
    std::string movedTo;
    std::string takenName;  // what takes the item's old name
    std::string liesAt;     // where the item is then
    bool keepsInformation;
  };
  const std::string folder = home + "/C2/junk";
  for (const Case& c : {Case{"its folder left the home", folder, outside + "/junk", outside + "/junk/a.o",
                             trashPath + "/files/a.o", true},
                        Case{"the Trash's files folder moved", trashPath + "/files", outside + "/files",
                             folder + "/a.o", outside + "/files/a.o", false}}) {
    SCOPED_TRACE(c.name);
    const std::string item = tree.file("home/C2/junk/a.o", "mine");
    tree.dir("home/.local/share/Trash/files");
    tree.dir("home/.local/share/Trash/info");
    FreedesktopTrash racing(trashPath, noMounts, ::getuid(), home, renameThenInterfere);
    afterNextRename = [&] {
      ASSERT_EQ(std::rename(c.moved.c_str(), c.movedTo.c_str()), 0) << std::strerror(errno);
      tree.file(c.takenName.substr(tree.root().size() + 1), "theirs");
    };
    const std::vector<TrashMoveOutcome> outcomes =
        racing.trashItems({TrashRequest{item, {}}}, [](const std::vector<TrashPlacement>&) { return std::nullopt; });
    ASSERT_EQ(outcomes.size(), 1u);
    const TrashMoveOutcome& outcome = outcomes[0];
    EXPECT_FALSE(outcome.trashedPath) << "never a move of the home's";
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->step, TrashStep::couldNotGoBack);
    EXPECT_EQ(outcome.failure->error, EEXIST);
    EXPECT_EQ(outcome.failure->place, c.liesAt);
    EXPECT_EQ(test::readFile(c.liesAt), "mine");
    EXPECT_EQ(test::readFile(c.takenName), "theirs");
    EXPECT_EQ(test::pathExists(trashPath + "/info/a.o.trashinfo"), c.keepsInformation);
    EXPECT_TRUE(temporaries(entries(trashPath + "/info")).empty()) << "a mark for the next start";
    std::filesystem::remove_all(outside);
    std::filesystem::remove_all(home + "/C2");
    std::filesystem::remove_all(trashPath);
    tree.dir("outside");
  }
}

// Emptying erases what the Trash held when the user confirmed: what a move
// puts in afterwards stays, with its information.
TEST_F(TrashFixture, EmptyingErasesOnlyWhatTheTrashHeldWhenTheUserConfirmed) {
  std::vector<std::string> old;
  for (const char* name : {"a", "b", "c"}) {
    const TrashMoveOutcome outcome = trashOne(tree.file(std::string("home/old/") + name, "old"));
    ASSERT_TRUE(outcome.trashedPath);
    old.push_back(*outcome.trashedPath);
  }
  tree.file("home/.local/share/Trash/info/orphan.trashinfo", "[Trash Info]\nPath=/x\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const Date confirmed = Date::now();
  std::vector<std::string> arrived;
  for (const char* name : {"d", "e"}) {
    const TrashMoveOutcome outcome = trashOne(tree.file(std::string("home/new/") + name, "new"));
    ASSERT_TRUE(outcome.trashedPath);
    arrived.push_back(*outcome.trashedPath);
  }

  const TrashEmptied emptied = trash.empty({confirmed});
  EXPECT_TRUE(emptied.errors.empty());
  EXPECT_EQ(emptied.arrivedSince, 2u);
  std::vector<std::string> erased;
  for (const ErasedTrashItem& item : emptied.erased) erased.push_back(item.trashedPath);
  std::sort(erased.begin(), erased.end());
  EXPECT_EQ(erased, old);
  EXPECT_EQ(entries(trashPath + "/files"), (std::vector<std::string>{"d", "e"}));
  EXPECT_EQ(entries(trashPath + "/info"), (std::vector<std::string>{"d.trashinfo", "e.trashinfo"}))
      << "what arrived keeps its information; the orphan of before goes";
  // Without a confirmation, what it holds when it begins goes.
  EXPECT_TRUE(trash.empty({}).errors.empty());
  EXPECT_TRUE(entries(trashPath + "/files").empty());
  EXPECT_TRUE(entries(trashPath + "/info").empty());
  // What moved in just before the user confirmed goes too, however close.
  ASSERT_TRUE(trashOne(tree.file("home/last", "last")).trashedPath);
  const TrashEmptied right = trash.empty({Date::now()});
  EXPECT_EQ(right.erased.size(), 1u);
  EXPECT_EQ(right.arrivedSince, 0u);
  EXPECT_TRUE(entries(trashPath + "/files").empty());
}

// A folder where another file system is mounted cannot be renamed into the
// Trash: it stays, and no Trash is made for it on that file system.
TEST_F(TrashFixture, AMountPointStaysAndNoTrashIsMadeInsideIt) {
  const std::string point = tree.dir("home/.cache/fontconfig");
  test::ScopedTmpfs disk(point);
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  tree.file("home/.cache/fontconfig/cache-1", "c");
  const auto mounted = statPath(point);
  ASSERT_TRUE(mounted);
  FreedesktopTrash seeing(trashPath, [&] {
    return std::vector<MountEntry>{MountEntry{mounted->device, "/", point, "tmpfs", "none", false}};
  });
  const TrashMoveOutcome outcome = seeing.trashItems({point}).at(0);
  EXPECT_FALSE(outcome.trashedPath);
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->step, TrashStep::mountPoint);
  EXPECT_EQ(entries(point), std::vector<std::string>{"cache-1"}) << "no .Trash-<uid> made inside";
  // What lies on it moves to the Trash of that file system, as on any disk.
  EXPECT_TRUE(seeing.trashItems({point + "/cache-1"}).at(0).trashedPath);
}

// Emptying and the removal of information open their folders without
// following links: a trash folder swapped for a link leads nowhere.
TEST_F(TrashFixture, EmptyingNeverFollowsALinkedFolder) {
  ASSERT_TRUE(trashOne(tree.file("home/docs/report.txt", "mine")).trashedPath);
  // The data folder swapped for a link to a copy outside the home.
  tree.file("outside/share/Trash/files/theirs", "outside");
  tree.file("outside/share/Trash/info/theirs.trashinfo", "[Trash Info]\nPath=/x\n");
  ASSERT_EQ(std::rename((home + "/.local/share").c_str(), (home + "/.local/real-share").c_str()), 0);
  tree.symlink(tree.path("outside/share"), "home/.local/share");
  EXPECT_FALSE(trash.empty({}).errors.empty());
  EXPECT_THROW(trash.removeInfoFor(trashPath + "/files/theirs"), std::runtime_error);
  EXPECT_EQ(test::readFile(tree.path("outside/share/Trash/files/theirs")), "outside");
  EXPECT_TRUE(test::pathExists(tree.path("outside/share/Trash/info/theirs.trashinfo")));
  const TrashMoveOutcome more = trashOne(tree.file("home/more", "m"));
  EXPECT_FALSE(more.trashedPath);
  EXPECT_EQ(test::readFile(home + "/more"), "m");
  EXPECT_EQ(entries(tree.path("outside/share/Trash/files")), std::vector<std::string>{"theirs"});
}

// Information whose item never arrived is listed as stray, and removed only
// while its item is still missing.
TEST_F(TrashFixture, ListsAndRemovesInformationWhoseItemNeverArrived) {
  const std::string kept = tree.file("home/kept", "k");
  ASSERT_TRUE(trashOne(kept).trashedPath);
  const std::string info =
      tree.file("home/.local/share/Trash/info/never.trashinfo", "[Trash Info]\nPath=/home/never\n");
  const auto strays = trash.strayInformation();
  ASSERT_EQ(strays.size(), 1u);
  EXPECT_EQ(strays[0].originalPath, "/home/never");
  EXPECT_EQ(strays[0].trashedPath, trashPath + "/files/never");
  EXPECT_EQ(strays[0].infoPath, info);

  tree.file("home/.local/share/Trash/files/never", "arrived meanwhile");
  EXPECT_FALSE(trash.removeStrayInformation(strays[0]));
  EXPECT_TRUE(test::pathExists(info));
  ASSERT_EQ(std::remove((trashPath + "/files/never").c_str()), 0);
  EXPECT_TRUE(trash.removeStrayInformation(strays[0]));
  EXPECT_FALSE(test::pathExists(info));
  EXPECT_EQ(trash.list().size(), 1u);
}

// Items on another volume go to that volume's own trash folder, never copied.
TEST(TrashVolumesTest, UsesTheTrashOfTheItemsOwnVolume) {
  test::TempTree tree;
  std::string homeTrash = tree.dir("home") + "/.local/share/Trash";
  std::string volume = tree.dir("volume");
  std::string shared = tree.dir("shared");
  std::string readOnly = tree.dir("readonly");
  auto mountVolumes = [&] {
    for (const std::string& point : {volume, shared, readOnly})
      if (mount("tmpfs", point.c_str(), "tmpfs", 0, "mode=0755") != 0) return false;
    return true;
  };
  const int passed = test::runInMountNamespace(mountVolumes, [&] {
    auto check = [](bool ok, const char* what) {
      if (!ok) std::fprintf(stderr, "failed: %s\n", what);
      return ok;
    };
    bool ok = true;
    try {
      FreedesktopTrash trash(homeTrash);
      // 1. $topdir/.Trash-$uid, made 0700, Path= relative to the volume.
      std::string item = volume + "/sub dir/file";
      mkdir((volume + "/sub dir").c_str(), 0755);
      FILE* f = std::fopen(item.c_str(), "w");
      std::fputs("v", f);
      std::fclose(f);
      auto outcome = trash.trashItems({item})[0];
      std::string own = volume + "/.Trash-" + std::to_string(getuid());
      ok &= check(outcome.trashedPath == own + "/files/file", "lands in .Trash-$uid");
      struct stat st;
      ok &= check(stat(own.c_str(), &st) == 0 && (st.st_mode & 07777) == 0700, ".Trash-$uid is 0700");
      ok &= check(test::readFile(own + "/info/file.trashinfo").find("\nPath=sub%20dir/file\n") != std::string::npos,
                  "relative Path=");
      bool listed = false;
      for (const TrashListing& l : trash.list())
        listed |= l.trashedPath == own + "/files/file" && l.originalPath == item;
      ok &= check(listed, "listed with its absolute original path");
      ok &= check(test::readFile(own + "/files/file") == "v", "the item itself, not a copy");
      // 2. A sticky shared .Trash gets a folder per user; a .Trash that is a
      // link is not used.
      // Without its sticky bit anyone could take another user's folder in it:
      // it is not used, and nothing is made in it.
      mkdir((shared + "/.Trash").c_str(), 0777);
      chmod((shared + "/.Trash").c_str(), 0777);
      std::string first = shared + "/first";
      f = std::fopen(first.c_str(), "w");
      std::fclose(f);
      outcome = trash.trashItems({first})[0];
      ok &= check(outcome.trashedPath == shared + "/.Trash-" + std::to_string(getuid()) + "/files/first",
                  "a .Trash without its sticky bit is ignored");
      ok &= check(access((shared + "/.Trash/" + std::to_string(getuid())).c_str(), F_OK) != 0,
                  "nothing is made in a .Trash without its sticky bit");
      chmod((shared + "/.Trash").c_str(), 01777);
      std::string second = shared + "/second";
      f = std::fopen(second.c_str(), "w");
      std::fclose(f);
      outcome = trash.trashItems({second})[0];
      ok &= check(outcome.trashedPath == shared + "/.Trash/" + std::to_string(getuid()) + "/files/second",
                  "lands in .Trash/$uid");
      listed = false;
      for (const TrashListing& l : trash.list())
        listed |= l.trashedPath == *outcome.trashedPath && l.originalPath == second;
      ok &= check(listed, "an item in .Trash/$uid is listed with its absolute original path");
      symlink(shared.c_str(), (volume + "/.Trash").c_str());
      f = std::fopen((volume + "/third").c_str(), "w");
      std::fclose(f);
      outcome = trash.trashItems({volume + "/third"})[0];
      ok &= check(outcome.trashedPath == own + "/files/third", "a linked .Trash is ignored");
      // 3. No trash can be made: not trashable, the item stays.
      f = std::fopen((readOnly + "/stuck").c_str(), "w");
      std::fclose(f);
      mount(nullptr, readOnly.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
      outcome = trash.trashItems({readOnly + "/stuck"})[0];
      ok &= check(!outcome.trashedPath && outcome.failure && outcome.failure->step == TrashStep::makeVolumeTrash &&
                      outcome.failure->error == EROFS,
                  "not trashable on a read-only volume");
      ok &= check(access((readOnly + "/stuck").c_str(), F_OK) == 0, "the item stays");
    } catch (const std::exception& error) {
      std::fprintf(stderr, "exception: %s\n", error.what());
      ok = false;
    }
    return ok;
  });
  if (passed < 0) GTEST_SKIP() << "cannot mount a scratch volume in a private mount namespace here";
  EXPECT_EQ(passed, 1) << "see the child's messages above";
}

// Root's home with its Trash a link to another file system (here /dev/shm,
// which any user may write to, where it is another device): an item of the
// home goes to the home Trash or stays, with the reason; never to a Trash
// made at the top of the disk that holds the home (for root, the machine's
// root). A disk mounted inside the home keeps a Trash of its own there.
TEST(TrashVolumesTest, AHomeItemNeverGoesToATrashMadeAtTheTopOfTheHomesDisk) {
  test::TempTree tree;
  const std::string disk = tree.dir("disk");  // where the disk holding the home is mounted
  const std::string home = tree.dir("disk/root");
  struct stat here {};
  struct stat shm {};
  if (::stat(disk.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
      ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system to put the home Trash on without mounting one";
  std::string other = "/dev/shm/bm-trash-XXXXXX";
  ASSERT_TRUE(::mkdtemp(other.data()));
  struct Removed {
    std::string path;
    ~Removed() { std::filesystem::remove_all(path); }
  } removed{other};
  ASSERT_EQ(::mkdir((other + "/Trash").c_str(), 0700), 0);
  tree.dir("disk/root/.local/share");
  tree.symlink(other + "/Trash", "disk/root/.local/share/Trash");
  const std::string drive = tree.dir("disk/root/Drive");
  // The mounts as mountinfo lists them: the home's disk, and a disk mounted
  // inside the home (both on the test's device, told apart by mount point).
  const auto mounts = [&] {
    return std::vector<MountEntry>{{here.st_dev, "/", disk, "ext4", "/dev/sda2"},
                                   {here.st_dev, "/", drive, "ext4", "/dev/sdb1"}};
  };
  FreedesktopTrash trash(home + "/.local/share/Trash", mounts, ::getuid(), home);
  const std::string uid = std::to_string(::getuid());

  const std::string notes = tree.file("disk/root/notes.txt", "mine");
  const TrashMoveOutcome stayed = trash.trashItems({notes}).at(0);
  EXPECT_FALSE(stayed.trashedPath);
  ASSERT_TRUE(stayed.failure);
  EXPECT_EQ(stayed.failure->step, TrashStep::homeTrashElsewhere);
  EXPECT_EQ(stayed.failure->place, other + "/Trash");
  EXPECT_EQ(test::readFile(notes), "mine");
  EXPECT_FALSE(test::pathExists(disk + "/.Trash-" + uid));
  EXPECT_FALSE(test::pathExists(disk + "/.Trash"));

  const std::string film = tree.file("disk/root/Drive/film.mkv", "film");
  const TrashMoveOutcome moved = trash.trashItems({film}).at(0);
  EXPECT_EQ(moved.trashedPath, drive + "/.Trash-" + uid + "/files/film.mkv");
  EXPECT_FALSE(test::pathExists(disk + "/.Trash-" + uid));
}

}  // namespace
}  // namespace bm
