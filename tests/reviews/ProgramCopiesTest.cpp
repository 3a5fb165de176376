/*
 * Checks which copies of a file are in use as programs, and under what name. It lays out a small
 * home with executables, links and menu entries, then hands all the copies to one `programCopies`
 * call and compares the whole result.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "reviews/ProgramCopies.h"
#include "support/TempTree.h"

namespace bm {
namespace {

TEST(ProgramCopiesTest, MenuEntriesAndCommandsNameTheCopiesTheyStart) {
  test::TempTree tree;
  const std::string tool = tree.file("home/Applications/Tool-1.2.AppImage", "app", 0755);
  const std::string linked = tree.file("home/Apps/nvim.appimage", "vim", 0755);
  const std::string script = tree.file("home/.local/bin/sync", "#!/bin/sh\n", 0755);
  const std::string data = tree.file("home/.local/bin/notes.txt", "text", 0644);
  // Has the same file name as `tool`, so a match by name alone would wrongly claim it. Neither the
  // `Exec` without a folder nor the entry in a `.txt` file may bring it in.
  const std::string loose = tree.file("home/Downloads/Tool-1.2.AppImage", "app", 0755);
  const std::string viaLink = tree.file("home/Games/game.AppImage", "game", 0755);
  // Links are resolved to the copy behind them, but the command keeps the link's name, `nvim`.
  tree.symlink(linked, "home/.local/bin/nvim");
  tree.symlink(viaLink, "home/Applications/game-current");
  tree.file("entries/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=\"" + tool + "\" %U\n");
  // The program has to be found behind `env` and its assignment.
  tree.file("entries/game.desktop", "[Desktop Entry]\nType=Application\nName=Game\nExec=env A=1 " +
                                        tree.path("home/Applications/game-current") + "\n");
  tree.file("entries/relative.desktop", "[Desktop Entry]\nType=Application\nName=Rel\nExec=Tool-1.2.AppImage\n");
  tree.file("entries/notes.txt", "Exec=" + loose + "\n");

  ProgramPlaces places;
  // A folder that does not exist is passed over.
  places.entryFolders = {tree.path("entries"), tree.path("missing")};
  places.commandFolders = {tree.path("home/.local/bin")};
  const std::map<std::string, ProgramUse> found = programCopies({tool, linked, script, data, loose, viaLink}, places);
  const std::map<std::string, ProgramUse> expected = {
      {tool, {ProgramUse::Kind::menuEntry, "Tool"}},
      {viaLink, {ProgramUse::Kind::menuEntry, "Game"}},
      {linked, {ProgramUse::Kind::command, "nvim"}},
      {script, {ProgramUse::Kind::command, "sync"}},
  };
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace bm
