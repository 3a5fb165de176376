/*
 * Two tables pin how a display name is made from loose text and from a dotted identifier, and a
 * third test fills a temporary Trash to see which items count as a removed app. That test looks
 * its results up by the identifier computed from a file name, so two versions of one tool must
 * meet under one key.
 */
#include <gtest/gtest.h>

#include "apps/LinuxApps.h"
#include "apps/RemovedAppEvidence.h"
#include "platform/FreedesktopTrash.h"
#include "support/AppHome.h"

namespace bm {
namespace {

TEST(RemovedAppEvidenceTest, ReadableNames) {
  // Separators and changes of case split words. In a run of capitals the last one starts the next
  // word, so "HTMLParser" splits before the P.
  const std::pair<const char*, const char*> cases[] = {
      {"my-app_name", "My App Name"},
      {"HTMLParser", "HTML Parser"},
      {"iTerm2", "I Term2"},
      {"macOS", "Mac OS"},
      {"vendorhelper", "Vendorhelper"},
      {"", ""},
      {"-_-", ""},
      {"élan", "Élan"},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(RemovedAppEvidence::readableName(text), name) << text;
}

TEST(RemovedAppEvidenceTest, AppNamesFromIdentifiers) {
  // The last part usually gives the name, but a generic one does not stand alone:
  // "com.example.tool.helper" takes "Example" from the second part. Text without a dot comes back
  // unchanged, not even capitalised.
  const std::pair<const char*, const char*> cases[] = {
      {"com.example.Tool", "Tool"},
      {"com.example.suite.tool", "Tool"},
      {"com.example.tool.helper", "Example Helper"},
      {"com.example.exampleagent", "Exampleagent"},
      {"com.example.app", "Example"},
      {"com.example.mac.A1B2C3D4E5", "Example"},
      {"com.example", "Example"},
      {"localtool", "localtool"},
  };
  for (const auto& [identifier, name] : cases) EXPECT_EQ(RemovedAppEvidence::appName(identifier), name) << identifier;
}

// Only AppImages in the Trash tell which removed app data belonged to; a
// bundle folder left by another system is no app here.
TEST(RemovedAppEvidenceTest, TrashedAppImages) {
  test::AppHome fixture;
  FreedesktopTrash trash(fixture.trash(), [] { return std::vector<MountEntry>{}; });
  fixture.trashFile("Tool-1.0-x86_64.AppImage", 4096, 1.6e9);
  fixture.trashFile("Tool-2.0-x86_64.AppImage", 8192, 1.7e9);
  fixture.trashFile("Viewer.appimage", 4096, 1.5e9);
  fixture.tree().file("home/.local/share/Trash/files/Notemaker.app/Contents/Info.plist", "<plist/>");
  fixture.tree().dir("home/.local/share/Trash/files/Folder.AppImage");

  auto trashed = RemovedAppEvidence::trashedBundles(trash);
  const std::string tool = *appImageIdentifier("Tool-2.0-x86_64.AppImage");
  const std::string viewer = *appImageIdentifier("Viewer.appimage");
  // Five items lie in the Trash: the two Tool files share one key and the two folders do not
  // count. The size is asserted first because operator[] below would add an empty entry for an
  // absent key.
  ASSERT_EQ(trashed.size(), 2u);
  EXPECT_EQ(trashed[tool].path, fixture.trash() + "/files/Tool-2.0-x86_64.AppImage");  // the later one
  EXPECT_EQ(trashed[tool].name, appImageName("Tool-2.0-x86_64.AppImage"));
  ASSERT_TRUE(trashed[viewer].trashedAt);
  EXPECT_NEAR(trashed[viewer].trashedAt->secondsSince1970, 1.5e9, 1);
  EXPECT_EQ(RemovedAppEvidence::trashFolders(trash), std::vector<std::string>{fixture.trash() + "/files"});
}

}  // namespace
}  // namespace bm
