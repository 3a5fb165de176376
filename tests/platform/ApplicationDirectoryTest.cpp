#include <gtest/gtest.h>

#include "platform/ApplicationDirectory.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// A Linux app is found by its desktop entry: a Flatpak's id names the entry
// its installation exports. A bundle left in /Applications is no app here.
TEST(ApplicationDirectory, FindsLinuxAppsByTheirDesktopEntries) {
  test::TempTree tree;
  const std::string flatpak = tree.dir("flatpak/exports/share/applications");
  const std::string system = tree.dir("usr/share/applications");
  tree.file("flatpak/exports/share/applications/org.mozilla.firefox.desktop",
            "[Desktop Entry]\nType=Application\nName=Firefox\nExec=firefox\n");
  tree.file("usr/share/applications/com.example.Notes.desktop", "[Desktop Entry]\nType=Application\nExec=notes\n");
  // Flatpak's exports are links into the app's deploy folder.
  tree.file("flatpak/app/org.example.Linked/current/active/export/share/applications/org.example.Linked.desktop",
            "[Desktop Entry]\nType=Application\nName=Linked\nExec=linked\n");
  tree.symlink(tree.path("flatpak/app/org.example.Linked/current/active/export/share/applications/"
                         "org.example.Linked.desktop"),
               "flatpak/exports/share/applications/org.example.Linked.desktop");
  tree.symlink(tree.path("flatpak/exports/share/applications/missing.desktop"),
               "flatpak/exports/share/applications/org.example.Dangling.desktop");
  tree.file("usr/share/applications/Notemaker.app/Contents/Info.plist", "<plist/>");
  ApplicationDirectory linux({flatpak, system});
  EXPECT_EQ(linux.entryPath("org.mozilla.firefox"), flatpak + "/org.mozilla.firefox.desktop");
  EXPECT_EQ(ApplicationDirectory::displayName(flatpak + "/org.mozilla.firefox.desktop"), "Firefox");
  // An entry without a name is named after its file.
  EXPECT_EQ(linux.entryPath("com.example.Notes"), system + "/com.example.Notes.desktop");
  EXPECT_EQ(ApplicationDirectory::displayName(system + "/com.example.Notes.desktop"), "com.example.Notes");
  EXPECT_EQ(linux.entryPath("org.example.Linked"), flatpak + "/org.example.Linked.desktop");
  EXPECT_EQ(ApplicationDirectory::displayName(flatpak + "/org.example.Linked.desktop"), "Linked");
  EXPECT_FALSE(linux.entryPath("org.example.Dangling"));
  EXPECT_FALSE(linux.entryPath("../usr/share/applications/com.example.Notes"));
  EXPECT_FALSE(linux.entryPath("Notemaker.app"));
}

}  // namespace
}  // namespace bm
