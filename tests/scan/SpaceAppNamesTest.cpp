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
        if (id == "com.Example.Editor") return "/Applications/Editor.app";
        if (id == "com.example.loud") return "/Applications/LOUD.APP";
        if (id == "com.example.blank") return "/Applications/Blank.app";
        return std::nullopt;
      },
      [](const std::string& path) {
        if (path == "/Applications/Blank.app") return std::string(".app");
        return path.substr(path.rfind('/') + 1);
      });
  EXPECT_EQ(names.displayName("com.Example.Editor"), "Editor");
  EXPECT_EQ(names.displayName("COM.EXAMPLE.EDITOR"), "Editor");
  EXPECT_EQ(names.displayName("com.example.loud"), "LOUD.APP");  // only ".app" exactly is dropped
  EXPECT_EQ(names.displayName("com.example.blank"), std::nullopt);
  EXPECT_EQ(names.displayName("com.example.none"), std::nullopt);
  EXPECT_EQ(names.displayName("com.example.none"), std::nullopt);
  EXPECT_EQ(asked, (std::vector<std::string>{"com.Example.Editor", "com.example.loud", "com.example.blank",
                                             "com.example.none"}));
}

TEST(SpaceAppNames, ReadsTheApplicationFolders) {
  test::TempTree tree;
  tree.file("Applications/Notes.app/Contents/Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>CFBundleIdentifier</key><string>org.example.notes</string>"
            "<key>CFBundleName</key><string>Notes Plus</string></dict></plist>\n");
  ApplicationDirectory directory({tree.path("Applications")});
  SpaceAppNames names([directory](const std::string& id) { return directory.bundlePath(id); },
                      [](const std::string& path) { return ApplicationDirectory::displayName(path); });
  EXPECT_EQ(names.displayName("org.example.notes"), "Notes Plus");
  EXPECT_EQ(names.displayName("org.example.other"), std::nullopt);
}

}  // namespace
}  // namespace bm
