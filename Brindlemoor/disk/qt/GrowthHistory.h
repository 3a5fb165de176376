#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk/GrowthForecast.h"
#include "disk/GrowthHistoryFile.h"
#include "disk/GrowthReading.h"
#include "disk/GrowthRecords.h"
#include "jobs/qt/BMJob.h"
#include "platform/Date.h"
#include "scan/SpaceGrowthProviding.h"

namespace bm {

class GrowthHistoryStore;
class PathPolicy;
struct Finding;
struct SpaceTree;
struct SweepTile;

// The memory of free space: a reading of the home folder's volume every 15
// minutes, folder snapshots after scans and Sweeps, both kept for 90 days in
// growth.json, and what follows from them (the week's growth, the fill-up
// forecast). The app's context holds the one; main thread only.
//
// The app shell calls startTimer() and startChecking() once at launch, sets
// onReading for the low-disk check, and flushSaves() at quit. The space map
// reads it through SpaceGrowthProviding.
//
// `current` is the one free-space figure every view shows (Today, the
// sidebar, the tray, the companion's popup): the newest reading, whoever
// asked for it, with its age in `readingAge`.
class GrowthHistory : public QObject, public SpaceGrowthProviding {
  Q_OBJECT
  Q_PROPERTY(std::vector<bm::GrowthSample> samples READ samples NOTIFY samplesChanged)
  Q_PROPERTY(std::vector<bm::FolderSnapshot> snapshots READ snapshots NOTIFY snapshotsChanged)
  Q_PROPERTY(std::optional<bm::GrowthSample> latest READ latest NOTIFY latestChanged)
  Q_PROPERTY(std::optional<bm::GrowthSample> current READ current NOTIFY currentChanged)
  Q_PROPERTY(QString readingAge READ readingAge NOTIFY readingAgeChanged)
  Q_PROPERTY(QString volumeName READ volumeName NOTIFY volumeNameChanged)
  Q_PROPERTY(std::optional<QString> trayText READ trayText NOTIFY trayTextChanged)
  Q_PROPERTY(std::optional<bm::WeekGrowth> weekGrowth READ weekGrowth NOTIFY weekGrowthChanged)
  Q_PROPERTY(bm::ForecastStatus forecastStatus READ forecastStatus NOTIFY forecastStatusChanged)
  Q_PROPERTY(std::optional<QString> lastSaveError READ lastSaveError NOTIFY lastSaveErrorChanged)

 public:
  // What the history needs of its surroundings; tests give their own.
  struct Environment {
    std::function<Date()> now;
    // One look at the volume, given the moment it is taken; runs off the
    // main thread.
    std::function<std::optional<GrowthReading>(Date)> readVolume;
    // A quick look at the volume's free space (one statvfs call), given the
    // moment it is taken; runs off the main thread. Nothing: no looks.
    std::function<std::optional<GrowthSample>(Date)> lookAtVolume;
    // Runs work off the main thread.
    BMJob::Runner runInBackground;

    // The volume of `home`, on `workers`.
    static Environment live(std::string home, WorkerPool& workers);
  };
  using ReadingHandler = std::function<void(const GrowthSample&)>;

  static constexpr int readingInterval = 900;  // seconds
  static constexpr int checkInterval = 60;     // seconds between looks at the volume

  // Loads the file off the calling thread (at once, when the environment runs
  // work on the calling thread); until it is loaded the history looks empty,
  // and readings and snapshots that arrive meanwhile are kept once it is.
  // Without a path the history has no file: it stays empty and takes no
  // readings.
  GrowthHistory(std::optional<std::string> filePath, Environment environment, QObject* parent = nullptr);
  ~GrowthHistory() override;

  const std::vector<GrowthSample>& samples() const { return samples_; }
  const std::vector<FolderSnapshot>& snapshots() const { return *snapshots_; }
  const std::optional<GrowthSample>& latest() const { return latest_; }
  // The newest reading (the last one kept, until one is taken).
  const std::optional<GrowthSample>& current() const { return current_; }
  // How old `current` is: "just now", "12 min ago", "3 h ago", then its
  // date and time; empty without a reading. Follows the clock when a reading
  // lands, at each look at the volume and at refreshAge().
  const QString& readingAge() const { return readingAge_; }
  void refreshAge();
  QString volumeName() const { return volumeName_; }
  const std::optional<QString>& trayText() const { return trayText_; }
  const std::optional<WeekGrowth>& weekGrowth() const { return weekGrowth_; }
  const ForecastStatus& forecastStatus() const { return forecastStatus_; }
  // The last save's failure, until a save succeeds.
  const std::optional<QString>& lastSaveError() const { return lastSaveError_; }
  const std::optional<std::string>& filePath() const { return filePath_; }
  // The file has been read (or there is none).
  bool isLoaded() const { return loaded_; }

