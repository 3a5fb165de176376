#include "tour/CachesTour.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <cerrno>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <stdexcept>

#include "base/ProgressCallback.h"
#include "cleanup/CleaningService.h"
#include "cleanup/qt/CleanerViewModel.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/FileStatus.h"
#include "platform/PreferenceStore.h"
#include "platform/qt/MainThread.h"
#include "screens/sweep/CachesView.h"
#include "tour/FixtureDisk.h"
#include "tour/Gallery.h"

namespace bm {
namespace {

// The tour's Trash: every item "moves" and stays where it is.
class PretendTrash final : public Trash {
 public:
  std::vector<TrashMoveOutcome> trashItems(const std::vector<TrashRequest>& items) override {
    std::vector<TrashMoveOutcome> outcomes;
    for (const TrashRequest& item : items) outcomes.push_back(TrashMoveOutcome{item.path, item.path, {}, {}, {}});
    return outcomes;
  }
  bool removeInfoFor(const std::string&) override { return false; }
  std::vector<std::string> trashDirectories() override { return {}; }
  std::vector<TrashListing> list() override { return {}; }
  std::optional<uint64_t> measure() override { return 0; }
  TrashEmptied empty(const TrashEmptying&) override { return {}; }
};

bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 60'000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

// The catalogue of the fixture home, measured by the app's own engine; the
// clean "moves" one scratch file for each ticked group, planned at the size
// the group was measured at, and leaves it where it is.
struct TourCatalog {
  explicit TourCatalog(std::shared_ptr<const PathPolicy> paths)
      : measure(liveCleaningEngine(std::move(paths)).measure) {}
  std::function<ScanResult(const std::vector<Target>&, ProgressCallback&)> measure;
  // Each group's size as last measured, for the clean's plan.
  std::shared_ptr<std::map<std::string, uint64_t>> sizes = std::make_shared<std::map<std::string, uint64_t>>();
  // Every group found empty.
  bool empty = false;
  std::string scratchFile;
  // Hold the measuring and the clean until their pictures are taken.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> releaseClean;
  std::shared_future<void> cleanReleased = releaseClean.get_future().share();
  // What the measuring fails with, when it fails.
  std::optional<std::string> failure;

