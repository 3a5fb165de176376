/*
 * Checks that AppState reads its scan and clean flag maps from a PreferenceStore and signals only
 * real changes. Each test works on a fresh store in a temporary tree; where stored flags are
 * needed, it seeds them as raw JSON before building the AppState.
 */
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
  // Declaration order matters: the path comes from tree and store is built from the path, so tree
  // has to be declared first.
  std::string file = tree.path("preferences.json");
  PreferenceStore store{file};

  void setFlags(const std::string& key, const std::string& json) { store.setData(key, json); }
  std::optional<FlagMap> storedFlags(const std::string& key) {
    std::optional<std::string> data = store.dataValue(key);
    return data ? decodeFlagMap(*data) : std::nullopt;
  }
};

TEST_F(AppStateTest, NothingStoredGivesEmptyMapsAndWritesNothing) {
  AppState state(store);
  EXPECT_TRUE(state.scanPrefs().empty());
  EXPECT_TRUE(state.cleanPrefs().empty());
  EXPECT_FALSE(store.contains(AppState::scanPrefsKey));
  EXPECT_FALSE(store.contains(AppState::cleanPrefsKey));
}

TEST_F(AppStateTest, UnreadableCurrentKeyLoadsEmptyAndStaysStored) {
  // Valid JSON, but 1 is a number and not a boolean, so no flag map comes of it. Loading must not
  // overwrite or drop the text.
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
  // Nothing was stored under the clean key, so the map is already empty and this assignment
  // changes nothing.
  state.setCleanPrefs(FlagMap{});
  EXPECT_EQ(cleanSpy.count(), 0);
  EXPECT_EQ(state.property("scanPrefs").value<FlagMap>(), (FlagMap{{"a", false}}));
}

TEST_F(AppStateTest, StoredPrefsSurviveARestart) {
  setFlags(AppState::cleanPrefsKey, R"({"t/p":false})");
  // The first store is still alive here, so its data has to be pushed to the file before a second
  // store reads it.
  store.flush();
  PreferenceStore reopened(file);
  AppState second(reopened);
  EXPECT_EQ(second.cleanPrefs(), (FlagMap{{"t/p", false}}));
}

}  // namespace
}  // namespace bm
