#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "platform/PreferenceStore.h"
#include "support/ProcessHelpers.h"
#include "support/TempTree.h"

namespace bm {
namespace {

TEST(PreferenceStoreTest, KeepsTypedValuesAcrossReopening) {
  test::TempTree tree;
  std::string path = tree.path("preferences.json");
  const std::string bytes("\0\xff bookmark\n", 12);
  {
    PreferenceStore store(path);
    store.setBool("companion.tray", true);
    store.setString("bm.ai.review.mode", "automatic");
    store.setInt("bm.onboarding.v2.step", 3);
    store.setDouble("bm.systemData.lastOutsideHome", 1.5);
    store.setData("com.brindlemoor.homeBookmark", bytes);
    store.setJson("bm.sweep.last", R"({"tiles":[],"duration":2.5})");
    store.flush();
    EXPECT_EQ(store.lastSaveError(), std::nullopt);
  }
  PreferenceStore store(path);
  EXPECT_EQ(store.boolValue("companion.tray"), true);
  EXPECT_EQ(store.stringValue("bm.ai.review.mode"), "automatic");
  EXPECT_EQ(store.intValue("bm.onboarding.v2.step"), 3);
  EXPECT_EQ(store.doubleValue("bm.onboarding.v2.step"), 3.0);  // ints read as doubles
  EXPECT_EQ(store.doubleValue("bm.systemData.lastOutsideHome"), 1.5);
  EXPECT_EQ(store.dataValue("com.brindlemoor.homeBookmark"), bytes);
  EXPECT_EQ(nlohmann::json::parse(*store.jsonValue("bm.sweep.last")),
            nlohmann::json::parse(R"({"tiles":[],"duration":2.5})"));
  EXPECT_EQ(store.typeOf("com.brindlemoor.homeBookmark"), PreferenceStore::Type::data);
  EXPECT_EQ(store.typeOf("bm.sweep.last"), PreferenceStore::Type::json);
  // A read of another type answers nothing.
  EXPECT_EQ(store.boolValue("bm.ai.review.mode"), std::nullopt);
  EXPECT_EQ(store.intValue("bm.systemData.lastOutsideHome"), std::nullopt);
  EXPECT_EQ(store.stringValue("com.brindlemoor.homeBookmark"), std::nullopt);
  EXPECT_EQ(store.dataValue("bm.sweep.last"), std::nullopt);

  auto file = nlohmann::json::parse(test::readFile(path));
  EXPECT_EQ(file["companion.tray"], true);
  EXPECT_TRUE(file["com.brindlemoor.homeBookmark"].contains("$data"));
}

TEST(PreferenceStoreTest, JsonThatLooksLikeDataStaysJson) {
  test::TempTree tree;
  PreferenceStore store(tree.path("preferences.json"));
  store.setJson("k", R"({"$data":"AAAA"})");
  EXPECT_EQ(store.dataValue("k"), std::nullopt);
  EXPECT_EQ(store.jsonValue("k"), R"({"$data":"AAAA"})");
  EXPECT_THROW(store.setJson("k", "{not json"), std::invalid_argument);
  EXPECT_THROW(store.setString("k", "\xff"), std::invalid_argument);
  EXPECT_THROW(store.setDouble("k", 0.0 / 0.0), std::invalid_argument);
  EXPECT_EQ(store.jsonValue("k"), R"({"$data":"AAAA"})");  // failed sets change nothing
}

TEST(PreferenceStoreTest, DefaultsAnswerAbsentKeysAndAreNeverWritten) {
  test::TempTree tree;
  std::string path = tree.path("preferences.json");
  PreferenceStore store(path);
  store.registerBool("companion.showFreeText", false);
  store.registerBool("companion.showFreeText", true);  // later replaces earlier
  store.registerString("s", "x");
  store.registerInt("i", 7);
  store.registerDouble("d", 0.25);
  EXPECT_EQ(store.boolValue("companion.showFreeText"), true);
  EXPECT_EQ(store.stringValue("s"), "x");
  EXPECT_EQ(store.intValue("i"), 7);
  EXPECT_EQ(store.doubleValue("d"), 0.25);
  EXPECT_FALSE(store.contains("companion.showFreeText"));
  store.setBool("companion.showFreeText", false);
  EXPECT_EQ(store.boolValue("companion.showFreeText"), false);
  store.remove("companion.showFreeText");
  EXPECT_EQ(store.boolValue("companion.showFreeText"), true);
  store.flush();
  EXPECT_EQ(nlohmann::json::parse(test::readFile(path)), nlohmann::json::object());
}

TEST(PreferenceStoreTest, TellsObserversOnlyOfRealChanges) {
  test::TempTree tree;
  PreferenceStore store(tree.path("preferences.json"));
  std::vector<std::string> heard;
  uint64_t token = store.addObserver([&](const std::string& key) { heard.push_back(key); });
  store.setBool("a", true);
  store.setBool("a", true);  // same value
  store.setInt("b", 1);
  store.setDouble("b", 1.0);  // same number, another type: a change
  store.remove("missing");
  store.setData("c", "x");
  store.setData("c", "x");
  store.remove("a");
  store.removeObserver(token);
  store.setBool("a", false);
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "b", "c", "a"}));
}

TEST(PreferenceStoreTest, StartsEmptyAfterMovingAnUnreadableFileAside) {
  test::TempTree tree;
  tree.file("config/preferences.json", "[1, 2");
  PreferenceStore store(tree.path("config/preferences.json"));
  EXPECT_FALSE(store.contains("anything"));
  store.setString("bm.sounds", "on");
  store.flush();
  EXPECT_EQ(nlohmann::json::parse(test::readFile(tree.path("config/preferences.json"))),
            nlohmann::json({{"bm.sounds", "on"}}));
  int asides = 0;
  DIR* dir = opendir(tree.path("config").c_str());
  while (dirent* e = readdir(dir))
    if (std::string(e->d_name).rfind("preferences.json.unreadable-", 0) == 0) {
      ++asides;
      EXPECT_EQ(test::readFile(tree.path("config/") + e->d_name), "[1, 2");
    }
  closedir(dir);
  EXPECT_EQ(asides, 1);
}

TEST(PreferenceStoreTest, SurfacesAFailedSave) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  test::TempTree tree;
  chmod(tree.root().c_str(), 0755);
  std::string path = tree.dir("config", 0755) + "/preferences.json";
  std::string why;
  EXPECT_TRUE(test::runUnprivileged(
      [&] {
        PreferenceStore store(path);
        store.setBool("companion.tray", true);
        store.flush();
        // The value is kept in memory; the failure is there to show.
        return store.boolValue("companion.tray") == true &&
               store.lastSaveError() == "Saving " + path + ": Permission denied";
      },
      &why))
      << why;
}

TEST(PreferenceStoreTest, TakesChangesFromSeveralThreads) {
  test::TempTree tree;
  std::string path = tree.path("preferences.json");
  {
    PreferenceStore store(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < 50; ++i) store.setInt("key" + std::to_string(t), i);
      });
    for (auto& thread : threads) thread.join();
  }
  PreferenceStore reopened(path);
  for (int t = 0; t < 4; ++t) EXPECT_EQ(reopened.intValue("key" + std::to_string(t)), 49);
}

}  // namespace
}  // namespace bm
