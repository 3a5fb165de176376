#include <gtest/gtest.h>

#include "platform/UserDirectories.h"
#include "support/TempTree.h"

namespace bm {
namespace {

TEST(UserDirectoriesTest, DownloadFolderComesFromTheDesktopsSettings) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"", "/home/ann/Downloads"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n", "/home/ann/Téléchargements"},
      {"# XDG_DOWNLOAD_DIR=\"$HOME/Old\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/home/ann/Downloads"},
      {"XDG_DOWNLOAD_DIR=\"/data/dl/\"\n", "/data/dl"},
      // A disabled folder (the home itself) or a relative one is not taken.
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/home/ann/Downloads"},
      {"XDG_DOWNLOAD_DIR=\"dl\"\n", "/home/ann/Downloads"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/A\"\nXDG_DOWNLOAD_DIR=\"$HOME/B\"\n", "/home/ann/B"},
  };
  for (const Case& c : cases) EXPECT_EQ(downloadDirectoryOf(c.text, "/home/ann"), c.expected) << c.text;
}

// A folder written as the password database names the home, through the
// link to where it lies, is the same folder below the home's real path: it
// stays a personal folder, and the home itself stays left out.
TEST(UserDirectoriesTest, AFolderNamedThroughTheHomesLinkLiesBelowTheHome) {
  test::TempTree tree;
  const std::string home = tree.dir("data/ann");
  const std::string named = tree.symlink(home, "ann");
  const std::string text = "XDG_DOCUMENTS_DIR=\"" + named + "/Dokumente\"\nXDG_DESKTOP_DIR=\"" + named +
                           "/\"\nXDG_MUSIC_DIR=\"/srv/musik\"\n";
  EXPECT_EQ(parseUserDirectoryEntries(text, home),
            (std::vector<UserDirectoryEntry>{{"DOCUMENTS", home + "/Dokumente"}, {"MUSIC", "/srv/musik"}}));
}

}  // namespace
}  // namespace bm