  CleanerViewModel::ServiceFactory factory() {
    return [this] {
      CleaningService::Engine engine{
          [this](const std::vector<Target>& targets, ProgressCallback& callback) {
            released.wait();
            if (failure) throw std::runtime_error(*failure);
            ScanResult result = measure(targets, callback);
            if (empty) {
              result = {};
              for (const Target& target : targets) result.perTargetBytes.push_back({target.id, 0});
            }
            for (const TargetSize& size : result.perTargetBytes) (*sizes)[size.targetId] = size.bytes;
            return result;
          },
          [this](const std::vector<Target>& targets, ProgressCallback& callback) {
            callback.report({Phase::cleaning, 0.35, std::nullopt, 0, 0, ProgressKind::progress, ProgressStep::checking,
                             std::string("javascript_tools")});
            cleanReleased.wait();
            // Each ticked cache at the size it was measured at, but the
            // browser's, which could not be read this time and stays.
            std::vector<CleanPath> paths;
            std::vector<CleanError> errors;
            for (const Target& target : targets) {
              if (!target.enabled) continue;
              if (target.id == "browser_caches") {
                errors.push_back({"~/.cache/mozilla", "Removing ~/.cache/mozilla: Permission denied", EACCES});
                continue;
              }
              const std::string file = scratchFile + "." + target.id;
              std::ofstream(file) << "cache";
              const auto size = sizes->find(target.id);
              if (auto status = statPath(file); status && size != sizes->end())
                paths.push_back(CleanPath::measured(file, size->second, status->device, status->inode, target.id));
            }
            return CleanPlan::summed(paths, errors);
          },
          [](const std::string&) {}};
      static PretendTrash pretend;
      return std::make_shared<CleaningService>(engine, &pretend);
    };
  }
};

// The tour's one disk.
std::optional<StorageReport> tourReport() {
  return fixtureDiskReport();
}

QWidget* page(CleanerViewModel& model, PreferenceStore& preferences) {
  auto* holder = new QWidget;
  holder->setMinimumSize(960, 680);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  // A still picture: Open Trash is never pressed.
  layout->addWidget(new CachesView(model, preferences, tourReport, {}));
  return holder;
}

// The page after a measuring that failed, and after one that found every
// cache empty.
QStringList writeFailedAndEmpty(const QString& area, const QTemporaryDir& scratch,
                                const std::shared_ptr<const PathPolicy>& paths) {
  QStringList written;
  PreferenceStore preferences(scratch.filePath("other-preferences.json").toStdString());
  QObject owner;
  CleanupPreferences cleanup{&owner, [] { return CleanupPreferences::Map{}; },
                             [] { return CleanupPreferences::Map{}; }};
  WorkerPool workers;
  const auto measured = [&](TourCatalog& catalog, const QString& name,
                            const std::function<bool(CleanerViewModel&)>& done) {
    catalog.release.set_value();
    CleanerViewModel model(cleanup, catalog.factory(), workers);
    model.startScan();
    if (waitFor([&] { return done(model); }))
      written += writeGalleryEntries(area, {{name, 960, [&] { return page(model, preferences); }}});
  };
  TourCatalog failing(paths);
  failing.failure = "Permission denied: ~/.cache/mozilla";
  measured(failing, "error", [](CleanerViewModel& model) { return model.errorMessage().has_value(); });
  TourCatalog empty(paths);
  empty.empty = true;
  measured(empty, "empty", [](CleanerViewModel& model) { return model.step() == AppStep::scanned; });
  return written;
}

}  // namespace

QStringList writeCachesTour(const QString& directory, const std::shared_ptr<const PathPolicy>& paths) {
  QStringList written;
  const QString area = QDir(directory).filePath("caches");
  QTemporaryDir scratch;
  TourCatalog catalog(paths);
  catalog.scratchFile = scratch.filePath("cache.bin").toStdString();
  QFile file(QString::fromStdString(catalog.scratchFile));
  if (!file.open(QIODevice::WriteOnly) || file.write("cache") != 5) return written;
  file.close();

  // The tour's own preferences: its switches write nothing of the user's.
  PreferenceStore preferences(scratch.filePath("preferences.json").toStdString());
  preferences.setString("bm.sweep.skippedTargets", "music_streaming");
  QObject owner;
  CleanupPreferences cleanup{&owner, [] { return CleanupPreferences::Map{}; },
                             [] { return CleanupPreferences::Map{}; }};
  WorkerPool workers;
  CleanerViewModel model(cleanup, catalog.factory(), workers);
  const auto make = [&] { return page(model, preferences); };

  written += writeGalleryEntries(area, {{"idle", 960, make}});
  model.startScan();
  written += writeGalleryEntries(area, {{"measuring", 960, make}});
  catalog.release.set_value();
  if (!waitFor([&] { return model.step() == AppStep::scanned; })) return written;
  for (const char* id : {"browser_caches", "ide_caches", "javascript_tools"}) model.toggleCatalogSelection(id);
  written += writeGalleryEntries(area, {{"all", 960, make}});
  model.setShowConfirmSheet(true);
  written += writeGalleryEntries(area, {{"confirm", 960, make}});
  // The result's free space is read when the clean ends, by pages already
  // on screen: one for each scheme.
  std::vector<QWidget*> shown = {make(), make()};
  model.confirmClean();
  // The clean held while it checks the ticked caches.
  if (waitFor([&] { return model.step() == AppStep::cleaning && model.progress() > 0; }))
    written += writeGalleryEntries(area, {{"cleaning", 960, make}});
  catalog.releaseClean.set_value();
  const auto reportsIn = [&] {
    for (QWidget* holder : shown)
      if (!holder->findChild<CachesView*>()->report()) return false;
    return true;
  };
  if (!waitFor([&] { return model.step() == AppStep::done && reportsIn(); })) {
    qDeleteAll(shown);
    return written;
  }
  size_t next = 0;
  written += writeGalleryEntries(area, {{"result", 960, [&] { return shown[next++]; }}});
  written += writeFailedAndEmpty(area, scratch, paths);
  return written;
}

}  // namespace bm
