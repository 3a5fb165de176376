/*
 * Tests the JSON form of the companion's store by encoding, decoding and looking into the text
 * itself. The cases cover the full round trip, how dates and absent values are written, what an
 * older or newer document may look like, and which faults make decoding fail. Decoding is all or
 * nothing: one bad field yields no store, plus a reason for the caller.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "companion/CompanionStore.h"

namespace bm {
namespace {

// Fills the store with values other than the defaults, so a field lost in encoding or decoding
// shows up as a difference. The known app sits under its lower-case identifier while the record
// keeps the original spelling.
CompanionStore sampleStore() {
  CompanionStore store;
  store.knownApps["com.example.foo"] = {"Com.Example.Foo", "Foo", "/home/u/Applications/Foo.AppImage"};
  DepartedApp app;
  app.appId = "Org.Tool.PhotoTool";
  app.name = "PhotoTool";
  app.path = "/home/u/Applications/PhotoTool.AppImage";
  // The half second checks that fractions of a second survive.
  app.departedAt = Date{kSecondsFrom1970To2001 + 1000.5};
  app.wentToTrash = true;
  app.state = DepartedApp::State::found;
  app.bytes = 1288490189;
  app.places = 3;
  app.nextCheck = Date{kSecondsFrom1970To2001 + 2000};
  app.notified = true;
  store.departed.push_back(app);
  // The second record reuses the first and changes the identifier, the state and the optional
  // flag, so both a present and an absent wentToTrash are covered.
  app.appId = "org.other";
  app.wentToTrash.reset();
  app.state = DepartedApp::State::dismissed;
  store.departed.push_back(app);
  store.lowDiskNotified = true;
  store.lastDigest = Date{kSecondsFrom1970To2001 + 3000};
  return store;
}

TEST(CompanionStore, RoundTripsEveryField) {
  CompanionStore store = sampleStore();
  auto decoded = decodeCompanionStore(encodeCompanionStore(store));
  ASSERT_TRUE(decoded);
  // Compares whole stores with their own equality, which also tells letter case in identifiers
  // apart.
  EXPECT_EQ(*decoded, store);
}

TEST(CompanionStore, DatesCountFrom2001AndAbsentValuesAreLeftOut) {
  CompanionStore store = sampleStore();
  auto json = nlohmann::json::parse(encodeCompanionStore(store));
  // The sample date is the 2001 offset plus 1000.5 in seconds since 1970, and the file holds only
  // the 1000.5.
  EXPECT_DOUBLE_EQ(json["departed"][0]["departedAt"].get<double>(), 1000.5);
  EXPECT_DOUBLE_EQ(json["lastDigest"].get<double>(), 3000);
  // An absent value leaves no key behind, not even a null.
  EXPECT_FALSE(json["departed"][1].contains("wentToTrash"));
  EXPECT_EQ(json["departed"][1]["state"], "dismissed");

  store.lastDigest.reset();
  EXPECT_FALSE(nlohmann::json::parse(encodeCompanionStore(store)).contains("lastDigest"));
  // Compact, as written by the app.
  EXPECT_EQ(encodeCompanionStore(CompanionStore{}).find(' '), std::string::npos);
}

TEST(CompanionStore, AFreshStoreDecodes) {
  // There is no lastDigest here, and the result must still equal a store built from the defaults.
  auto decoded = decodeCompanionStore(R"({"version":1,"knownApps":{},"departed":[],"lowDiskNotified":false})");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, CompanionStore{});
}

TEST(CompanionStore, UnknownKeysAreIgnoredAndAnyVersionIsKept) {
  auto decoded =
      decodeCompanionStore(R"({"version":7,"knownApps":{},"departed":[],"lowDiskNotified":true,"extra":[1,2]})");
  ASSERT_TRUE(decoded);
  // The number is carried through as read, neither refused nor reset to the current one.
  EXPECT_EQ(decoded->version, 7);
  EXPECT_TRUE(decoded->lowDiskNotified);
}

// A file written before the identifier's key was renamed still loads; the
// next save writes the new key.
TEST(CompanionStore, AnOlderFileKeepsItsApps) {
  const auto decoded = decodeCompanionStore(
      R"({"version":1,"knownApps":{"a.b":{"bundleIdentifier":"A.B","name":"A","path":"/home/u/Applications/A.AppImage"}},)"
      R"("departed":[{"bundleIdentifier":"C.D","name":"C","path":"/home/u/Applications/C.AppImage","departedAt":1,)"
      R"("state":"found","bytes":4096,"places":1,"nextCheck":2,"notified":false}],"lowDiskNotified":false})");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->knownApps.at("a.b").appId, "A.B");
  ASSERT_EQ(decoded->departed.size(), 1u);
  EXPECT_EQ(decoded->departed[0].appId, "C.D");
  EXPECT_EQ(decoded->departed[0].bytes, 4096u);
  // Saves what was just read: the identifier has moved to the new key and the old key is gone, so
  // the two are not written side by side.
  const auto saved = nlohmann::json::parse(encodeCompanionStore(*decoded));
  EXPECT_EQ(saved["departed"][0]["appId"], "C.D");
  EXPECT_FALSE(saved["departed"][0].contains("bundleIdentifier"));
}

TEST(CompanionStore, AnyFaultGivesUpTheWholeDocument) {
  // A complete, valid record that the fault cases below alter in one place at a time.
  const std::string departed =
      R"({"appId":"a.b.c","name":"C","path":"/home/u/Applications/C.AppImage","departedAt":1,"state":"pending",)"
      R"("bytes":0,"places":0,"nextCheck":1,"notified":false})";
  auto withDeparted = [](const std::string& record) {
    return R"({"version":1,"knownApps":{},"departed":[)" + record + R"(],"lowDiskNotified":false})";
  };
  // The unaltered record has to decode first; otherwise the failures below could come from the
  // record itself and not from the fault put into it.
  ASSERT_TRUE(decodeCompanionStore(withDeparted(departed)));
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = departed;
    // The text to replace must occur in the record: find would otherwise return npos, and replace
    // throws on such a position.
    text.replace(text.find(from), from.size(), to);
    return withDeparted(text);
  };
  // Types are strict and keys are matched by letter case: the number 0 is no flag, "1" is no date,
  // -1 is no byte count and "Version" does not stand in for "version". The 5000 nested arrays must
  // come back as an ordinary failure too.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not JSON", "{"},
      {"not an object", "[]"},
      {"missing version", R"({"knownApps":{},"departed":[],"lowDiskNotified":false})"},
      {"missing knownApps", R"({"version":1,"departed":[],"lowDiskNotified":false})"},
      {"missing lowDiskNotified", R"({"version":1,"knownApps":{},"departed":[]})"},
      {"known app without a path",
       R"({"version":1,"knownApps":{"a":{"appId":"a","name":"A"}},"departed":[],"lowDiskNotified":false})"},
      {"key in other case", R"({"Version":1,"knownApps":{},"departed":[],"lowDiskNotified":false})"},
      {"unknown state", replaced("\"pending\"", "\"gone\"")},
      {"negative bytes", replaced("\"bytes\":0", "\"bytes\":-1")},
      {"date as text", replaced("\"departedAt\":1", "\"departedAt\":\"1\"")},
      {"flag as number", replaced("\"notified\":false", "\"notified\":0")},
      {"deep nesting", std::string(5000, '[') + std::string(5000, ']')},
  };
  for (const auto& [name, text] : cases) {
    std::string why;
    EXPECT_FALSE(decodeCompanionStore(text, &why)) << name;
    // Each refusal has to leave a reason in the string passed in.
    EXPECT_FALSE(why.empty()) << name;
  }
}

TEST(DepartedApp, IdentityIgnoresLetterCaseButEqualityDoesNot) {
  DepartedApp a;
  a.appId = "Com.Example.Foo";
  DepartedApp b = a;
  b.appId = "com.example.foo";
  // id() folds the letter case, so both spellings mean the same app; operator== compares the
  // spelling as stored.
  EXPECT_EQ(a.id(), b.id());
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace bm
