#pragma once

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>

#include "FixtureHome.h"
#include "disk/SystemDataMeasure.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "model/ScanModel.h"
#include "platform/Notifier.h"
#include "platform/PreferenceStore.h"
#include "platform/Trash.h"
#include "support/FixturePaths.h"
#include "support/HeldSharedExtents.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"
#include "vault/VaultService.h"
#include "vault/qt/AppServices.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace bm::test {

inline constexpr size_t MiB = 1024 * 1024;

class SilentNotifier final : public Notifier {
 public:
  bool available() const override { return false; }
  void post(const Request&) override {}
  void setResponseHandler(ResponseHandler) override {}
};

// A work center that keeps finished jobs listed (no dismissal) and posts
// nothing.
inline WorkCenter::Environment quietWorkCenter() {
  WorkCenter::Environment env;
  env.now = Date::now;
  env.schedule = [](std::chrono::milliseconds, QObject*, std::function<void()>) {};
  env.isBrindlemoorApplication = [] { return false; };
  env.applicationExists = [] { return false; };
  env.isApplicationActive = [] { return true; };
  env.notifier = []() -> Notifier& {
    static SilentNotifier notifier;
    return notifier;
  };
  return env;
}

// A file of `bytes` real bytes (so it occupies blocks), parents made.
inline void writeSizedFile(const std::string& path, size_t bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot create " + path);
  std::string chunk(1 << 16, 'x');
  for (size_t written = 0; written < bytes; written += chunk.size())
    std::fwrite(chunk.data(), 1, std::min(chunk.size(), bytes - written), file);
  std::fclose(file);
}

// Empties the fixture home (the Trash included) so each test scans only
// what it made.
inline void clearFixtureHome() {
  for (const auto& entry : std::filesystem::directory_iterator(fixtureHome()))
    std::filesystem::remove_all(entry.path());
}

// Blocks work on another thread until the test lets it go.
struct WorkGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  std::atomic<int> entered{0};
  std::atomic<int> passed{0};
  void wait() {
    ++entered;
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return open; });
    ++passed;
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// The storage reports the probes answer, counted.
struct FakeStorage {
  std::atomic<int> probes{0};
  std::atomic<int> fullReads{0};

  StorageReport current() {
    std::lock_guard lock(mutex);
    return report;
  }
  void set(StorageReport changed) {
    std::lock_guard lock(mutex);
    report = changed;
  }

 private:
  std::mutex mutex;
  StorageReport report = [] {
    StorageReport r;
    r.totalCapacity = 500'000'000'000;
    r.available = 120'000'000'000;
    return r;
  }();
};

// The real vault over the fixture home, with the system roots that do not
// hold the fixture (a build folder may lie below /tmp, which the vault
// refuses as a system root).
inline VaultService fixtureVaultService() {
  auto policy = [] {
    std::vector<std::string> roots;
    for (const std::string& root : systemFolders())
      if (!pathIsWithin(fixtureHome(), root)) roots.push_back(root);
    return VaultPolicy(fixtureHomePaths(), roots, VCSIgnoreCheck::live());
  };
  return VaultService([policy](const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                               const VaultMeterRef& meter) { return policy().makePlan(paths, roots, meter); },
                      [policy](const VaultPlanItem& item, const std::string& nonce, const VaultMeterRef& meter) {
                        policy().revalidate(item, nonce, meter);
                      },
                      &fixtureTrash(),
                      [policy](const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                               const MeasuredFolders& measured, const VaultMeterRef& meter) {
                        return policy().makePlan(paths, roots, meter, &measured);
                      });
}

// One scan model over the fixture home with a test work center, an
// in-memory journal, its own preference file and a fixed storage report.
struct ScanModelHarness {
  const std::string home = fixtureHome();
  // Where the models' scans read extent maps; it outlives the pool their
  // pending clone figures run on.
  test::ChosenCloneReader clones;
  TempTree outside{"bm-model-prefs-"};
  std::string preferencesFile = outside.path("preferences.json");
  std::unique_ptr<PreferenceStore> preferences = std::make_unique<PreferenceStore>(preferencesFile);
  WorkCenter workCenter{quietWorkCenter()};
  WorkerPool workers;
  ReclaimJournal journal{std::nullopt};
  // Probes may still run on workers after the test: they share this.
  std::shared_ptr<FakeStorage> storage = std::make_shared<FakeStorage>();
  std::shared_ptr<VaultService> vault = std::make_shared<VaultService>(fixtureVaultService());
  std::unique_ptr<ScanModel> model;
  // Given to the next model made.
  std::optional<SpaceScanService::FolderAccess> folderAccess;
  std::optional<std::string> scannedFolder;
  ScanModel::ScanFolder scanFolder;
  BMJob::Runner runInBackground;  // the harness's pool when none
  // What System Data measured outside the home folder, as the bar reads it
  // (nothing at first); a test changes it in place.
  std::shared_ptr<SystemDataMeasurement> outsideHome = std::make_shared<SystemDataMeasurement>();

  ScanModelHarness() {
    clearFixtureHome();
    makeModel();
  }
  ~ScanModelHarness() {
    // Work still running uses the journal and the work center below.
    waitUntil([&] {
      return !model || (!model->isScanning() && !model->isPuttingBack() && model->stage() != ScanStage::working);
    });
    model.reset();
  }

  ScanModel::Environment environment() {
    ScanModel::Environment env = ScanModel::Environment::live(
        fixtureHomePaths(), AppServices{journal, workCenter, *preferences, workers, fixtureTrash()});
    env.probeStorage = [storage = storage](bool) {
      ++storage->probes;
      return std::optional<StorageReport>(storage->current());
    };
    env.preferences = preferences.get();
    env.workCenter = &workCenter;
    env.outsideHomeBytes = [outside = outsideHome] { return SystemData::outsideHomeSum(*outside); };
    env.appsOutsideHomeBytes = [outside = outsideHome] { return outside->applicationsBytes.value_or(0); };
    env.systemInHomeBytes = [outside = outsideHome] { return outside->systemInHomeBytes; };
    env.folderAccess = folderAccess;
    env.clones = &clones;
    env.scanFolder = scanFolder;
    if (runInBackground) env.runInBackground = runInBackground;
    if (scannedFolder) env.homeFolder = *scannedFolder;
    return env;
  }

  void makeModel() {
    model.reset();
    model = std::make_unique<ScanModel>(
        vault, journal,
        [storage = storage](bool) {
          ++storage->fullReads;
          return std::optional<StorageReport>(storage->current());
        },
        environment());
  }

  // Reopens the preference file, as a new run of the app would.
  void restart() {
    model.reset();
    preferences->flush();
    preferences = std::make_unique<PreferenceStore>(preferencesFile);
    makeModel();
  }

  std::string path(const std::string& relative) const { return home + "/" + relative; }

  // A file of real blocks below the home folder.
  std::string file(const std::string& relative, size_t bytes) {
    writeSizedFile(path(relative), bytes);
    return path(relative);
  }

  bool scan(double budget = 300) {
    model->startScan(DistributionMode::direct, true, budget);
    return waitUntil([&] { return !model->isScanning(); });
  }

  const WorkCenter::Job* lastJob() const { return workCenter.jobs().empty() ? nullptr : &workCenter.jobs().back(); }
};

}  // namespace bm::test
