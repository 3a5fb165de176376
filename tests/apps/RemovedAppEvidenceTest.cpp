#include <gtest/gtest.h>

#include "apps/RemovedAppEvidence.h"
#include "platform/FreedesktopTrash.h"
#include "support/AppHome.h"

namespace bm {
namespace {

TEST(RemovedAppEvidenceTest, ReadableNames) {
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

TEST(RemovedAppEvidenceTest, TrashedBundlesAndContainerRecords) {
  test::AppHome fixture;
  FreedesktopTrash trash(fixture.trash(), [] { return std::vector<MountEntry>{}; });
  fixture.trashBundle("Old.app", {.identifier = "Org.Sample.Twice", .name = "Old"}, 1.6e9);
  fixture.trashBundle("New.app", {.identifier = "org.sample.twice", .name = "New"}, 1.7e9);
  fixture.trashBundle("Tool 2.app", {.identifier = "org.sample.tool"}, 1.5e9);
  fixture.trashBundle("Nameless.app", {.name = "No identifier"}, 1.5e9);
  fixture.tree().file("home/.local/share/Trash/files/Plain.app", "a file");

  auto bundles = RemovedAppEvidence::trashedBundles(trash);
  ASSERT_EQ(bundles.size(), 2u);
  EXPECT_EQ(bundles["org.sample.twice"].name, "New");
  EXPECT_EQ(bundles["org.sample.twice"].path, fixture.trash() + "/files/New.app");
  EXPECT_EQ(bundles["org.sample.tool"].name, "Tool 2");
  ASSERT_TRUE(bundles["org.sample.tool"].trashedAt);
  EXPECT_NEAR(bundles["org.sample.tool"].trashedAt->secondsSince1970, 1.5e9, 1);
  EXPECT_EQ(RemovedAppEvidence::trashFolders(trash), std::vector<std::string>{fixture.trash() + "/files"});

  fixture.addContainerRecord("org.sample.boxed", "/Applications/Boxed.app");
  fixture.addContainerRecord("org.sample.relative", "Applications/Boxed.app");
  fixture.addContainerRecord("org.sample.extension", "/Applications/Boxed.app/Plugins/Widget.appex");
  const std::string containers = fixture.library("Containers/");
  EXPECT_EQ(RemovedAppEvidence::containerRecordBundlePath(containers + "org.sample.boxed"), "/Applications/Boxed.app");
  EXPECT_EQ(RemovedAppEvidence::containerRecordBundlePath(containers + "org.sample.relative"), std::nullopt);
  EXPECT_EQ(RemovedAppEvidence::containerRecordBundlePath(containers + "org.sample.extension"), std::nullopt);
  EXPECT_EQ(RemovedAppEvidence::containerRecordBundlePath(containers + "org.sample.missing"), std::nullopt);
}

}  // namespace
}  // namespace bm
