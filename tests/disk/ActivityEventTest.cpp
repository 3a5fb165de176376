/*
 * Exercises the events behind the activity feed: apps that left files behind, folders that grew,
 * and swept caches that came back. The builders take records or snapshots and a moment and return
 * events; makeActivityItems merges these with the journal entries into one ordered list. Times are
 * seconds before the fixed kNow, so no result depends on the clock. Many rows sit exactly on a
 * limit or one second or byte past it, so a changed limit needs changed numbers here.
 */
#include <gtest/gtest.h>

#include "GrowthTestSupport.h"
#include "disk/ActivityEvent.h"
#include "disk/ActivityFeed.h"
#include "platform/DateText.h"
#include "support/Locale.h"

namespace bm {
namespace {

using test::kDay;
using test::kGiB;
using test::kNow;
using Source = FolderSnapshot::Source;

constexpr uint64_t kMiB = 1024 * 1024;
const Date now{kNow};  // 2025-06-15 15:06:40 UTC, a Sunday

// An app gone with its leftovers found.
DepartedApp departedWithLeftovers(std::string id, std::string name, Date at, uint64_t bytes, int64_t places) {
  DepartedApp app;
  app.appId = std::move(id);
  app.name = std::move(name);
  app.departedAt = at;
  app.state = DepartedApp::State::found;
  app.bytes = bytes;
  app.places = places;
  return app;
}

class ActivityEvents : public testing::Test {
 protected:
  void SetUp() override { test::setLocale("en_US", "UTC"); }
};

// A snapshot `ago` seconds before now of folders keyed as given.
FolderSnapshot snapshot(double ago, Source source, std::vector<std::pair<std::string, uint64_t>> folders) {
  // A negative `ago` puts the snapshot after now, which the future-snapshot cases use. A key may
  // be given twice, since the folders are a list and nothing is merged here.
  FolderSnapshot made{Date{kNow - ago}, source, {}};
  for (const auto& [key, bytes] : folders) made.folders.emplace_back("Label of " + key, key, "/p/" + key, bytes);
  return made;
}

TEST_F(ActivityEvents, DepartedAppsWithLeftoversOfTheLastThirtyDays) {
  DepartedApp app = departedWithLeftovers("com.example.tool", "Tool", Date{kNow - kDay}, 3 * kGiB / 2, 2);
  struct Case {
    std::string name;
    DepartedApp record;
    bool shown;
  };
  // Copies the valid baseline and changes one field, so a hidden row is hidden by that field
  // alone.
  auto with = [&](auto change) {
    DepartedApp changed = app;
    change(changed);
    return changed;
  };
  // Only the found state with some bytes is shown; zero places does not hide it. The age limit of
  // 2,592,000 seconds, 30 days, is inclusive, and a departure after now still counts as recent.
  const std::vector<Case> cases = {
      {"found", app, true},
      {"to the Trash", with([](DepartedApp& a) { a.wentToTrash = true; }), true},
      {"not to the Trash", with([](DepartedApp& a) { a.wentToTrash = false; }), true},
      {"one place", with([](DepartedApp& a) { a.places = 1; }), true},
      {"no places", with([](DepartedApp& a) { a.places = 0; }), true},
      {"pending", with([](DepartedApp& a) { a.state = DepartedApp::State::pending; }), false},
      {"nothing left", with([](DepartedApp& a) { a.state = DepartedApp::State::nothingLeft; }), false},
      {"dismissed", with([](DepartedApp& a) { a.state = DepartedApp::State::dismissed; }), false},
      {"no bytes", with([](DepartedApp& a) { a.bytes = 0; }), false},
      {"exactly 30 days", with([](DepartedApp& a) { a.departedAt = Date{kNow - 2'592'000}; }), true},
      {"a second older", with([](DepartedApp& a) { a.departedAt = Date{kNow - 2'592'001}; }), false},
      {"in the future", with([](DepartedApp& a) { a.departedAt = Date{kNow + kDay}; }), true},
  };
  for (const Case& c : cases) {
    const std::vector<ActivityEvent> events = ActivityEvent::departedEvents({c.record}, now);
    ASSERT_EQ(events.size(), c.shown ? 1u : 0u) << c.name;
    if (!c.shown) continue;
    EXPECT_EQ(events[0].name, "Tool") << c.name;
    EXPECT_EQ(events[0].bytes, 3 * kGiB / 2) << c.name;
    EXPECT_EQ(events[0].places, c.record.places) << c.name;
    // An unset wentToTrash and a recorded false both come out as false in the event.
    EXPECT_EQ(events[0].wentToTrash, c.record.wentToTrash.value_or(false)) << c.name;
    EXPECT_EQ(events[0].id, "departed:com.example.tool");
    EXPECT_EQ(events[0].appId, "com.example.tool");
    EXPECT_EQ(events[0].date, c.record.departedAt);
    EXPECT_TRUE(events[0].targets.empty());
  }
  EXPECT_FALSE(ActivityEvent::departedEvents({app}, now)[0].matchedByName);
  // An AppImage's folders carry its names, not its made-up identifier.
  DepartedApp image = departedWithLeftovers("appimage.viewerpro", "Viewer Pro", app.departedAt, kGiB, 2);
  EXPECT_TRUE(ActivityEvent::departedEvents({image}, now)[0].matchedByName);
}

TEST_F(ActivityEvents, GrowthNeedsAGibibyteAndSixHours) {
  struct Case {
    std::string name;
    double apart;
    uint64_t before, after;
    bool reported;
  };
  // Both limits are inclusive: 21,600 seconds is six hours, and 6 GiB - 5 GiB is just the one GiB
  // needed. The shrinking row guards the unsigned subtraction, since 2 GiB - 9 GiB would wrap to a
  // huge growth. The UINT64_MAX row has equal sizes that do not fit a signed 64-bit integer, and
  // must count as no growth.
  for (const Case& c : std::vector<Case>{{"exactly", 21'600, 5 * kGiB, 6 * kGiB, true},
                                         {"a byte less", 21'600, 5 * kGiB + 1, 6 * kGiB, false},
                                         {"a second closer", 21'599, 5 * kGiB, 6 * kGiB, false},
                                         {"shrank", kDay, 9 * kGiB, 2 * kGiB, false},
                                         {"from beyond 2^63", kDay, UINT64_MAX, UINT64_MAX, false}}) {
    for (Source source : {Source::scan, Source::sweep}) {
      const std::vector<ActivityEvent> events = ActivityEvent::growthEvents(
          {snapshot(c.apart, source, {{"k", c.before}}), snapshot(0, source, {{"k", c.after}})}, now);
      EXPECT_EQ(events.size(), c.reported ? 1u : 0u) << c.name;
    }
  }
  const std::vector<ActivityEvent> events =
      ActivityEvent::growthEvents({snapshot(kDay, Source::scan, {{"/home/u/Videos", 5 * kGiB}}),
                                   snapshot(100.5, Source::scan, {{"/home/u/Videos", 8 * kGiB}})},
                                  now);
  ASSERT_EQ(events.size(), 1u);
  // The identifier holds whole seconds while the date keeps its fraction: kNow is 1750000000, so
  // 1749999899.5 becomes 1749999899 in the identifier.
  EXPECT_EQ(events[0].id, "grew:/home/u/Videos:" + std::to_string(static_cast<int64_t>(kNow - 100.5)));
  EXPECT_EQ(events[0].name, "Label of /home/u/Videos");
  EXPECT_EQ(events[0].bytes, 3 * kGiB);
  EXPECT_EQ(events[0].date, Date{kNow - 100.5});
  EXPECT_EQ(events[0].kind, ActivityEvent::Kind::grew);
}

TEST_F(ActivityEvents, GrowthPairsOnlyNeighboursOfOneSourceWithinTheWindow) {
  // Hourly snapshots never make a six-hour pair, however much they grow.
  std::vector<FolderSnapshot> hourly;
  // The byte counts start as 0 to 24 and the next loop scales them to GiB. Each step then grows by
  // a full GiB, enough to report, but its two snapshots are only 3,600 seconds apart. The 24 GiB
  // gained across the day would be reported only if snapshots that are not neighbours were paired.
  for (int hour = 24; hour >= 0; --hour)
    hourly.push_back(snapshot(hour * 3600.0, Source::scan, {{"k", 24 - hour + 0ull}}));
  for (FolderSnapshot& s : hourly) s.folders[0].bytes *= kGiB;
  EXPECT_TRUE(ActivityEvent::growthEvents(hourly, now).empty());

  // A scan and a sweep snapshot never pair.
  EXPECT_TRUE(ActivityEvent::growthEvents(
                  {snapshot(kDay, Source::scan, {{"k", 0}}), snapshot(0, Source::sweep, {{"k", 5 * kGiB}})}, now)
                  .empty());
  // A snapshot after now is left out before pairing: it neither pairs nor splits.
  EXPECT_EQ(
      ActivityEvent::growthEvents({snapshot(kDay, Source::scan, {{"k", 0}}), snapshot(-60, Source::scan, {{"k", 0}}),
                                   snapshot(0, Source::scan, {{"k", 2 * kGiB}})},
                                  now)
          .size(),
      1u);
  // The newer snapshot of a pair may be 30 days old, not a second more.
  for (const auto& [age, count] : std::vector<std::pair<double, size_t>>{{2'592'000, 1}, {2'592'001, 0}})
    EXPECT_EQ(ActivityEvent::growthEvents(
                  {snapshot(age + kDay, Source::scan, {{"k", 0}}), snapshot(age, Source::scan, {{"k", 2 * kGiB}})}, now)
                  .size(),
              count)
        << age;
  // A folder new in the later snapshot is never reported; a key twice in the
  // older one compares with its larger size.
  EXPECT_TRUE(ActivityEvent::growthEvents(
                  {snapshot(kDay, Source::scan, {{"a", 0}}), snapshot(0, Source::scan, {{"b", 9 * kGiB}})}, now)
                  .empty());
  // Against the larger 4 GiB the growth is one byte short of a GiB; against the 0 entry it would
  // be almost 5 GiB and be reported.
  EXPECT_TRUE(ActivityEvent::growthEvents({snapshot(kDay, Source::scan, {{"k", 0}, {"k", 4 * kGiB}}),
                                           snapshot(0, Source::scan, {{"k", 5 * kGiB - 1}})},
                                          now)
                  .empty());
}

TEST_F(ActivityEvents, TheLatestPairOfAKeyWins) {
  // Three pairs share the key k: the first grows by 5 GiB, the second by 2 GiB, the third not at
  // all. The event comes from the second, so a newer pair beats a larger one, and a later pair
  // without growth does not erase it.
  const std::vector<ActivityEvent> events = ActivityEvent::growthEvents(
      {snapshot(3 * kDay, Source::scan, {{"k", 0}}), snapshot(2 * kDay, Source::scan, {{"k", 5 * kGiB}}),
       snapshot(kDay, Source::scan, {{"k", 7 * kGiB}}), snapshot(0.5 * kDay, Source::scan, {{"k", 7 * kGiB}})},
      now);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, "grew:k:" + std::to_string(static_cast<int64_t>(kNow - kDay)));
  EXPECT_EQ(events[0].bytes, 2 * kGiB);
  // Of a sweep and a scan pair ending at the same moment, the sweep's stands.
  const std::vector<ActivityEvent> tie = ActivityEvent::growthEvents(
      {snapshot(kDay, Source::sweep, {{"k", 0}}), snapshot(0, Source::sweep, {{"k", 2 * kGiB}}),
       snapshot(kDay, Source::scan, {{"k", 0}}), snapshot(0, Source::scan, {{"k", 9 * kGiB}})},
      now);
  ASSERT_EQ(tie.size(), 1u);
  // The scan pair grew by 9 GiB, so the source settles the tie and the size does not.
  EXPECT_EQ(tie[0].bytes, 2 * kGiB);
}

// A Sweep entry `ago` seconds back that cleaned `cleaned` of each target and
// left `left` of each.
JournalEntry sweepEntry(double ago, std::map<std::string, uint64_t> cleaned, std::map<std::string, uint64_t> left) {
  JournalEntry entry;
  entry.id = *Uuid::parse("0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9");
  entry.date = Date{kNow - ago};
  entry.title = "Sweep";
  // One item per cleaned target, carrying the same bytes, keeps items and targetBytes in
  // agreement. The loop has to come before the move of `cleaned` below.
  for (const auto& [id, bytes] : cleaned) {
    TrashedItem item;
    item.trashPath = "/t/" + id;
    item.bytes = bytes;
    item.targetID = id;
    entry.items.push_back(item);
  }
  entry.targetBytes = std::move(cleaned);
  entry.targetRemainingBytes = std::move(left);
  return entry;
}

// Prefixes each target identifier with "target:", the form of key by which a sweep snapshot's
// folder is matched to what a journal entry cleaned.
FolderSnapshot sweepSnapshot(double ago, std::map<std::string, uint64_t> sizes) {
  std::vector<std::pair<std::string, uint64_t>> folders;
  for (const auto& [id, bytes] : sizes) folders.emplace_back("target:" + id, bytes);
  return snapshot(ago, Source::sweep, folders);
}

TEST_F(ActivityEvents, CachesThatCameBack) {
  const JournalEntry entry = sweepEntry(10 * kDay, {{"npm", 2 * kGiB}, {"gradle", kGiB}}, {{"npm", 0}, {"gradle", 0}});
  const std::map<std::string, std::string> titles = {{"npm", "npm cache"}, {"gradle", "Gradle caches"}};
  const std::vector<ActivityEvent> events = ActivityEvent::cameBackEvents(
      {entry}, {sweepSnapshot(8 * kDay, {{"npm", 2 * kGiB}, {"gradle", kGiB}})}, titles, now);
  ASSERT_EQ(events.size(), 1u);
  const ActivityEvent& event = events[0];
  EXPECT_EQ(event.id, "back:0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
  EXPECT_EQ(event.cleanedOn, entry.date);
  EXPECT_EQ(event.bytes, 3 * kGiB);
  EXPECT_EQ(event.cleanedBytes, 3 * kGiB);
  // Swept 10 days ago and measured 8 days ago makes 2 days. The event's date is that of the
  // snapshot; the sweep's own date is kept in cleanedOn.
  EXPECT_EQ(event.days, 2);
  // Names run from the largest regrowth down, npm with 2 GiB before gradle with 1 GiB, and are
  // lower-cased; targets run alphabetically.
  EXPECT_EQ(event.names, (std::vector<std::string>{"npm cache", "gradle caches"}));
  EXPECT_EQ(event.targets, (std::vector<std::string>{"gradle", "npm"}));
  EXPECT_EQ(event.date, Date{kNow - 8 * kDay});
}

// An event needs a sweep at most 5,184,000 seconds (60 days) old, followed at least 86,400 seconds
// later by a sweep snapshot, and a journal entry that has its items and both byte maps. What came
// back is the snapshot's size less what the sweep left, capped at what it cleaned: 5 GiB found
// after cleaning 1 GiB counts as 1 GiB. Days are rounded to the nearest whole, so 1.49 gives 1 and
// 1.5 gives 2.
TEST_F(ActivityEvents, CameBackRules) {
  const std::map<std::string, std::string> none;
  struct Case {
    std::string name;
    JournalEntry entry;
    std::vector<FolderSnapshot> snapshots;
    std::optional<int> days;  // nothing: no event; else 1 GiB of 1 GiB came back
  };
  auto entry = [](double ago = 10 * kDay) { return sweepEntry(ago, {{"a", kGiB}}, {{"a", 0}}); };
  auto without = [&](auto change) {
    JournalEntry changed = entry();
    change(changed);
    return changed;
  };
  // The newest usable snapshot alone decides. Of those 8 and 7 days old the latter gives 3 days,
  // and b, which it lacks, counts neither as returned nor as cleaned. A b of 0 bytes does count as
  // cleaned: 300 of 400 + 1648 = 2048 MiB is about 15%, too small a share. The 200 of 250 MiB are
  // 80%, yet too few bytes, so share and amount both have to suffice.
  const std::vector<Case> cases = {
      {"whole", entry(), {sweepSnapshot(8 * kDay, {{"a", kGiB}})}, 2},
      {"no target bytes",
       without([](JournalEntry& e) { e.targetBytes.reset(); }),
       {sweepSnapshot(8 * kDay, {{"a", kGiB}})},
       std::nullopt},
      {"no remaining bytes",
       without([](JournalEntry& e) { e.targetRemainingBytes.reset(); }),
       {sweepSnapshot(8 * kDay, {{"a", kGiB}})},
       std::nullopt},
      {"no items",
       without([](JournalEntry& e) { e.items.clear(); }),
       {sweepSnapshot(8 * kDay, {{"a", kGiB}})},
       std::nullopt},
      {"60 days old", entry(5'184'000), {sweepSnapshot(kDay, {{"a", kGiB}})}, 59},
      {"a second older", entry(5'184'001), {sweepSnapshot(kDay, {{"a", kGiB}})}, std::nullopt},
      {"snapshot a second short of a day", entry(kDay + 86'399), {sweepSnapshot(kDay, {{"a", kGiB}})}, std::nullopt},
      {"snapshot a day later", entry(2 * kDay), {sweepSnapshot(kDay, {{"a", kGiB}})}, 1},
      {"1.49 days", entry(kDay + 1.49 * kDay), {sweepSnapshot(kDay, {{"a", kGiB}})}, 1},
      {"1.5 days", entry(kDay + 1.5 * kDay), {sweepSnapshot(kDay, {{"a", kGiB}})}, 2},
      {"a scan snapshot", entry(), {snapshot(8 * kDay, Source::scan, {{"target:a", kGiB}})}, std::nullopt},
      {"smaller than what stayed",
       sweepEntry(10 * kDay, {{"a", kGiB}}, {{"a", 2 * kGiB}}),
       {sweepSnapshot(8 * kDay, {{"a", kGiB}})},
       std::nullopt},
      {"grew back more than cleaned", entry(), {sweepSnapshot(8 * kDay, {{"a", 5 * kGiB}})}, 2},
      {"only the newest candidate counts",
       sweepEntry(10 * kDay, {{"a", kGiB}, {"b", kGiB}}, {{"a", 0}, {"b", 0}}),
       {sweepSnapshot(8 * kDay, {{"a", kGiB}, {"b", kGiB}}), sweepSnapshot(7 * kDay, {{"a", kGiB}})},
       3},
      {"a put-back item takes its target out",
       without([](JournalEntry& e) {
         // The copy keeps its targetID, so target a has one item still in the Trash and one put
         // back. A single restored item is enough to leave out the whole target.
         e.items.push_back(e.items[0]);
         e.items.back().trashPath = "/t/other";
         e.items.back().restored = true;
       }),
       {sweepSnapshot(8 * kDay, {{"a", kGiB}})},
       std::nullopt},
      {"300 MiB of 2 GiB",
       sweepEntry(10 * kDay, {{"a", 400 * kMiB}, {"b", 1648 * kMiB}}, {{"a", 0}, {"b", 0}}),
       {sweepSnapshot(8 * kDay, {{"a", 300 * kMiB}, {"b", 0}})},
       std::nullopt},
      {"200 MiB of 250 MiB",
       sweepEntry(10 * kDay, {{"a", 250 * kMiB}}, {{"a", 0}}),
       {sweepSnapshot(8 * kDay, {{"a", 200 * kMiB}})},
       std::nullopt},
      {"a snapshot after now", entry(), {sweepSnapshot(-kDay, {{"a", kGiB}})}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::vector<ActivityEvent> events = ActivityEvent::cameBackEvents({c.entry}, c.snapshots, none, now);
    ASSERT_EQ(events.size(), c.days ? 1u : 0u) << c.name;
    if (c.days) {
      EXPECT_EQ(events[0].days, *c.days) << c.name;
      EXPECT_EQ(events[0].bytes, kGiB) << c.name;
      EXPECT_EQ(events[0].cleanedBytes, kGiB) << c.name;
    }
  }
}

TEST_F(ActivityEvents, CameBackNamesTheTwoLargestAndListsAll) {
  const JournalEntry entry = sweepEntry(10 * kDay, {{"Alpha", kGiB}, {"beta", 3 * kGiB}, {"gamma", 2 * kGiB}},
                                        {{"Alpha", 0}, {"beta", 0}, {"gamma", 0}});
  const std::vector<ActivityEvent> events = ActivityEvent::cameBackEvents(
      {entry}, {sweepSnapshot(8 * kDay, {{"Alpha", kGiB}, {"beta", 3 * kGiB}, {"gamma", 2 * kGiB}})},
      {{"gamma", "Gamma Caches"}}, now);
  ASSERT_EQ(events.size(), 1u);
  // Two names at most are given: beta with 3 GiB and gamma with 2 GiB, while Alpha with 1 GiB
  // shows up in targets alone. Only gamma has a title, so beta falls back to its identifier.
  EXPECT_EQ(events[0].names, (std::vector<std::string>{"beta", "gamma caches"}));
  EXPECT_EQ(events[0].targets, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  // A target without a title is named by its identifier, lower-cased.
  const std::vector<ActivityEvent> untitled =
      ActivityEvent::cameBackEvents({sweepEntry(10 * kDay, {{"Alpha", kGiB}}, {{"Alpha", 0}})},
                                    {sweepSnapshot(8 * kDay, {{"Alpha", kGiB}})}, {}, now);
  ASSERT_EQ(untitled.size(), 1u);
  EXPECT_EQ(untitled[0].names, (std::vector<std::string>{"alpha"}));
}

TEST_F(ActivityEvents, TheFeedIsNewestFirstWithItsTieOrder) {
  // One moment for a reclaim, a grown folder, a departed app and caches that
  // came back; an entry without items; an older entry.
  const double at = 8 * kDay;
  JournalEntry reclaim = sweepEntry(10 * kDay, {{"a", kGiB}}, {{"a", 0}});
  // sweepEntry gives its entries one fixed identifier, so without a new one the reclaim and `tied`
  // could not be told apart in the expected order.
  reclaim.id = Uuid::random();
  JournalEntry tied = sweepEntry(at, {}, {});
  // One item makes the entry appear in the feed, and clearing targetBytes keeps it from producing
  // a came-back event of its own.
  tied.items.push_back(TrashedItem{"/o", "/t/x", 1, "1:2", "g", false, std::nullopt});
  tied.targetBytes.reset();
  JournalEntry empty = tied;
  empty.id = Uuid::random();
  empty.items.clear();
  const std::vector<FolderSnapshot> snapshots = {snapshot(at + kDay, Source::scan, {{"k", 0}}),
                                                 snapshot(at, Source::scan, {{"k", 2 * kGiB}}),
                                                 sweepSnapshot(at, {{"a", kGiB}})};
  const DepartedApp app = departedWithLeftovers("com.x", "X", Date{kNow - at}, kGiB, 1);
  const DepartedApp newer = departedWithLeftovers("com.y", "Y", Date{kNow - 60}, kGiB, 1);

  const std::vector<ActivityItem> items = makeActivityItems({tied, empty, reclaim}, snapshots, {app, newer}, {}, now);
  std::vector<std::string> ids;
  for (const ActivityItem& item : items) ids.push_back(item.id());
  // The app com.y departed a minute ago and leads although it is passed in after com.x. The four
  // items at 8 days follow in tie order: journal entry, growth, departure, came-back. The reclaim
  // shows up twice, as a came-back event dated by its snapshot and as its own entry at 10 days,
  // which puts it last.
  EXPECT_EQ(ids,
            (std::vector<std::string>{"departed:com.y", tied.id.uuidString(),
                                      "grew:k:" + std::to_string(static_cast<int64_t>(kNow - at)), "departed:com.x",
                                      "back:" + reclaim.id.uuidString(), reclaim.id.uuidString()}));
  EXPECT_TRUE(makeActivityItems({}, {}, {}, {}, now).empty());
}

TEST_F(ActivityEvents, CatalogTitlesNameEveryTarget) {
  const std::map<std::string, std::string> titles = catalogTitles();
  // An empty map would pass the loop below without a single check.
  EXPECT_FALSE(titles.empty());
  for (const auto& [id, title] : titles) EXPECT_FALSE(title.empty()) << id;
}

}  // namespace
}  // namespace bm