  // The readings dated from endingAt − within to endingAt, both included.
  std::vector<GrowthSample> samples(double within, Date endingAt) const;

  // A reading at once, then one every 15 minutes; a second call does nothing.
  void startTimer();
  bool isTimerRunning() const { return timer_ != nullptr; }
  // One reading unless one is under way or there is no file (dropped, not
  // queued).
  void takeReading();
  bool isReading() const { return readingJob_.isRunning(); }
  // A look at the volume every minute from now on (a second call does
  // nothing): a reading whenever free space moved as far as a new reading
  // must move to be shown, so a large change elsewhere on the disk reaches
  // every figure within about a minute, not at the next 15-minute reading.
  void startChecking();
  bool isChecking() const { return checkTimer_ != nullptr; }
  // One look now (dropped while a look or a reading is under way).
  void checkVolume();
  bool isLookingAtVolume() const { return checkJob_.isRunning(); }
  // Told of every successful reading, kept or not.
  void setOnReading(ReadingHandler handler) { onReading_ = std::move(handler); }

  bool hasWeekOfHistory() const override;
  // The growth of the scan folder whose key is `path`, over about a week.
  std::optional<int64_t> growth(const std::string& path) const override;

  // Snapshots after a finished home scan (the folders of the space tree when
  // there is a whole one, else of the findings directly in the home folder)
  // and after a Sweep of the home of `paths`.
  void recordScanFolders(const SpaceTree* tree, const std::vector<Finding>& findings, const std::string& homePath,
                         Date date);
  void recordSweepFolders(const PathPolicy& paths, const std::vector<SweepTile>& tiles, Date date);
  // Merges a snapshot (one without folders changes nothing), then refreshes
  // and saves.
  void addSnapshot(const FolderSnapshot& snapshot);

  // Waits until every save asked for has landed or failed (quit, tests).
  void flushSaves();

 signals:
  void samplesChanged();
  void snapshotsChanged();
  void latestChanged();
  void currentChanged();
  void readingAgeChanged();
  void volumeNameChanged();
  void trayTextChanged();
  void weekGrowthChanged();
  void forecastStatusChanged();
  void lastSaveErrorChanged();

 private:
  void startLoading();
  void applyLoaded(std::optional<GrowthHistoryStored> stored);
  void save();
  void refresh(Date now);
  void land(std::optional<GrowthReading> reading);
  bool record(const GrowthSample& sample);
  void setSamples(std::vector<GrowthSample> samples);
  // The list to change in place: copied first while a save still holds it.
  std::vector<FolderSnapshot>& ownSnapshots();
  void setLatest(const std::optional<GrowthSample>& latest);
  void setCurrent(const GrowthSample& sample);
  void lookedAtVolume(const GrowthSample& look);
  void setTrayText(const std::optional<QString>& text);
  void setLastSaveError(const std::optional<QString>& error);

  Environment env_;
  BMJob readingJob_{this, env_.runInBackground};
  BMJob checkJob_{this, env_.runInBackground};
  std::optional<std::string> filePath_;
  std::shared_ptr<GrowthHistoryStore> store_;  // shared with the loading worker
  std::vector<GrowthSample> samples_;
  // Shared with saves in flight, which encode it off the main thread.
  std::shared_ptr<std::vector<FolderSnapshot>> snapshots_;
  std::optional<GrowthSample> latest_;
  std::optional<GrowthSample> current_;
  QString readingAge_;
  QString volumeName_;
  std::optional<QString> trayText_;
  std::optional<WeekGrowth> weekGrowth_;
  ForecastStatus forecastStatus_;
  std::optional<QString> lastSaveError_;
  ReadingHandler onReading_;
  QTimer* timer_ = nullptr;
  QTimer* checkTimer_ = nullptr;
  bool loaded_ = false;
  // What arrived before the file was read, kept once it is.
  std::vector<GrowthSample> pendingReadings_;
  std::vector<FolderSnapshot> pendingSnapshots_;
};

}  // namespace bm
