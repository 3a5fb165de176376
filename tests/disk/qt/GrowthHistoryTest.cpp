/*
 * Drives a history of free disk space through a hand-moved clock and a made-up volume, then checks
 * what it shows, keeps, signals and writes to growth.json. A test builds a history over a
 * temporary path, moves the clock or the free space, takes a reading or a look, and waits until
 * the history is idle. Work runs inline by default, on a worker pool where ordering matters, or
 * from a queue the test empties itself. Signal counters are attached after the setup readings when
 * only later changes should count, and saves are flushed before the file is read back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "../GrowthTestSupport.h"
#include "disk/GrowthHistoryFile.h"
#include "disk/GrowthHistoryStore.h"
#include "disk/GrowthMath.h"
#include "disk/qt/GrowthHistory.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/DateText.h"
#include "support/HostileFiles.h"
#include "support/Locale.h"
#include "support/SignalCounter.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

using namespace bm::test;
using Source = FolderSnapshot::Source;

// A clock the test moves and a volume that reports what the test says.
struct FakeWorld {
  // Guards the plain fields below inside the callbacks, which run on a worker thread when the
  // environment is threaded.
  std::mutex mutex;
  double now = kNow;
  uint64_t free = 50 * kGiB;
  uint64_t capacity = 500 * kGiB;
  std::optional<std::string> name = "Data";
  bool fails = false;
  // Counted before the failure check, so a read that returns nothing still adds one. Looks are
  // counted apart from reads, which lets a test tell a cheap look from a full reading.
  std::atomic<int> reads{0};
  std::atomic<int> looks{0};
  WorkerPool workers;

  // The callbacks hold this object's address, so it has to outlive any history built from them.
  // Without threading the work finishes before runInBackground returns, and several tests rely on
  // that by inspecting samples straight after the constructor.
  GrowthHistory::Environment environment(bool threaded = false) {
    GrowthHistory::Environment env;
    env.now = [this] {
      std::lock_guard lock(mutex);
      return Date{now};
    };
    env.readVolume = [this](Date date) -> std::optional<GrowthReading> {
      ++reads;
      std::lock_guard lock(mutex);
      if (fails) return std::nullopt;
      // One figure fills both free-space arguments, so a test has a single number to move.
      return GrowthReading{GrowthSample(date, free, free, capacity), name};
    };
    env.lookAtVolume = [this](Date date) -> std::optional<GrowthSample> {
      ++looks;
      std::lock_guard lock(mutex);
      if (fails) return std::nullopt;
      return GrowthSample(date, free, free, capacity);
    };
    if (threaded)
      env.runInBackground = [this](std::function<void()> work) { workers.submit(std::move(work)); };
    else
      env.runInBackground = [](std::function<void()> work) { work(); };
    return env;
  }
  void advance(double seconds) {
    std::lock_guard lock(mutex);
    now += seconds;
  }
};

// Counts one signal of the history.
struct Counter {
  int count = 0;
  // The connection keeps this object's address, so a Counter must stay where it was built for as
  // long as the history can emit.
  template <typename Signal>
  Counter(GrowthHistory& history, Signal signal) {
    QObject::connect(&history, signal, [this] { ++count; });
  }
};

// Waits for the reading to end, not for it to be kept: a failed read ends too, and a reading that
// beats the file load is added to the samples later. A timeout ends only this helper, and the
// calling test carries on.
void readOnce(GrowthHistory& history) {
  history.takeReading();
  ASSERT_TRUE(waitUntil([&] { return !history.isReading(); }));
}

// Call flushSaves() first, or a pending save may not be in the file yet. The exception makes the
// test fail instead of comparing against an empty history.
GrowthHistoryStored storedAt(const std::string& path) {
  auto decoded = decodeGrowthHistory(readFile(path));
  if (!decoded) throw std::runtime_error("growth.json does not decode");
  return *decoded;
}

// The path is built from the tree, so the tree has to be declared first. Histories are locals of
// the test bodies and are therefore gone before the world their callbacks point into.
class GrowthHistoryTest : public testing::Test {
 protected:
  TempTree tree;
  FakeWorld world;
  std::string path = tree.path("data/Brindlemoor/growth.json");
};

TEST_F(GrowthHistoryTest, AReadingIsShownKeptSavedAndHandedOn) {
  GrowthHistory history(path, world.environment());
  std::vector<GrowthSample> handed;
  history.setOnReading([&](const GrowthSample& s) { handed.push_back(s); });
  Counter latest(history, &GrowthHistory::latestChanged), text(history, &GrowthHistory::trayTextChanged),
      name(history, &GrowthHistory::volumeNameChanged), samples(history, &GrowthHistory::samplesChanged);
  // The name shown until a reading brings the volume's own.
  EXPECT_EQ(history.volumeName(), "Linux");

  readOnce(history);
  const GrowthSample expected(Date{kNow}, 50 * kGiB, 50 * kGiB, 500 * kGiB);
  EXPECT_EQ(history.latest(), expected);
  EXPECT_EQ(history.trayText(), QString("50 GB"));
  EXPECT_EQ(history.volumeName(), "Data");
  EXPECT_EQ(history.samples(), std::vector<GrowthSample>{expected});
  EXPECT_EQ(handed, std::vector<GrowthSample>{expected});
  // One reading changes four things and announces each exactly once.
  EXPECT_EQ(std::tie(latest.count, text.count, name.count, samples.count), std::make_tuple(1, 1, 1, 1));
  history.flushSaves();
  EXPECT_EQ(storedAt(path).samples, std::vector<GrowthHistoryStored::Sample>{GrowthHistoryStored::stored(expected)});
  EXPECT_EQ(history.lastSaveError(), std::nullopt);
}

// A reading is kept when at least 870 seconds separate it from the last kept one, while the latest
// reading moves when free space differs by at least 10 MiB. The two rules are independent, and the
// steps below trip them one at a time.
TEST_F(GrowthHistoryTest, ReadingsCloserThan870SecondsAreShownButNotKept) {
  GrowthHistory history(path, world.environment());
  int handed = 0;
  history.setOnReading([&](const GrowthSample&) { ++handed; });
  readOnce(history);
  Counter latest(history, &GrowthHistory::latestChanged), samples(history, &GrowthHistory::samplesChanged);

  world.advance(869);
  world.free -= 10485760;  // 10 MiB: a meaningful change
  readOnce(history);
  EXPECT_EQ(history.samples().size(), 1u);
  EXPECT_EQ(history.latest()->free, world.free);
  // 50 GiB less 10 MiB is about 49.99, and the text rounds down.
  EXPECT_EQ(history.trayText(), QString("49 GB"));
  EXPECT_EQ(handed, 2);

  // Now 870 seconds after the first reading and only 1 second after the second. It is kept, so the
  // gap is measured from the last kept reading and not from the last one taken.
  world.advance(1);
  world.free -= 10485759;  // shown in the menu text, not as the latest reading
  readOnce(history);
  EXPECT_EQ(history.samples().size(), 2u);
  // One byte short of the threshold, so the latest reading still holds the previous figure. The
  // counters were attached after the first reading, hence one change each.
  EXPECT_EQ(history.latest()->free, world.free + 10485759);
  EXPECT_EQ(latest.count, 1);
  EXPECT_EQ(samples.count, 1);
  EXPECT_EQ(handed, 3);
}

TEST_F(GrowthHistoryTest, AClockSetBackNeverWipesTheHistory) {
  {
    GrowthHistory history(path, world.environment());
    // Leaves readings on days 0 to 4 and the clock on day 5.
    for (int i = 0; i < 5; ++i) {
      readOnce(history);
      world.advance(kDay);
    }
    ASSERT_EQ(history.samples().size(), 5u);
    // The clock goes back a year: the reading is shown, not kept, and nothing is dropped.
    world.advance(-365 * kDay);
    // A figure unlike the kept ones, so the shown reading cannot be mistaken for an old one.
    world.free = 20 * kGiB;
    int handed = 0;
    history.setOnReading([&](const GrowthSample&) { ++handed; });
    readOnce(history);
    EXPECT_EQ(history.latest()->free, 20 * kGiB);
    EXPECT_EQ(history.trayText(), QString("20 GB"));
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(history.samples().size(), 5u);
    history.flushSaves();
  }
  // Loading with the clock still behind keeps the readings it finds in its future.
  GrowthHistory reloaded(path, world.environment());
  // The newest kept reading is now 364 days ahead of the clock.
  EXPECT_EQ(reloaded.samples().size(), 5u);
  // The clock comes right again: readings are kept once more.
  world.advance(365 * kDay);
  // Back on day 5, a day after the newest kept reading, so the gap rule lets this one in.
  readOnce(reloaded);
  EXPECT_EQ(reloaded.samples().size(), 6u);
}

TEST_F(GrowthHistoryTest, LoadingKeepsNinetyDaysAndTheFuture) {
  // The first argument is an age, so a negative one lies ahead of the clock. The free figures 1 to
  // 4 serve as labels for telling which readings survive.
  tree.file("data/Brindlemoor/growth.json",
            encodeGrowthHistory({reading(91 * kDay, 1 * kGiB), reading(89 * kDay, 2 * kGiB), reading(0, 3 * kGiB),
                                 reading(-3 * kDay, 4 * kGiB)},
                                {snapshot(95 * kDay, Source::scan, {folder("/h/A", 1)}),
                                 snapshot(-5 * kDay, Source::scan, {folder("/h/A", 2)})}));
  GrowthHistory history(path, world.environment());
  std::vector<uint64_t> free;
  for (const GrowthSample& s : history.samples()) free.push_back(s.free / kGiB);
  // Counted from the newest reading (three days ahead of the clock), the
  // 89-day-old one is past 90 days too.
  EXPECT_EQ(free, (std::vector<uint64_t>{3, 4}));
  // The same limit drops the 95-day-old snapshot, and the one dated five days ahead stays.
  EXPECT_EQ(history.snapshots().size(), 1u);
  EXPECT_EQ(history.latest()->free, 4 * kGiB);
  // A small figure carries one decimal, unlike the 20 GB and 50 GB seen in other tests.
  EXPECT_EQ(history.trayText(), QString("4.0 GB"));
}

TEST_F(GrowthHistoryTest, AnUnreadableFileIsMovedAsideBeforeTheFirstSave) {
  // Well-formed JSON whose sample does not decode, so the whole file counts as unreadable.
  tree.file("data/Brindlemoor/growth.json", R"({"version":1,"samples":[{"t":"x"}],"snapshots":[]})");
  GrowthHistory history(path, world.environment());
  EXPECT_TRUE(history.samples().empty());
  EXPECT_EQ(readFile(path), R"({"version":1,"samples":[{"t":"x"}],"snapshots":[]})");  // not touched by loading
  readOnce(history);
  // The move happens on the way to this save. The old bytes must survive under the new name while
  // the path gets a fresh file with one sample.
  history.flushSaves();
  EXPECT_EQ(storedAt(path).samples.size(), 1u);
  int aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(tree.path("data/Brindlemoor")))
    if (entry.path().filename().string().starts_with("growth.json.unreadable-")) {
      ++aside;
      EXPECT_EQ(readFile(entry.path()), R"({"version":1,"samples":[{"t":"x"}],"snapshots":[]})");
    }
  EXPECT_EQ(aside, 1);
  EXPECT_EQ(history.lastSaveError(), std::nullopt);
}

TEST_F(GrowthHistoryTest, AHostileFileStartsAnEmptyHistoryAndIsMovedAside) {
  for (Hostile kind : kHostileFiles) {
    SCOPED_TRACE(nameOf(kind));
    // A fresh folder for each kind, so the count of files moved aside starts at zero.
    TempTree home;
    const std::string file = home.path("growth.json");
    makeHostile(kind, file);
    // The store is loaded directly first, to show that reading such a file returns with nothing
    // and does not block.
    ASSERT_TRUE(finishesWithoutWaiting(file, [&] {
      EXPECT_EQ(GrowthHistoryStore(file, [](std::function<void()> work) { work(); }).load(), std::nullopt);
    }));
    GrowthHistory history(file, world.environment());
    EXPECT_TRUE(history.samples().empty());
    readOnce(history);
    history.flushSaves();
    EXPECT_EQ(history.lastSaveError(), std::nullopt);
    EXPECT_EQ(storedAt(file).samples.size(), 1u);
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.root()))
      aside += entry.path().filename().string().starts_with("growth.json.unreadable-");
    EXPECT_EQ(aside, 1);
  }
}

TEST_F(GrowthHistoryTest, AFailedSaveIsKeptUntilASaveSucceeds) {
  // A plain file occupies the folder's name, so nothing can be written beneath it until it is
  // removed.
  tree.file("data/Brindlemoor", "a file where the folder belongs");
  GrowthHistory history(path, world.environment());
  Counter errors(history, &GrowthHistory::lastSaveErrorChanged);
  readOnce(history);
  ASSERT_TRUE(waitUntil([&] { return history.lastSaveError().has_value(); }));
  EXPECT_TRUE(history.lastSaveError()->contains("Brindlemoor")) << history.lastSaveError()->toStdString();
  EXPECT_EQ(history.samples().size(), 1u);  // the history itself goes on

  std::filesystem::remove(tree.path("data/Brindlemoor"));
  // Past the 870-second gap, so the next reading is kept and a new save follows.
  world.advance(900);
  readOnce(history);
  ASSERT_TRUE(waitUntil([&] { return !history.lastSaveError().has_value(); }));
  // Once when the error appeared and once when it cleared.
  EXPECT_EQ(errors.count, 2);
  history.flushSaves();
  // A save writes the whole history, so the sample whose own save failed is in the file as well.
  EXPECT_EQ(storedAt(path).samples.size(), 2u);
}

// Saves go to a worker pool here. If an older save landed after a newer one, the file would end up
// with fewer than 40 samples or lack the last snapshots.
TEST_F(GrowthHistoryTest, SavesLandInTheOrderTheyWereAsked) {
  GrowthHistory history(path, world.environment(true));
  for (int i = 0; i < 40; ++i) {
    readOnce(history);
    // The negative age moves the snapshot forward with the clock: at i = 2 both stand 1800 seconds
    // past the start. Steps of 900 seconds also keep each reading clear of the 870-second gap.
    history.addSnapshot(snapshot(-i * 900.0, Source::scan, {folder("/h/A" + std::to_string(i), i)}));
    world.advance(900);
  }
  history.flushSaves();
  const GrowthHistoryStored stored = storedAt(path);
  EXPECT_EQ(stored.samples.size(), 40u);
  EXPECT_EQ(stored.snapshots, history.snapshots());
}

TEST_F(GrowthHistoryTest, OneReadingAtATime) {
  GrowthHistory history(path, world.environment(true));
  history.takeReading();
  // Ignored, because the first reading is still under way.
  history.takeReading();
  ASSERT_TRUE(waitUntil([&] { return !history.isReading(); }));
  EXPECT_EQ(world.reads.load(), 1);
  // The reading is kept once the file has been read, which may land later.
  ASSERT_TRUE(waitUntil([&] { return history.samples().size() == 1u; }));

  // A failed read still ends the reading state, so later ones are not blocked, and it adds no
  // sample.
  world.fails = true;
  readOnce(history);
  EXPECT_EQ(world.reads.load(), 2);
  EXPECT_EQ(history.samples().size(), 1u);
}

// Holds the load back while a reading and a snapshot arrive, then lets it finish. Both must be
// merged with the file's contents and nothing may be written before that, or the stored day-old
// reading would be lost.
TEST_F(GrowthHistoryTest, WhatArrivesBeforeTheFileIsReadIsKeptAfterIt) {
  tree.file("data/Brindlemoor/growth.json", encodeGrowthHistory({reading(kDay, 40 * kGiB)}, {}));
  std::vector<std::function<void()>> queued;  // work "off the main thread", run when the test says
  GrowthHistory::Environment env = world.environment();
  env.runInBackground = [&](std::function<void()> work) { queued.push_back(std::move(work)); };
  GrowthHistory history(path, env);
  auto runQueued = [&] {
    // The queue is swapped out first, so jobs queued while these run wait for the next call.
    // Processing events then delivers results posted to the main thread.
    for (auto jobs = std::exchange(queued, {}); auto& job : jobs) job();
    QCoreApplication::processEvents();
  };
  ASSERT_EQ(queued.size(), 1u);  // the load
  // Taken out of the queue so that runQueued() cannot run the load early.
  auto load = std::move(queued[0]);
  queued.clear();
  EXPECT_FALSE(history.isLoaded());
  EXPECT_TRUE(history.samples().empty());

  history.takeReading();
  history.addSnapshot(snapshot(0, Source::scan, {folder("/h/A", 1)}));
  runQueued();  // the reading lands before the file is read
  EXPECT_FALSE(history.isReading());
  EXPECT_EQ(history.latest()->free, 50 * kGiB);
  EXPECT_TRUE(history.samples().empty());
  EXPECT_TRUE(queued.empty());  // nothing is saved over a file not yet read

  std::thread(load).join();  // read on a worker, handed back to the main thread
  // The worker has finished, yet the result counts only once the main thread handles its event.
  EXPECT_FALSE(history.isLoaded());
  ASSERT_TRUE(waitUntil([&] { return history.isLoaded(); }));
  ASSERT_EQ(history.samples().size(), 2u);
  // The file's older reading comes first, ahead of the live one.
  EXPECT_EQ(history.samples()[0].free, 40 * kGiB);
  EXPECT_EQ(history.latest()->free, 50 * kGiB);  // the live reading stays the latest
  EXPECT_EQ(history.snapshots().size(), 1u);
  runQueued();  // the save
  history.flushSaves();
  const GrowthHistoryStored stored = storedAt(path);
  EXPECT_EQ(stored.samples.size(), 2u);
  EXPECT_EQ(stored.snapshots.size(), 1u);
}

TEST_F(GrowthHistoryTest, WithoutAFileNothingIsRead) {
  GrowthHistory history(std::nullopt, world.environment());
  // Without a path the call returns without starting, so the volume is never asked.
  history.takeReading();
  EXPECT_FALSE(history.isReading());
  EXPECT_EQ(world.reads.load(), 0);
}

TEST_F(GrowthHistoryTest, TheTimerReadsAtOnceAndEveryFifteenMinutes) {
  GrowthHistory history(path, world.environment());
  history.startTimer();
  ASSERT_TRUE(waitUntil([&] { return !history.isReading() && world.reads.load() == 1; }));
  EXPECT_TRUE(history.isTimerRunning());
  // Found through the object tree, so the timer has to remain a child of the history.
  auto* timer = history.findChild<QTimer*>();
  ASSERT_NE(timer, nullptr);
  // Qt counts this in milliseconds. At 900 seconds the period leaves 30 seconds above the
  // 870-second gap, so a slightly early tick is still kept.
  EXPECT_EQ(timer->interval(), 900 * 1000);
  EXPECT_EQ(timer->timerType(), Qt::VeryCoarseTimer);
  // A second start neither reads again nor adds a timer.
  history.startTimer();
  EXPECT_EQ(world.reads.load(), 1);
  EXPECT_EQ(history.findChildren<QTimer*>().size(), 1);
}

// A look may go on to start a reading, so both states have to clear before the results can be
// checked.
void lookOnce(GrowthHistory& history) {
  history.checkVolume();
  ASSERT_TRUE(waitUntil([&] { return !history.isReading() && !history.isLookingAtVolume(); }));
}

// A look compares the volume with the shown reading and takes a full reading only at a difference
// of 10 MiB or more, or at any change of capacity. The cases sit one byte to either side of that
// limit.
TEST_F(GrowthHistoryTest, ALookTakesAReadingOnlyWhenFreeSpaceMovedAsFarAsAShownReadingMust) {
  constexpr uint64_t threshold = 10485760;  // 10 MiB
  struct Case {
    const char* what;
    int64_t freeChange;
    uint64_t capacityChange;
    bool reads;
  };
  const Case cases[] = {
      {"a drop past the threshold", -static_cast<int64_t>(threshold) - 1, 0, true},
      {"a drop of exactly the threshold", -static_cast<int64_t>(threshold), 0, true},
      {"a rise of the threshold", static_cast<int64_t>(threshold), 0, true},
      {"a drop just under it", -static_cast<int64_t>(threshold) + 1, 0, false},
      {"no change", 0, 0, false},
      {"a capacity one byte larger", 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree files;
    // Hides the fixture's world, so the counts and the volume start afresh for each case.
    FakeWorld world;
    GrowthHistory history(files.path("growth.json"), world.environment());
    readOnce(history);
    SignalCounter current(&history, &GrowthHistory::currentChanged), latest(&history, &GrowthHistory::latestChanged),
        tray(&history, &GrowthHistory::trayTextChanged);
    int handed = 0;
    history.setOnReading([&](const GrowthSample&) { ++handed; });

    world.advance(60);
    // Goes through signed arithmetic because the change may be negative while the free space is
    // unsigned.
    world.free = static_cast<uint64_t>(static_cast<int64_t>(world.free) + c.freeChange);
    world.capacity += c.capacityChange;
    lookOnce(history);
    EXPECT_EQ(world.looks.load(), 1);
    // One read comes from the setup, and the look adds the second when it finds enough change.
    EXPECT_EQ(world.reads.load(), c.reads ? 2 : 1);
    EXPECT_EQ(handed, c.reads ? 1 : 0);
    EXPECT_EQ(current.count(), c.reads ? 1 : 0);
    ASSERT_TRUE(history.current());
    // Without a reading the figure from the setup stays: what the look saw is not shown.
    EXPECT_EQ(history.current()->free, c.reads ? world.free : 50 * kGiB);
    EXPECT_EQ(history.current()->date, Date{c.reads ? kNow + 60 : kNow});
    EXPECT_EQ(history.latest(), history.current());
    EXPECT_EQ(latest.count(), c.reads ? 1 : 0);
    // "50 GB" → "49 GB" only when the figure crossed a whole GiB.
    EXPECT_EQ(tray.count(), c.reads && c.freeChange < 0 ? 1 : 0);
  }
}

TEST_F(GrowthHistoryTest, TheCurrentReadingIsTheNewestWhileTheLatestMovesOnlyByTheThreshold) {
  GrowthHistory history(path, world.environment());
  readOnce(history);
  SignalCounter current(&history, &GrowthHistory::currentChanged), latest(&history, &GrowthHistory::latestChanged);
  world.advance(900);
  world.free -= 1048576;  // 1 MiB: no reason to redraw the latest
  readOnce(history);
  EXPECT_EQ(current.count(), 1);
  EXPECT_EQ(latest.count(), 0);
  // The newest reading replaces the current one whatever its size of change, while the latest
  // keeps its old figure and date.
  EXPECT_EQ(history.current(), GrowthSample(Date{kNow + 900}, world.free, world.free, world.capacity));
  EXPECT_EQ(history.latest()->date, Date{kNow});
  EXPECT_EQ(history.readingAge(), "just now");
}

TEST_F(GrowthHistoryTest, TheReadingsAgeFollowsTheClock) {
  // The expected ages are English words, so the locale is pinned.
  test::setLocale("en_US", "UTC");
  GrowthHistory history(path, world.environment());
  EXPECT_EQ(history.readingAge(), "");
  SignalCounter age(&history, &GrowthHistory::readingAgeChanged);
  readOnce(history);
  EXPECT_EQ(history.readingAge(), "just now");
  EXPECT_EQ(age.count(), 1);

  world.advance(59);
  history.refreshAge();
  EXPECT_EQ(age.count(), 1);  // the same words: no signal
  // The 60th second turns the words over to a full minute.
  world.advance(1);
  history.refreshAge();
  EXPECT_EQ(history.readingAge(), "1 min ago");
  EXPECT_EQ(age.count(), 2);

  // Each look at the volume looks at the clock too, with or without a
  // reading.
  world.advance(3 * 3600);
  // The age is 10,860 seconds, or 3 hours and 1 minute, and rounds down. Free space has not moved,
  // so no reading resets it.
  lookOnce(history);
  EXPECT_EQ(world.reads.load(), 1);
  EXPECT_EQ(history.readingAge(), "3 h ago");
  EXPECT_EQ(age.count(), 3);
  // A drop of 20 MiB is past the threshold, so this look takes a reading and the age starts again.
  world.free -= 20 * 1048576;
  lookOnce(history);
  EXPECT_EQ(world.reads.load(), 2);
  EXPECT_EQ(history.readingAge(), "just now");
  EXPECT_EQ(age.count(), 4);
}

TEST_F(GrowthHistoryTest, ALookThatFailsOrFindsNoFileTakesNoReading) {
  GrowthHistory history(path, world.environment());
  readOnce(history);
  world.fails = true;
  // Far past the threshold, so only the failed look can explain why no reading follows.
  world.free -= 5 * kGiB;
  lookOnce(history);
  EXPECT_EQ(world.looks.load(), 1);
  EXPECT_EQ(world.reads.load(), 1);

  FakeWorld other;
  GrowthHistory fileless(std::nullopt, other.environment());
  // With no path, both a single look and the repeating check do nothing.
  fileless.checkVolume();
  fileless.startChecking();
  EXPECT_FALSE(fileless.isChecking());
  EXPECT_EQ(other.looks.load(), 0);
}

TEST_F(GrowthHistoryTest, ChecksStartOnceAndLookEveryMinute) {
  GrowthHistory history(path, world.environment());
  history.startChecking();
  history.startChecking();
  EXPECT_TRUE(history.isChecking());
  const QList<QTimer*> timers = history.findChildren<QTimer*>();
  // Only the checking timer exists, since the reading timer is not created until startTimer() is
  // called.
  ASSERT_EQ(timers.size(), 1);
  EXPECT_EQ(timers[0]->interval(), 60 * 1000);
  EXPECT_TRUE(timers[0]->isActive());
  EXPECT_EQ(world.looks.load(), 0);  // the first look a minute from now
}

TEST_F(GrowthHistoryTest, ALoadedHistoryShowsItsNewestReadingAsCurrent) {
  {
    GrowthHistory history(path, world.environment());
    readOnce(history);
    history.flushSaves();
  }
  // No reading is taken after the reload, so the age must come from the stored date: 300 seconds
  // make 5 minutes.
  world.advance(300);
  GrowthHistory reloaded(path, world.environment());
  ASSERT_TRUE(waitUntil([&] { return reloaded.isLoaded(); }));
  EXPECT_EQ(reloaded.current(), reloaded.latest());
  EXPECT_EQ(reloaded.readingAge(), "5 min ago");
}

TEST_F(GrowthHistoryTest, SnapshotsRefreshTheWeekAndAnswerTheSpaceMap) {
  GrowthHistory history(path, world.environment());
  const SpaceGrowthProviding& provider = history;
  EXPECT_FALSE(provider.hasWeekOfHistory());
  Counter snapshots(history, &GrowthHistory::snapshotsChanged), week(history, &GrowthHistory::weekGrowthChanged);

  history.addSnapshot(snapshot(0, Source::scan, {}));  // no folders: nothing changes
  EXPECT_EQ(snapshots.count, 0);

  // Snapshots 8 days apart span a week. The folder goes from 1 GiB to 4 GiB, a growth of 3 GiB.
  history.addSnapshot(snapshot(8 * kDay, Source::scan, {folder("/h/Dev", kGiB)}));
  history.addSnapshot(snapshot(0, Source::scan, {folder("/h/Dev", 4 * kGiB)}));
  EXPECT_EQ(snapshots.count, 2);
  EXPECT_TRUE(provider.hasWeekOfHistory());
  EXPECT_EQ(provider.growth("/h/Dev"), static_cast<int64_t>(3 * kGiB));
  // A folder in neither snapshot has no answer, which is different from a growth of zero.
  EXPECT_EQ(provider.growth("/h/Other"), std::nullopt);

  // Readings across the week give the week's growth, with the folder named.
  for (double ago = 7 * kDay; ago >= 0; ago -= kDay) {
    world.now = kNow - ago;
    // Free space falls by 1 GiB a day, from 50 GiB a week ago to 43 GiB now, which gives the 7 GiB
    // of growth expected below.
    world.free = 50 * kGiB - static_cast<uint64_t>((7 * kDay - ago) / kDay) * kGiB;
    readOnce(history);
  }
  ASSERT_TRUE(history.weekGrowth());
  EXPECT_EQ(history.weekGrowth()->bytes, static_cast<int64_t>(7 * kGiB));
  EXPECT_EQ(history.weekGrowth()->contributors.size(), 1u);
  EXPECT_GE(week.count, 1);
  // Steadily shrinking space makes the forecast one of a disk filling up.
  EXPECT_TRUE(std::holds_alternative<ForecastStatus::Filling>(history.forecastStatus().value));
  history.flushSaves();
  EXPECT_EQ(storedAt(path).snapshots, history.snapshots());
}

TEST_F(GrowthHistoryTest, SamplesWithinIncludesBothBounds) {
  // Ages just outside, on and inside the limits of a 100-second window ending at the present. The
  // figures 1 to 5 are labels, and only the readings aged 101 and -1 fall out.
  tree.file("data/Brindlemoor/growth.json",
            encodeGrowthHistory({reading(101, 1), reading(100, 2), reading(50, 3), reading(0, 4), reading(-1, 5)}, {}));
  GrowthHistory history(path, world.environment());
  std::vector<uint64_t> free;
  for (const GrowthSample& s : history.samples(100, Date{kNow})) free.push_back(s.free);
  EXPECT_EQ(free, (std::vector<uint64_t>{2, 3, 4}));
}

}  // namespace
}  // namespace bm
