/*
 * Tests how the app learns what its account may access and how it words the result. Folder
 * readability and the inotify watch budget are gathered from a temporary tree and a made-up proc
 * folder, so the outcome does not hang on the machine. accessRows then turns an AccessFacts value
 * into six rows in a fixed order, which the tests address by index. The shell commands offered to
 * the user are compared as exact text, because quoting and ownership matter there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fs/SystemAccess.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// What an account that is not root can list: the owner's read and search
// bits decide (the tests may run as root, who reads everything).
bool ownerCanList(const std::string& path) {
  // 0500 is the owner's read bit plus the search bit, and both must be set: a folder of mode 0000
  // gives 0 and is refused even when root runs the test. A path that cannot be examined counts as
  // not listable.
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && (status.st_mode & 0500) == 0500 && folderCanBeOpened(path);
}

TEST(SystemAccessTest, UnreadableFoldersAreCountedHighestFirstAndHideWhatIsBelow) {
  test::TempTree tree;
  const std::string home = tree.dir("home");
  tree.dir("home/Music/Live/2019");
  // The inner folder is made first, because an account that is not root could not create it once
  // its parent has mode 0000.
  tree.dir("home/Projects/vm/disk", 0755);
  tree.dir("home/Projects/vm", 0000);  // hides disk/
  tree.dir("home/.cache/docker", 0000);
  tree.dir("home/Pictures/raw/old", 0000);
  tree.dir("home/Zeta", 0000);
  std::stop_source stop;
  const HomeReadability found = findUnreadableFolders(home, stop.get_token(), ownerCanList);
  EXPECT_TRUE(found.complete);
  // The four are Projects/vm, .cache/docker, Pictures/raw/old and Zeta. What lies below a closed
  // folder cannot be seen and so is not counted.
  EXPECT_EQ(found.count, 4u);
  // The count covers every folder found, while the named list is capped. The size is asserted
  // because the next lines index into the list.
  ASSERT_EQ(found.named.size(), HomeReadability::kNamed);
  EXPECT_EQ(found.named[0].path, home + "/Zeta");  // depth 1 before depth 2
  // Within one depth the order is by path: "." sorts before "P", so .cache/docker comes ahead of
  // Projects/vm.
  EXPECT_EQ(found.named[1].path, home + "/.cache/docker");
  EXPECT_EQ(found.named[2].path, home + "/Projects/vm");
  EXPECT_TRUE(found.named[0].ownFolder);

  // A search cut short by its bound, here 3, must say so, or a partial count would be taken for
  // the whole.
  const HomeReadability cut = findUnreadableFolders(home, stop.get_token(), ownerCanList, 3);
  EXPECT_FALSE(cut.complete);
  // The same holds for a stop: one requested before the search begins yields an incomplete result.
  stop.request_stop();
  EXPECT_FALSE(findUnreadableFolders(home, stop.get_token(), ownerCanList).complete);
  // An account that is not root cannot empty a folder of mode 0000, so the modes are restored
  // before the tree goes away.
  for (const char* folder : {"home/Projects/vm", "home/.cache/docker", "home/Pictures/raw/old", "home/Zeta"})
    ::chmod(tree.path(folder).c_str(), 0755);
}

TEST(SystemAccessTest, TheWatchBudgetIsReadFromItsFileAndTheProcessesOfThisAccount) {
  test::TempTree tree;
  const std::string limit = tree.file("max_user_watches", "8192\n");
  const std::string proc = tree.dir("proc");
  // Builds one descriptor of one process as Linux lays it out: fd/N is a link whose target text
  // tells the kind, and fdinfo/N holds the details, with one "inotify wd:" line per watch.
  auto descriptor = [&](const std::string& process, const char* fd, const char* target, const std::string& info) {
    tree.dir("proc/" + process + "/fd");
    tree.symlink(target, "proc/" + process + "/fd/" + fd);
    tree.file("proc/" + process + "/fdinfo/" + fd, info);
  };
  const std::string wd = "inotify wd:1 ino:2 sdev:3 mask:3c0\n";
  // The pos and flags lines precede the watches, as in a real fdinfo file, and must not be
  // counted.
  descriptor("self", "3", "anon_inode:inotify", "pos:\t0\nflags:\t02004000\n" + wd + wd + wd);
  descriptor("self", "4", "/dev/null", wd);  // not an inotify descriptor
  descriptor("1234", "5", "anon_inode:inotify", wd + wd + wd + wd + wd);
  descriptor("1235", "6", "anon_inode:[eventfd]", wd);
  const WatchBudget budget = readWatchBudget(limit, proc);
  // 3 comes from the process itself and 5 from process 1234. The watch lines under /dev/null and
  // the eventfd add nothing, since the link target decides.
  EXPECT_EQ(budget, (WatchBudget{8192, 3, 5}));

  tree.file("broken", "lots\n");
  // A limit that is not a number, or whose file is absent, is unknown; it must not turn into 0,
  // which would look like a used-up budget.
  EXPECT_EQ(readWatchBudget(tree.path("broken"), proc).limit, std::nullopt);
  EXPECT_EQ(readWatchBudget(tree.path("missing"), proc).limit, std::nullopt);
}

TEST(SystemAccessTest, ARefusalForTheBudgetIsToldFromOtherRefusals) {
  // ENOSPC is what inotify reports when the user's watch limit is reached. The text comes from
  // strerror, so the test follows the wording of the C library.
  EXPECT_TRUE(isWatchBudgetRefusal("Watching /home/u/.local/share/Trash: " + std::string(std::strerror(ENOSPC))));
  EXPECT_FALSE(isWatchBudgetRefusal("Watching /home/u/Apps: " + std::string(std::strerror(EACCES))));
  EXPECT_EQ(watchBudgetFix(8192),
            "echo fs.inotify.max_user_watches=524288 | sudo tee /etc/sysctl.d/90-file-watches.conf && sudo "
            "sysctl --system");
  // A limit of 8192 is raised to 524288, but 1,000,000 is already above that and is doubled
  // instead, so the command never lowers it in these cases. The trailing space in the search makes
  // sure the number ends there.
  EXPECT_NE(watchBudgetFix(1'000'000).find("=2000000 "), std::string::npos);
}

TEST(SystemAccessTest, EachRowSaysWhetherItWorksWhatItFoundAndTheFix) {
  using State = AccessRow::State;
  using Finding = AccessRow::Finding;
  AccessFacts facts;
  facts.home = "/home/ann";
  facts.autostartPath = "/home/ann/.config/autostart/brindlemoor.desktop";
  // No fact beyond the home and the autostart path is known yet, so each row must say it is still
  // looking rather than report a failure.
  std::vector<AccessRow> rows = accessRows(facts);
  ASSERT_EQ(rows.size(), 6u);
  for (const AccessRow& row : rows) {
    EXPECT_EQ(row.state, State::checking) << static_cast<int>(row.kind);
    EXPECT_EQ(row.finding, Finding::looking) << static_cast<int>(row.kind);
  }
  EXPECT_EQ(rows[5].autostartPath, "~/.config/autostart/brindlemoor.desktop");

  facts.account = "ann";
  // Five folders are unreadable but only two are named, so the row must take its number from the
  // count and not from the list.
  facts.readability = HomeReadability{5, {{"/home/ann/VMs", true}, {"/home/ann/.cache/root-owned", false}}, true};
  // The limit is 8192; 12 watches of this process and 8192 of others leave no room, which makes
  // the finding watchesRanOut.
  facts.watches = WatchBudget{8192, 12, 8192};
  facts.bus = SessionBusFacts{false, "Not connected to D-Bus server", false, false};
  facts.autostart = false;
  rows = accessRows(facts);
  EXPECT_EQ(rows[0].state, State::fails);
  EXPECT_EQ(rows[0].finding, Finding::unreadable);
  EXPECT_EQ(rows[0].unreadable, 5u);
  EXPECT_TRUE(rows[0].unreadableComplete);
  // Each named folder gets its own fix: one of another account is given
  // back to this one.
  EXPECT_EQ(rows[0].unreadableNamed,
            (std::vector<AccessRow::Folder>{{"~/VMs", true, "chmod u+rx ~/VMs"},
                                            {"~/.cache/root-owned", false, "sudo chown -R ann: ~/.cache/root-owned"}}));
  // The row's own command is that of the first named folder.
  EXPECT_EQ(rows[0].command, "chmod u+rx ~/VMs");
  EXPECT_EQ(rows[1].state, State::fails);
  EXPECT_EQ(rows[1].finding, Finding::watchesRanOut);
  EXPECT_EQ(rows[1].watchLimit, 8192u);
  EXPECT_NE(rows[1].command.find("fs.inotify.max_user_watches=524288"), std::string::npos);
  for (size_t i : {2, 3, 4}) EXPECT_EQ(rows[i].state, State::fails);
  EXPECT_EQ(rows[2].finding, Finding::notConnected);
  EXPECT_EQ(rows[2].busError, "Not connected to D-Bus server");
  // The bus's row says what to do; the rows waiting on it point there.
  EXPECT_EQ(rows[3].finding, Finding::needsBus);
  EXPECT_EQ(rows[4].finding, Finding::needsBus);
  // Autostart switched off is a choice, so its state is off and not fails.
  EXPECT_EQ(rows[5].state, State::off);
  EXPECT_EQ(rows[5].finding, Finding::off);

  // A default HomeReadability is a finished search that found nothing; this differs from the unset
  // value above, which kept the row at checking.
  facts.readability = HomeReadability{};
  // 14 and 900 stay far below 65536. The row shows 14, the figure of this process alone.
  facts.watches = WatchBudget{65536, 14, 900};
  facts.bus = SessionBusFacts{true, {}, true, false};
  facts.autostart = true;
  rows = accessRows(facts);
  EXPECT_EQ(rows[0].finding, Finding::allReadable);
  EXPECT_EQ(rows[1].finding, Finding::watchesInUse);
  EXPECT_EQ(rows[1].watchesUsed, 14u);
  EXPECT_EQ(rows[1].watchLimit, 65536u);
  for (size_t i : {0, 1, 2, 3, 5}) {
    EXPECT_EQ(rows[i].state, State::works) << i;
    EXPECT_TRUE(rows[i].command.empty()) << i;
  }
  // With the bus connected, this row can no longer point to it and reports its own finding,
  // missing.
  EXPECT_EQ(rows[4].state, State::fails);
  EXPECT_EQ(rows[4].finding, Finding::missing);
}

// A folder of this account is opened to it; one of another account is given
// back to this one, never opened to every account of the computer.
TEST(SystemAccessTest, TheCommandIsWrittenAgainstTheHomeAndQuotedWhenItMustBe) {
  struct Case {
    std::string folder;
    bool own;
    std::string account;
    std::string command;
  };
  // The shell does not expand "~" inside quotes, so a path that needs quoting is written in full.
  // A single quote inside it closes the string, adds an escaped quote and reopens it. /home/annex
  // shares the letters of /home/ann but is not below it, so it must not become "~ex".
  for (const Case& c : std::vector<Case>{
           {"/home/ann", true, "ann", "chmod u+rx ~"},
           {"/home/ann/Media", true, "ann", "chmod u+rx ~/Media"},
           {"/home/ann/My Apps", true, "ann", "chmod u+rx '/home/ann/My Apps'"},
           {"/home/ann/it's; rm -rf ~", true, "ann", "chmod u+rx '/home/ann/it'\\''s; rm -rf ~'"},
           {"/home/ann/build", false, "ann", "sudo chown -R ann: ~/build"},
           {"/home/ann/.local/share/containers", false, "ann.lee", "sudo chown -R ann.lee: ~/.local/share/containers"},
           {"/home/ann/My VMs", false, "ann", "sudo chown -R ann: '/home/ann/My VMs'"},
           {"/home/annex", false, "ann", "sudo chown -R ann: /home/annex"},
           // A name the shell would read otherwise, or none: the account's own shell says it.
           {"/home/ann/build", false, "ann;x", "sudo chown -R \"$USER\": ~/build"},
           {"/home/ann/build", false, "", "sudo chown -R \"$USER\": ~/build"},
       }) {
    const std::string command = readAccessCommand(c.folder, "/home/ann", c.own, c.account);
    EXPECT_EQ(command, c.command) << c.folder;
    // Checked for each case, so that no command hands rights to every other account.
    EXPECT_EQ(command.find("o+"), std::string::npos) << c.folder;
  }
  EXPECT_FALSE(thisAccountName().empty());
}

}  // namespace
}  // namespace bm
