#include <gtest/gtest.h>

#include <QVariant>

#include "model/AppState.h"
#include "platform/PreferenceStore.h"
#include "support/SignalCounter.h"
#include "support/TempTree.h"

namespace bm {
namespace {

class AppStateTest : public testing::Test {
 protected:
  test::TempTree tree;
  std::string file = tree.path("preferences.json");
  PreferenceStore store{file};

  void setFlags(const std::string& key, const std::string& json) { store.setData(key, json); }
  std::optional<FlagMap> storedFlags(const std::string& key) {
    std::optional<std::string> data = store.dataValue(key);
    return data ? decodeFlagMap(*data) : std::nullopt;
  }
};

constexpr const char* legacyKeys[] = {"com.brindlemoor.cleanSelections", "com.brindlemoor.deepSelections",
                                      "com.brindlemoor.clean.scanPrefs", "com.brindlemoor.clean.cleanPrefs",
                                      "com.brindlemoor.deep.scanPrefs",  "com.brindlemoor.deep.cleanPrefs"};

TEST_F(AppStateTest, NothingStoredGivesEmptyMapsAndWritesNothing) {
  store.setBool("com.brindlemoor.cleanSelections", true);
  store.setBool("com.brindlemoor.deepSelections", true);
  AppState state(store);
  EXPECT_TRUE(state.scanPrefs().empty());
  EXPECT_TRUE(state.cleanPrefs().empty());
  EXPECT_FALSE(store.contains(AppState::scanPrefsKey));
  EXPECT_FALSE(store.contains(AppState::cleanPrefsKey));
  for (const char* key : legacyKeys) EXPECT_FALSE(store.contains(key)) << key;
}

TEST_F(AppStateTest, DeepModeWinsOverCleanModeAndOldKeysGo) {
  setFlags("com.brindlemoor.clean.scanPrefs", R"({"a":true,"b":true})");
  setFlags("com.brindlemoor.deep.scanPrefs", R"({"b":false})");
  setFlags("com.brindlemoor.deep.cleanPrefs", R"({"x/p":false})");
  AppState state(store);
  EXPECT_EQ(state.scanPrefs(), (FlagMap{{"a", true}, {"b", false}}));
  EXPECT_EQ(state.cleanPrefs(), (FlagMap{{"x/p", false}}));
  EXPECT_EQ(storedFlags(AppState::scanPrefsKey), (FlagMap{{"a", true}, {"b", false}}));
  for (const char* key : legacyKeys) EXPECT_FALSE(store.contains(key)) << key;
}

TEST_F(AppStateTest, MigrationKeepsCurrentValuesAndAddsOnlyMissingKeys) {
  setFlags(AppState::scanPrefsKey, R"({"a":false,"c":true})");
  setFlags("com.brindlemoor.clean.scanPrefs", R"({"a":true,"b":false})");
  AppState state(store);
  EXPECT_EQ(state.scanPrefs(), (FlagMap{{"a", false}, {"b", false}, {"c", true}}));
  EXPECT_EQ(storedFlags(AppState::scanPrefsKey), state.scanPrefs());
}

TEST_F(AppStateTest, ChoicesStoredUnderARenamedTargetStayWithIt) {
  setFlags(AppState::scanPrefsKey, R"({"apple_services":false,"webkit_caches":false,"system_shader_caches":true})");
  setFlags(AppState::cleanPrefsKey, R"({"apple_services/discover":false,"browser_caches/chrome_cache":false})");
  AppState state(store);
  EXPECT_EQ(state.scanPrefs(), (FlagMap{{"system_service_caches", false}, {"system_shader_caches", true}}));
  EXPECT_EQ(state.cleanPrefs(),
            (FlagMap{{"browser_caches/chrome_cache", false}, {"system_service_caches/discover", false}}));
}

TEST_F(AppStateTest, EmptyOrUnreadableOldKeysAreRemovedWithoutWriting) {
  setFlags("com.brindlemoor.clean.scanPrefs", "{}");
  setFlags("com.brindlemoor.deep.scanPrefs", "not json");
  store.setString("com.brindlemoor.clean.cleanPrefs", "wrong type");
  AppState state(store);
  EXPECT_FALSE(store.contains(AppState::scanPrefsKey));
  EXPECT_FALSE(store.contains(AppState::cleanPrefsKey));
  for (const char* key : legacyKeys) EXPECT_FALSE(store.contains(key)) << key;
}

TEST_F(AppStateTest, UnreadableCurrentKeyLoadsEmptyAndStaysStored) {
  setFlags(AppState::cleanPrefsKey, R"({"a":1})");
  AppState state(store);
  EXPECT_TRUE(state.cleanPrefs().empty());
  EXPECT_EQ(store.dataValue(AppState::cleanPrefsKey), std::optional<std::string>(R"({"a":1})"));
}

TEST_F(AppStateTest, AssigningNotifiesOnlyOnChange) {
  setFlags(AppState::scanPrefsKey, R"({"a":true})");
  AppState state(store);
  test::SignalCounter scanSpy(&state, &AppState::scanPrefsChanged);
  test::SignalCounter cleanSpy(&state, &AppState::cleanPrefsChanged);
  state.setScanPrefs(FlagMap{{"a", true}});
  EXPECT_EQ(scanSpy.count(), 0);
  state.setScanPrefs(FlagMap{{"a", false}});
  EXPECT_EQ(scanSpy.count(), 1);
  state.setCleanPrefs(FlagMap{});
  EXPECT_EQ(cleanSpy.count(), 0);
  EXPECT_EQ(state.property("scanPrefs").value<FlagMap>(), (FlagMap{{"a", false}}));
}

TEST_F(AppStateTest, MigratedPrefsSurviveARestart) {
  setFlags("com.brindlemoor.deep.cleanPrefs", R"({"t/p":false})");
  { AppState first(store); }
  store.flush();
  PreferenceStore reopened(file);
  AppState second(reopened);
  EXPECT_EQ(second.cleanPrefs(), (FlagMap{{"t/p", false}}));
  EXPECT_FALSE(reopened.contains("com.brindlemoor.deep.cleanPrefs"));
}

}  // namespace
}  // namespace bm
