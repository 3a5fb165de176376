/*
 * Checks how one copy in each group of duplicates is chosen to stay. First comes the suggestion
 * made from paths and ages, with preferred folders read from a home's own configuration. Then
 * comes settling, which revises that suggestion once it is known which copies must stay, have
 * changed, are started by programs or are used installers. Last comes the order of the groups in
 * the report. The paths and birth dates are invented, except where configuration files have to be
 * read.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/Unicode.h"
#include "reviews/ExactDuplicates.h"
#include "support/TempTree.h"

namespace bm {
namespace {

DuplicateFile file(std::string path, double born) {
  DuplicateFile f;
  f.path = std::move(path);
  f.born = Date::fromSeconds(born);
  return f;
}

struct KeepCase {
  std::vector<DuplicateFile> files;
  std::string expected;
};

constexpr double y2020 = 1'580'000'000;
constexpr double y2024 = 1'710'000'000;

TEST(SuggestedKeepTest, PreferredFoldersThenAgeThenPathLengthThenOrder) {
  const std::vector<std::string> preferred = ExactDuplicates::preferredKeepFolders({"/home/u", "/home/u"});
  // Being in a preferred folder beats age, but the preferred folders have no rank among
  // themselves: Desktop beats Documents at equal age because its path is shorter, and the older
  // Pictures copy beats the one in Music. Outside them the older copy wins, then the shorter path,
  // then the first by path. `Documents2` is not below Documents, so there the shorter `zz` path
  // wins; `documents` does match, as letter case is ignored.
  const KeepCase cases[] = {
      {{file("/home/u/Downloads/a.pdf", y2020), file("/home/u/Documents/Work/a.pdf", y2024)},
       "/home/u/Documents/Work/a.pdf"},
      {{file("/home/u/Documents/a.pdf", y2020), file("/home/u/Desktop/a.pdf", y2020)}, "/home/u/Desktop/a.pdf"},
      {{file("/home/u/x/b.pdf", y2020), file("/home/u/x/a.pdf", y2020)}, "/home/u/x/a.pdf"},
      {{file("/home/u/x/a.pdf", y2024), file("/home/u/y/a.pdf", y2020)}, "/home/u/y/a.pdf"},
      {{file("/home/u/Documents2/a.pdf", y2020), file("/home/u/zz/a.pdf", y2020)}, "/home/u/zz/a.pdf"},
      {{file("/home/u/x/a.pdf", y2020), file("/home/u/documents/a.pdf", y2024)}, "/home/u/documents/a.pdf"},
      {{file("/home/u/Videos/clip.mp4", y2024), file("/home/u/a.mp4", y2020)}, "/home/u/Videos/clip.mp4"},
      {{file("/home/u/Music/a", y2024), file("/home/u/Pictures/a", y2020)}, "/home/u/Pictures/a"},
  };
  for (const KeepCase& c : cases) EXPECT_EQ(ExactDuplicates::suggestedKeep(c.files, preferred), c.expected);
}

TEST(SuggestedKeepTest, DecomposedUnicodeMatchesAPrecomposedFolder) {
  const std::vector<std::string> preferred{"/home/u/caf\xc3\xa9"};
  // The second file is younger, so it can win only if its folder matches in spite of the capital C
  // and the separate combining accent.
  const std::vector<DuplicateFile> files{file("/home/u/a", y2020), file("/home/u/Cafe\xcc\x81/b", y2024)};
  EXPECT_EQ(ExactDuplicates::suggestedKeep(files, preferred), "/home/u/Cafe\xcc\x81/b");
}

// Each review reads the user-dirs.dirs of its own home's configuration
// folder; the process's $XDG_CONFIG_HOME names another home's folders.
TEST(SuggestedKeepTest, TheHomesOwnTranslatedFoldersArePreferred) {
  test::TempTree tree;
  tree.file("german/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
  tree.file("french/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Images\"\n");
  // Names folders that neither result may contain.
  tree.file("process/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  const char* before = ::getenv("XDG_CONFIG_HOME");
  // Copied because setting the variable may invalidate the pointer from `getenv`. Afterwards
  // `before` serves only to tell whether the variable was set at all.
  const std::string saved = before ? before : "";
  ::setenv("XDG_CONFIG_HOME", tree.path("process").c_str(), 1);
  const std::string german = tree.path("u");
  const std::string french = tree.path("french");
  const std::vector<std::string> germanFolders =
      ExactDuplicates::preferredKeepFolders({german, german, tree.path("german")});
  // No configuration folder named: the one below the home.
  const std::vector<std::string> frenchFolders = ExactDuplicates::preferredKeepFolders({french, french});
  // The environment belongs to the whole process, so it is put back for the tests that follow; a
  // variable that was not set is removed, not left empty.
  if (before)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
  // The folders come back as full paths in folded form, so the expected ones are folded too. Their
  // order is documents, desktop, pictures, videos, music, and a folder the configuration does not
  // name keeps its English default.
  auto folded = [](const std::string& home, std::vector<std::string> names) {
    for (std::string& name : names) name = foldedForComparison(home + "/" + name);
    return names;
  };
  EXPECT_EQ(germanFolders, folded(german, {"Dokumente", "Desktop", "Pictures", "Filme", "Music"}));
  EXPECT_EQ(frenchFolders, folded(french, {"Documents", "Desktop", "Images", "Videos", "Music"}));
  // `Filme` is known as the videos folder only through the German configuration; without it the
  // older copy in Downloads would win.
  const std::vector<DuplicateFile> files{file(german + "/Downloads/a", y2020), file(german + "/Filme/a", y2024)};
  EXPECT_EQ(ExactDuplicates::suggestedKeep(files, germanFolders), german + "/Filme/a");
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

TEST(SettleKeepersTest, TheKeepIsAProgramsCopyElseARefusedOneElseTheSuggestedOne) {
  // Nothing exists at these paths, so the outcome has to come from the arguments and not from
  // files on the disk.
  const std::string home = "/nonexistent/u";
  auto at = [&](const std::string& relative) { return home + "/" + relative; };
  const ProgramUse menu{ProgramUse::Kind::menuEntry, "Tool"};
  // `staying` holds the copies that may not be moved, and `changed` those that no longer count as
  // copies. `keep` is the copy expected to remain, and `extra` the others that may go, in the
  // order of the settled group.
  struct Case {
    const char* what;
    std::vector<DuplicateFile> files;
    std::set<std::string> staying;
    std::map<std::string, ProgramUse> programs;
    std::string keep;
    std::vector<std::string> extra;
    std::set<std::string> changed = {};
    std::map<std::string, std::string> installers = {};  // what the Sweep takes as installers already used
  };
  // The first file of each case is the comparison's suggestion. In the first case it stays
  // although it is the younger one, since age is weighed again only when a new keep is needed.
  // When `x/a` has changed, `y/a` and `z/a` tie on age and length and the path decides for `y/a`.
  // In the last case the staying copy is also the changed one, so the older `Projects/a` takes its
  // place and only `Other/a` may go.
  const Case cases[] = {
      {"all may move: the comparison's suggested keep stays",
       {file(at("x/a"), y2024), file(at("y/a"), y2020)},
       {},
       {},
       at("x/a"),
       {at("y/a")}},
      {"one stays anyway: it is kept, the older one may go",
       {file(at("Downloads/a"), y2024), file(at("Projects/a"), y2020)},
       {at("Downloads/a")},
       {},
       at("Downloads/a"),
       {at("Projects/a")}},
      {"a menu entry starts one: kept, and the other stays anyway",
       {file(at("Downloads/Tool.AppImage"), y2020), file(at("Applications/Tool.AppImage"), y2024)},
       {at("Downloads/Tool.AppImage")},
       {{at("Applications/Tool.AppImage"), menu}},
       at("Applications/Tool.AppImage"),
       {}},
      {"a menu entry starts one: kept, though it is the younger",
       {file(at("Apps/Tool.AppImage"), y2024), file(at("Old/Tool.AppImage"), y2020)},
       {},
       {{at("Apps/Tool.AppImage"), menu}},
       at("Apps/Tool.AppImage"),
       {at("Old/Tool.AppImage")}},
      {"none may move: nothing may go",
       {file(at("Documents/r.pdf"), y2020), file(at("Downloads/r.pdf"), y2024)},
       {at("Documents/r.pdf"), at("Downloads/r.pdf")},
       {},
       at("Documents/r.pdf"),
       {}},
      {"the suggested keep changed since the comparison: it is no copy, another stays",
       {file(at("x/a"), y2024), file(at("y/a"), y2020), file(at("z/a"), y2020)},
       {},
       {},
       at("y/a"),
       {at("z/a")},
       {at("x/a")}},
      {"a used installer beside the app a menu entry starts: the app is kept, the Sweep takes the installer",
       {file(at("Downloads/Tool.AppImage"), y2020), file(at("Applications/Tool.AppImage"), y2024)},
       {at("Downloads/Tool.AppImage")},
       {{at("Applications/Tool.AppImage"), menu}},
       at("Applications/Tool.AppImage"),
       {},
       {},
       {{at("Downloads/Tool.AppImage"), "Tool"}}},
      {"a used installer stays nowhere: the copy that may move is kept, not the installer",
       {file(at("Downloads/tool.deb"), y2020), file(at("Backup/tool.deb"), y2024)},
       {at("Downloads/tool.deb")},
       {},
       at("Backup/tool.deb"),
       {},
       {},
       {{at("Downloads/tool.deb"), "tool"}}},
      {"every copy a used installer: one is kept all the same",
       {file(at("Downloads/tool.deb"), y2020), file(at("Downloads/tool (1).deb"), y2024)},
       {at("Downloads/tool.deb"), at("Downloads/tool (1).deb")},
       {},
       at("Downloads/tool.deb"),
       {},
       {},
       {{at("Downloads/tool.deb"), "tool"}, {at("Downloads/tool (1).deb"), "tool"}}},
      {"the copy that stays anyway is gone: a copy that may move must stay",
       {file(at("Downloads/a"), y2024), file(at("Projects/a"), y2020), file(at("Other/a"), y2024)},
       {at("Downloads/a")},
       {},
       at("Projects/a"),
       {at("Other/a")},
       {at("Downloads/a")}},
  };
  for (const Case& c : cases) {
    DuplicateReport report;
    report.scope = {home, home};
    DuplicateGroup group;
    group.files = c.files;
    group.suggestedKeep = c.files.front().path;
    report.groups = {group};
    const DuplicateReport settled =
        ExactDuplicates::settleKeepers(report, c.staying, c.changed, c.programs, c.installers);
    ASSERT_EQ(settled.groups.size(), 1u) << c.what;
    const DuplicateGroup& made = settled.groups[0];
    EXPECT_EQ(made.suggestedKeep, c.keep) << c.what;
    // The keep is moved to the front of the files as well as named.
    EXPECT_EQ(made.files.front().path, c.keep) << c.what;
    // What may go; the extra bytes count every copy beyond the keep, as the
    // sheet's headline does, whether it may go or not.
    std::vector<std::string> movable;
    uint64_t extraBytes = 0;
    for (const DuplicateFile& copy : made.extraCopies()) {
      extraBytes += copy.freeableBytes();
      if (copy.mayMove) movable.push_back(copy.path);
    }
    EXPECT_EQ(movable, c.extra) << c.what;
    EXPECT_EQ(settled.extraBytes(), extraBytes) << c.what;
    // None of these copies shares storage, so each one beyond the keep is extra, including those
    // that may not move.
    EXPECT_EQ(made.extraCopies().size(), made.files.size() - 1) << c.what;
    for (const DuplicateFile& copy : made.files) {
      // The flag follows `staying` alone. Being the keep does not clear it, so code that moves
      // copies has to go through `extraCopies` and not rely on the flag by itself.
      EXPECT_EQ(copy.mayMove, !c.staying.contains(copy.path)) << c.what;
      const auto installer = c.installers.find(copy.path);
      // The installer's name is carried onto the copy whether or not that copy is the keep, as in
      // the case where every copy is a used installer.
      EXPECT_EQ(copy.usedInstallerOf,
                installer == c.installers.end() ? std::nullopt : std::optional<std::string>(installer->second))
          << c.what;
    }
    // Settling again changes nothing.
    EXPECT_EQ(ExactDuplicates::settleKeepers(settled, c.staying, c.changed, c.programs, c.installers), settled)
        << c.what;
    for (const DuplicateFile& copy : made.files) EXPECT_FALSE(c.changed.contains(copy.path)) << c.what;
  }
}

// A group whose only other copy is gone has nothing extra left: it leaves the
// report, so its last copy can never be offered.
TEST(SettleKeepersTest, AGroupLeftWithOneCopyLeaves) {
  DuplicateReport report;
  report.scope = {"/nonexistent/u", "/nonexistent/u"};
  DuplicateGroup group;
  group.files = {file("/nonexistent/u/a/f", y2020), file("/nonexistent/u/b/f", y2024)};
  group.suggestedKeep = group.files.front().path;
  report.groups = {group};
  // The copy that changed is the suggested keep itself, which leaves `b/f` alone in the group.
  const DuplicateReport settled = ExactDuplicates::settleKeepers(report, {}, {"/nonexistent/u/a/f"}, {});
  EXPECT_TRUE(settled.groups.empty());
  EXPECT_EQ(settled.extraBytes(), 0u);
}

// Groups that free the same amount (here nothing: every copy stays) keep
// one order in two equal homes, whose inode numbers (in the ids) differ.
TEST(OrderGroupsTest, EqualSavingsGoByCopySizeThenPlaceNotByID) {
  const auto group = [](std::string id, uint64_t size, std::string path) {
    DuplicateGroup made;
    made.id = std::move(id);
    made.size = size;
    made.files = {file(path + "/a", y2020), file(path + "/b", y2024)};
    for (DuplicateFile& copy : made.files) copy.mayMove = false;
    made.suggestedKeep = made.files.front().path;
    return made;
  };
  // The ids are chosen to disagree with the expected order. The two 53 MiB groups come before the
  // 3 MiB one, and Music comes before Videos by path, giving 0, 2, 1; sorting by id would give 0,
  // 1, 2.
  std::vector<DuplicateGroup> groups = {group("1", 3 << 20, "/nonexistent/u/Documents"),
                                        group("2", 53 << 20, "/nonexistent/u/Videos"),
                                        group("0", 53 << 20, "/nonexistent/u/Music")};
  ExactDuplicates::orderGroups(groups);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].id, "0");
  EXPECT_EQ(groups[1].id, "2");
  EXPECT_EQ(groups[2].id, "1");
}

}  // namespace
}  // namespace bm
