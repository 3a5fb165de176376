#include "tour/CompanionSnapshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/AppContext.h"
#include "companion/qt/CompanionCenter.h"
#include "disk/DepartedApp.h"
#include "disk/GrowthHistoryFile.h"
#include "disk/qt/GrowthHistory.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "platform/PreferenceStore.h"
#include "platform/Trash.h"
#include "screens/companion/CompanionPopover.h"
#include "screens/companion/CompanionSettingsView.h"
#include "tour/FixtureDisk.h"
#include "tour/Gallery.h"
#include "tour/Still.h"
#include "vault/qt/PutBackQueue.h"

namespace bm {

namespace {

constexpr double day = 86400;

}  // namespace

CompanionFixture::CompanionFixture(const QString& name, const AppContext& context, double freeNow, double perDay,
                                   bool watchAllowed, uint64_t movedIn) {
  const Date now = tourMoment();
  preferences = std::make_unique<PreferenceStore>(folder.filePath("preferences.json").toStdString());
  preferences->setBool(companionKeys::tray, true);
  preferences->setBool(companionKeys::notifyLeftovers, true);
  const std::string growthPath = folder.filePath(name + ".json").toStdString();
  QFile growth(QString::fromStdString(growthPath));
  growth.open(QIODevice::WriteOnly);
  const std::vector<GrowthSample> samples =
      freeNow < 0 ? std::vector<GrowthSample>{} : fixtureGrowthReadings(now, freeNow, perDay);
  growth.write(QByteArray::fromStdString(encodeGrowthHistory(samples, {})));
  growth.close();
  GrowthHistory::Environment growthEnv;
  growthEnv.now = [now] { return now; };
  growthEnv.readVolume = [](Date) { return std::nullopt; };
  growthEnv.runInBackground = [](std::function<void()> work) { work(); };
  history = std::make_unique<GrowthHistory>(growthPath, growthEnv);

  const std::shared_ptr<const PathPolicy>& paths = context.paths();
  CompanionStore store;
  DepartedApp gone;
  gone.appId = "com.example.Gone";
  gone.name = "Gone";
  gone.path = paths->home() + "/.local/share/flatpak/app/com.example.Gone";
  gone.departedAt = now.addingSeconds(-10 * day);
  gone.nextCheck = gone.departedAt;
  gone.wentToTrash = false;
  store.departed.push_back(gone);
  const QString storePath = folder.filePath("companion.json");
  QFile file(storePath);
  file.open(QIODevice::WriteOnly);
  file.write(QByteArray::fromStdString(encodeCompanionStore(store)));
  file.close();

  // Nothing here watches the disk; the Trash and the leftovers are the
  // fixture home's, read as the app reads them.
  CompanionCenter::Environment env;
  env.preferences = preferences.get();
  env.now = [now] { return now; };
  env.storePath = storePath.toStdString();
  env.runInBackground = [](std::function<void()> work) { work(); };
  env.startWatcher = [watchAllowed](DiskWatcher::Handler, std::string& problem) -> std::shared_ptr<DiskWatcher> {
    if (watchAllowed) return std::make_shared<DiskWatcher>(DiskWatcher::Options{}, DiskWatcher::Handler{});
    problem = "inotify: the limit of watches is reached";
    return nullptr;
  };
  env.measureTrash = [&trash = context.trash(), movedIn](std::stop_token) {
    std::optional<uint64_t> measured = trash.measure();
    if (measured) *measured += movedIn;
    return measured;
  };
  // The fixture home was made today, and leftovers changed in the last
  // day are held back: the planner looks three days ahead, as the
  // window's companion does.
  env.planLeftovers = CompanionCenter::plannedLeftovers(paths, [now] { return now.addingSeconds(3 * day); });
  env.growth = history.get();
  env.putBacks = &PutBackQueue::of(work);
  center = std::make_unique<CompanionCenter>(env);
  center->startWatching();
  // A watch Linux refused measures nothing; the popover measures the Trash
  // when it opens, so its row is there as in every other state.
  if (!watchAllowed) center->refreshTrash();
  center->checkDepartedApps(now);
  runEventsUntil(
      [this] {
        const std::vector<DepartedApp>& departed = center->departed();
        return departed.empty() || departed.front().state != DepartedApp::State::pending;
      },
      10'000);
  QCoreApplication::processEvents();
}

CompanionFixture::~CompanionFixture() = default;

QStringList writeCompanionSnapshots(const QString& directory, const AppContext& context) {
  // The fixture disk as it is, then on a later day with little left.
  const double free = static_cast<double>(fixtureDiskReport().available);
  CompanionFixture usual("usual", context, free, fixtureGrowthPerDay);
  CompanionFixture low("low", context, fixtureLowFree, 1.5);
  CompanionFixture refused("refused", context, free, fixtureGrowthPerDay, false);
  CompanionFixture first("first", context, -1, 0);
  // Three weeks without the free space moving: not filling up.
  CompanionFixture steady("steady", context, free, 0);
  // The window's Sweep is being put back from Activity (held for the
  // picture): its items are still in the Trash, and Empty waits.
  CompanionFixture puttingBack("putting-back", context, free, fixtureGrowthPerDay, true, fixtureSweptBytes);
  PutBackQueue::of(puttingBack.work).run(Uuid::random(), [](const std::function<void()>&) {});
  const Date now = tourMoment();
  auto popover = [now](CompanionFixture& fixture) {
    return
        [&fixture, now] { return new CompanionPopover(*fixture.center, *fixture.history, [now] { return now; }, {}); };
  };
  const std::vector<BMGalleryEntry> entries = {
      {"popover", 0, popover(usual)},
      {"popover-low-disk", 0, popover(low)},
      {"popover-not-watching", 0, popover(refused)},
      {"popover-measuring", 0, popover(first)},
      {"popover-put-back-running", 0, popover(puttingBack)},
      {"popover-steady", 0, popover(steady)},
      {"popover-empty-trash", 0,
       [&usual, now] {
         auto* shown = new CompanionPopover(*usual.center, *usual.history, [now] { return now; }, {});
         shown->confirmEmptyTrash();
         return shown;
       }},
      {"settings", 0,
       [&usual] {
         CompanionSettingsView::Services services;
         services.preferences = usual.preferences.get();
         services.snapshotMode = true;
         return new CompanionSettingsView(services);
       }},
  };
  return writeGalleryEntries(directory, entries);
}

}  // namespace bm
