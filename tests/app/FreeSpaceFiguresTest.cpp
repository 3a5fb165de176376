/*
 * Checks that a change of free space made by another program reaches the Today page, the tray's
 * tooltip and the sidebar's age line together. The volume is only a byte count and a clock held by
 * the fixture, which the growth history and the scan model read through replaced functions that
 * count their calls. A look at the volume that finds a large enough change leads to a full
 * reading, and that reading moves all the figures. A smaller change leaves them as they were. Each
 * test therefore changes the volume, moves the clock, looks once and compares.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <mutex>

#include "app/AppContext.h"
#include "app/AppTestContext.h"
#include "app/SidebarCards.h"
#include "app/WindowModels.h"
#include "disk/qt/GrowthHistory.h"
#include "kit/BMText.h"
#include "model/AppState.h"
#include "model/ScanModel.h"
#include "platform/DateText.h"
#include "screens/companion/CompanionTray.h"
#include "screens/today/TodayFacts.h"
#include "support/Locale.h"
#include "support/SignalCounter.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "vault/VaultService.h"

namespace bm {
namespace {

using test::SignalCounter;
using test::waitUntil;

constexpr uint64_t GiB = 1073741824ULL;
constexpr uint64_t MiB = 1048576ULL;
constexpr uint64_t capacity = 500 * GiB;

// The window's models over a volume the test changes behind their back, as
// another program would, and a clock it moves.
class FreeSpaceFiguresTest : public testing::Test {
 protected:
  void SetUp() override {
    // The tests compare whole English texts such as "Updated just now", so the locale is fixed
    // first.
    test::setLocale("en_US", "UTC");
    GrowthHistory::Environment growthEnv;
    growthEnv.now = [this] { return now(); };
    growthEnv.readVolume = [this](Date date) {
      ++reads;
      return std::optional<GrowthReading>(GrowthReading{GrowthSample(date, free(), free(), capacity), "Data"});
    };
    growthEnv.lookAtVolume = [this](Date date) {
      ++looks;
      return std::optional<GrowthSample>(GrowthSample(date, free(), free(), capacity));
    };
    // The history's work runs at once on the calling thread, so a look and the reading it causes
    // need no worker.
    growthEnv.runInBackground = [](std::function<void()> work) { work(); };
    history = std::make_unique<GrowthHistory>(files.path("growth.json"), growthEnv);

    WindowModels::Dependencies deps = WindowModels::Dependencies::live(context);
    const std::shared_ptr<const PathPolicy> paths = test::appHomePaths();
    deps.makeScan = [this, paths](QObject* parent) {
      ScanModel::Environment env = ScanModel::Environment::live(paths, context.services());
      env.now = [this] { return now(); };
      // Keeps the scan model from measuring anything outside the home.
      env.outsideHomeBytes = [] { return uint64_t{0}; };
      // The volume's own report, read at start.
      env.probeStorage = [this](bool) {
        ++probes;
        StorageProbeInput input;
        input.totalCapacity = capacity;
        input.available = free();
        return std::optional<StorageReport>(buildStorageReport(input));
      };
      return new ScanModel(std::make_shared<VaultService>(VaultService::makeDefault(paths, context.trash())),
                           context.journal(), {}, std::move(env), parent);
    };
    deps.growth = [this]() -> GrowthHistory& { return *history; };
    // The models and the history share one clock, so an age is the time the test has moved it
    // since the reading.
    deps.now = [this] { return now(); };
    models = std::make_unique<WindowModels>(appState, deps);

    // At start: the report and the first reading agree.
    models->scan().refreshStorage(true);  // a quick report, then the full one
    history->takeReading();
    // Both probes have to be over before a test changes the free space; a late one could bring the
    // new figure into the report without any look.
    ASSERT_TRUE(waitUntil([&] { return probes.load() == 2 && models->scan().storage() && !history->isReading(); }));
    // Delivers what is still queued, so that no signal from the start reaches the counters a test
    // connects later.
    QCoreApplication::processEvents();
  }

  // The models use the history, so they go first, and only once no reading or look is under way.
  void TearDown() override {
    ASSERT_TRUE(waitUntil([&] { return !history->isReading() && !history->isLookingAtVolume(); }));
    models.reset();
  }

  // The lock is needed because the scan model's probe may run on another thread while the test
  // changes the volume.
  Date now() {
    std::lock_guard lock(mutex);
    return clock;
  }
  uint64_t free() {
    std::lock_guard lock(mutex);
    return freeBytes;
  }
  // A negative change is space lost. The sum is made in signed numbers for that reason, and the
  // clock moves under the same lock, so nobody sees the new bytes with the old lock still to be
  // taken for the time.
  void otherProgram(int64_t change, double secondsLater) {
    std::lock_guard lock(mutex);
    freeBytes = static_cast<uint64_t>(static_cast<int64_t>(freeBytes) + change);
    clock = clock.addingSeconds(secondsLater);
  }
  void lookOnce() {
    history->checkVolume();
    ASSERT_TRUE(waitUntil([&] { return !history->isReading() && !history->isLookingAtVolume(); }));
  }

  // Today's ring, the tray's tooltip and the sidebar's age line.
  uint64_t todayFree() { return TodayRules::freeBytes(*models->scan().storage()); }
  QString tooltip() { return companionTrayTooltip(history->trayText(), true); }
  // Gives an empty text when the card shows no age, so a comparison fails instead of crashing.
  QString sidebarAge(BMWatchingCard& card) {
    for (BMText* text : card.findChildren<BMText*>())
      if (text->text().startsWith("Updated")) return text->text();
    return {};
  }

  test::TempTree files;
  AppContext context = test::appContext();
  AppState appState{context.preferences()};
  std::mutex mutex;
  Date clock = Date::now();
  // The extra 300 MiB keep the figure off a whole GiB: the tooltip has to shorten it to "52 GB"
  // while Today keeps the exact bytes.
  uint64_t freeBytes = 52 * GiB + 300 * MiB;
  std::atomic<int> reads{0};
  std::atomic<int> looks{0};
  std::atomic<int> probes{0};
  std::unique_ptr<GrowthHistory> history;
  std::unique_ptr<WindowModels> models;
};

TEST_F(FreeSpaceFiguresTest, ADropElsewhereOnTheDiskReachesEveryFigureWithinAMinute) {
  BMWatchingCard card(*history);
  ASSERT_EQ(todayFree(), 52 * GiB + 300 * MiB);
  ASSERT_EQ(tooltip(), "Brindlemoor, 52 GB free");
  ASSERT_EQ(sidebarAge(card), "Updated just now");
  SignalCounter storage(&models->scan(), &ScanModel::storageChanged),
      current(history.get(), &GrowthHistory::currentChanged), tray(history.get(), &GrowthHistory::trayTextChanged);

  // Another program writes 3 GB; the next look, a minute on, sees it.
  otherProgram(-3 * static_cast<int64_t>(GiB), 60);
  lookOnce();
  // One reading was taken at the start, the second was caused by the look.
  EXPECT_EQ(reads.load(), 2);
  // One signal each: a single reading must not refresh a figure twice.
  EXPECT_EQ(std::make_tuple(current.count(), storage.count(), tray.count()), std::make_tuple(1, 1, 1));
  // 52 GiB less 3 GiB leaves 49 GiB, with the 300 MiB untouched.
  EXPECT_EQ(todayFree(), 49 * GiB + 300 * MiB);
  EXPECT_EQ(models->scan().storage()->totalCapacity, capacity);
  EXPECT_EQ(tooltip(), "Brindlemoor, 49 GB free");
  EXPECT_EQ(history->current()->free, todayFree());
  EXPECT_EQ(sidebarAge(card), "Updated just now");
}

TEST_F(FreeSpaceFiguresTest, AChangeBelowTheThresholdLeavesEveryFigureAndOnlyTheAgeMoves) {
  BMWatchingCard card(*history);
  SignalCounter storage(&models->scan(), &ScanModel::storageChanged),
      current(history.get(), &GrowthHistory::currentChanged), tray(history.get(), &GrowthHistory::trayTextChanged);

  otherProgram(-9 * static_cast<int64_t>(MiB), 60);
  lookOnce();
  otherProgram(-1 * static_cast<int64_t>(MiB), 5 * 60);  // 10 MiB in all, but looked at once more
  EXPECT_EQ(looks.load(), 1);
  EXPECT_EQ(reads.load(), 1);
  EXPECT_EQ(std::make_tuple(current.count(), storage.count(), tray.count()), std::make_tuple(0, 0, 0));
  EXPECT_EQ(todayFree(), 52 * GiB + 300 * MiB);
  // The card still gives the age as of the only look, 60 s after the reading, though the clock by
  // now stands 360 s past it.
  EXPECT_EQ(sidebarAge(card), "Updated 1 min ago");

  // The age is the reading's, whatever the clock says next.
  lookOnce();
  // The change is measured from the last reading and not from the last look. Otherwise the looks
  // would see 9 MiB and then 1 MiB, and slow losses would never add up to a new reading.
  EXPECT_EQ(reads.load(), 2);  // now 10 MiB from the reading
  EXPECT_EQ(sidebarAge(card), "Updated just now");
}

}  // namespace
}  // namespace bm
