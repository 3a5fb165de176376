/*
 * Checks the lookup from an application identifier to a display name, which chains two closures:
 * identifier to entry path, then path to name. The first test uses fake closures and records the
 * identifiers asked for; the second connects the same class to real desktop entries in a temporary
 * folder.
 */
#include <gtest/gtest.h>

#include "platform/ApplicationDirectory.h"
#include "scan/SpaceAppNames.h"
#include "support/TempTree.h"

namespace bm {
namespace {

TEST(SpaceAppNames, LooksEachIdentifierUpOnceWhateverItsCase) {
  std::vector<std::string> asked;
  SpaceAppNames names(
      [&](const std::string& id) -> std::optional<std::string> {
        asked.push_back(id);
        if (id == "com.Example.Editor") return "/usr/share/applications/Editor";
        if (id == "com.example.blank") return "/usr/share/applications/Blank";
        return std::nullopt;
      },
      [](const std::string& path) {
        // An entry whose name is empty counts as having no name, so the caller gets nullopt and
        // not an empty text.
        if (path == "/usr/share/applications/Blank") return std::string();
        return path.substr(path.rfind('/') + 1);
      });
  EXPECT_EQ(names.displayName("com.Example.Editor"), "Editor");
  EXPECT_EQ(names.displayName("COM.EXAMPLE.EDITOR"), "Editor");
  EXPECT_EQ(names.displayName("com.example.blank"), std::nullopt);
  EXPECT_EQ(names.displayName("com.example.none"), std::nullopt);
  EXPECT_EQ(names.displayName("com.example.none"), std::nullopt);
  // Five queries cause three lookups. The upper-case spelling reuses the first answer, and a miss
  // is remembered just as a hit is.
  EXPECT_EQ(asked, (std::vector<std::string>{"com.Example.Editor", "com.example.blank", "com.example.none"}));
}

TEST(SpaceAppNames, ReadsTheDesktopEntries) {
  test::TempTree tree;
  tree.file("applications/org.example.notes.desktop", "[Desktop Entry]\nType=Application\nName=Notes Plus\n");
  ApplicationDirectory directory({tree.path("applications")});
  SpaceAppNames names([directory](const std::string& id) { return directory.entryPath(id); },
                      [](const std::string& path) { return ApplicationDirectory::displayName(path); });
  EXPECT_EQ(names.displayName("org.example.notes"), "Notes Plus");
  EXPECT_EQ(names.displayName("org.example.other"), std::nullopt);
}

}  // namespace
}  // namespace bm
