/*
 * Takes readings of a volume's free space in the background, keeps the ones worth keeping, and
 * works out the week's growth and the forecast from them. Timers start jobs whose results come
 * back to land(), which updates the shown figures first and then offers the sample to record().
 * The stored history is loaded once by the store; until applyLoaded() has run, new samples and
 * snapshots wait in pending lists. What is kept is saved, and the setters emit their signals only
 * when a value differs. The snapshot list is shared with running saves, so edits go through
 * ownSnapshots().
 */
#include "disk/qt/GrowthHistory.h"

#include <QThread>
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "disk/GrowthHistoryRules.h"
#include "disk/GrowthHistoryStore.h"
#include "disk/GrowthMath.h"
#include "disk/GrowthTexts.h"
#include "disk/qt/GrowthWords.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/Volume.h"
#include "platform/qt/MainThread.h"
#include "scan/SpaceTree.h"

namespace bm {
namespace {

std::optional<QString> qtText(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return QString::fromStdString(*text);
}

}  // namespace

GrowthHistory::Environment GrowthHistory::Environment::live(std::string home, WorkerPool& workers) {
  Environment env;
  env.now = [] { return Date::now(); };
  // The bm:: is needed, because here the plain name would find the Environment field. This lambda
  // copies home and the next one moves it, so their order matters.
  env.readVolume = [home](Date date) { return bm::readVolume(home, date); };
  env.lookAtVolume = [home = std::move(home)](Date date) -> std::optional<GrowthSample> {
    const std::optional<VolumeSpace> space = volumeSpace(home);
    // A capacity of zero counts as no answer, so no sample is built on it.
    if (!space || space->capacity == 0) return std::nullopt;
    return GrowthSample(date, space->available, space->available, space->capacity);
  };
  env.runInBackground = workers.runner();
  return env;
}

// The two jobs are initialised from env_.runInBackground, so env_ must stay declared before them
// in the class.
GrowthHistory::GrowthHistory(std::optional<std::string> filePath, Environment environment, QObject* parent)
    : QObject(parent),
      env_(std::move(environment)),
      filePath_(std::move(filePath)),
      snapshots_(std::make_shared<std::vector<FolderSnapshot>>()),
      volumeName_(QStringLiteral("Linux")),
      forecastStatus_{ForecastStatus::Collecting{0}} {
  if (filePath_) store_ = std::make_shared<GrowthHistoryStore>(*filePath_, env_.runInBackground);
  // With a runner that works on the calling thread, applyLoaded() finishes inside this
  // constructor. Its signals then go out before a caller can connect, so callers should read the
  // values once after construction.
  startLoading();
}

GrowthHistory::~GrowthHistory() {
  // Waits for the saves already asked for, so a change made just before the end is not cut off.
  if (store_) store_->flush();
}

std::vector<GrowthSample> GrowthHistory::samples(double within, Date endingAt) const {
  const Date start = endingAt.addingSeconds(-within);
  std::vector<GrowthSample> picked;
  for (const GrowthSample& sample : samples_)
    if (sample.date >= start && sample.date <= endingAt) picked.push_back(sample);
  return picked;
}

void GrowthHistory::startTimer() {
  if (timer_) return;
  takeReading();
  timer_ = new QTimer(this);
  timer_->setTimerType(Qt::VeryCoarseTimer);
  // QTimer counts in milliseconds: 900 seconds become 900,000.
  timer_->setInterval(readingInterval * 1000);
  connect(timer_, &QTimer::timeout, this, [this] { takeReading(); });
  timer_->start();
}

void GrowthHistory::startChecking() {
  if (checkTimer_ || !filePath_ || !env_.lookAtVolume) return;
  checkTimer_ = new QTimer(this);
  checkTimer_->setTimerType(Qt::VeryCoarseTimer);
  checkTimer_->setInterval(checkInterval * 1000);
  connect(checkTimer_, &QTimer::timeout, this, &GrowthHistory::checkVolume);
  checkTimer_->start();
}

void GrowthHistory::checkVolume() {
  // This comes before the guards, so the age text moves on even while a job is still running.
  refreshAge();
  if (!filePath_ || !env_.lookAtVolume || checkJob_.isRunning() || readingJob_.isRunning()) return;
  // The worker's lambda holds copies of the two functions and never touches this object. The date
  // is taken on the worker, at the moment of the look rather than when the job was queued.
  checkJob_.start<std::optional<GrowthSample>>(
      [now = env_.now, look = env_.lookAtVolume](const BMJob::Context&) { return look(now()); },
      [this](BMJob::Result<std::optional<GrowthSample>> result) {
        // There are two optionals here: the outer one is empty when the job gave no value, the
        // inner one when the look found nothing.
        if (result.value && *result.value) lookedAtVolume(**result.value);
      });
}

// The look itself is neither stored nor shown; it only decides whether to ask for a full reading.
void GrowthHistory::lookedAtVolume(const GrowthSample& look) {
  // The move that makes a new reading the one shown is the one worth a
  // reading: smaller ones would not change a figure.
  if (current_ && !isMeaningfulChange(current_, look)) return;
  takeReading();
}

void GrowthHistory::takeReading() {
  if (!filePath_ || readingJob_.isRunning()) return;
  readingJob_.start<std::optional<GrowthReading>>(
      [now = env_.now, read = env_.readVolume](const BMJob::Context&) { return read(now()); },
      // A volume that cannot be read gives no reading this time.
      [this](BMJob::Result<std::optional<GrowthReading>> result) {
        land(result.value ? std::move(*result.value) : std::nullopt);
      });
}

// current_ follows each successful reading, while latest_ moves only on a meaningful change, so
// the two can differ.
void GrowthHistory::land(std::optional<GrowthReading> reading) {
  if (!reading) return;
  const GrowthSample& sample = reading->sample;
  if (isMeaningfulChange(latest_, sample)) setLatest(sample);
  setCurrent(sample);
  setTrayText(QString::fromStdString(shortByteText(sample.free)));
  if (reading->name) {
    const QString name = QString::fromStdString(*reading->name);
    if (name != volumeName_) {
      volumeName_ = name;
      emit volumeNameChanged();
    }
  }
  // Until the file is loaded, samples_ is not the real history to judge a sample against, so the
  // sample waits.
  if (!loaded_)
    pendingReadings_.push_back(sample);
  else if (record(sample))
    refresh(env_.now());
  // This comes last, so the handler finds the figures already updated.
  if (onReading_) onReading_(sample);
}

// Returns whether the sample was kept. It leaves refresh() to the caller, so applyLoaded() can
// replay several waiting samples and work out the growth and forecast once.
bool GrowthHistory::record(const GrowthSample& sample) {
  if (recordVerdict(samples_, sample) != RecordVerdict::recorded) return false;
  const Date reference = retentionReference(samples_, sample.date);
  setSamples(samplesRecording(samples_, sample));
  const Date oldest = reference.addingSeconds(-GrowthMath::retention);
  // Looking first avoids needless work: ownSnapshots() may copy the whole list, so it is called
  // only when some snapshot is too old.
  if (std::any_of(snapshots_->begin(), snapshots_->end(), [&](const FolderSnapshot& s) { return s.date < oldest; })) {
    std::vector<FolderSnapshot>& snapshots = ownSnapshots();
    snapshots = GrowthMath::retainedSnapshots(std::move(snapshots), reference);
    emit snapshotsChanged();
  }
  save();
  return true;
}

bool GrowthHistory::hasWeekOfHistory() const {
  return bm::hasWeekOfHistory(samples_, *snapshots_, env_.now());
}

std::optional<int64_t> GrowthHistory::growth(const std::string& path) const {
  return GrowthMath::folderGrowth(path, *snapshots_, env_.now());
}

void GrowthHistory::recordScanFolders(const SpaceTree* tree, const std::vector<Finding>& findings,
                                      const std::string& homePath, Date date) {
  FolderSnapshot snapshot{date, FolderSnapshot::Source::scan, {}};
  if (tree && !tree->isTruncated)
    FolderSnapshot::collectFolders(tree->root, 1, snapshot.folders);
  else
    snapshot.folders = scanSnapshotFolders(findings, homePath);
  addSnapshot(snapshot);
}

void GrowthHistory::recordSweepFolders(const PathPolicy& paths, const std::vector<SweepTile>& tiles, Date date) {
  addSnapshot({date, FolderSnapshot::Source::sweep, sweepSnapshotFolders(paths, tiles)});
}

void GrowthHistory::addSnapshot(const FolderSnapshot& snapshot) {
  if (snapshot.folders.empty()) return;
  if (!loaded_) {
    pendingSnapshots_.push_back(snapshot);
    return;
  }
  // The merge edits the list in place while a save may still be reading it, hence ownSnapshots().
  // A merge that changes nothing emits and saves nothing.
  if (!mergeSnapshot(ownSnapshots(), snapshot)) return;
  emit snapshotsChanged();
  refresh(env_.now());
  save();
}

void GrowthHistory::flushSaves() {
  if (store_) store_->flush();
}

void GrowthHistory::refresh(Date now) {
  std::optional<WeekGrowth> week = computeWeekGrowth(samples_, *snapshots_, now);
  if (week != weekGrowth_) {
    weekGrowth_ = std::move(week);
    emit weekGrowthChanged();
  }
  ForecastStatus status = computeForecastStatus(samples_, now, lowSpaceThreshold);
  if (!(status == forecastStatus_)) {
    forecastStatus_ = std::move(status);
    emit forecastStatusChanged();
  }
}

void GrowthHistory::startLoading() {
  if (!store_) {
    loaded_ = true;
    return;
  }
  QThread* home = thread();
  // The worker shares ownership of the store, so the store lives through the load even if this
  // object goes first.
  env_.runInBackground([self = QPointer<GrowthHistory>(this), store = store_, home] {
    std::optional<GrowthHistoryStored> stored = store->load();
    if (QThread::currentThread() == home) {  // the environment ran it on this thread
      if (self) self->applyLoaded(std::move(stored));
      return;
    }
    // applyLoaded() writes fields and emits signals that belong to the main thread, so the result
    // has to cross over. The lambda is mutable so that it can move the loaded data out of its
    // capture.
    postToMainThread(self, [self, stored = std::move(stored)]() mutable { self->applyLoaded(std::move(stored)); });
  });
}

void GrowthHistory::applyLoaded(std::optional<GrowthHistoryStored> stored) {
  const Date now = env_.now();
  if (stored) {
    std::vector<GrowthSample> samples;
    samples.reserve(stored->samples.size());
    // Starts at now and only moves forward: with the clock at day 100 and a stored sample from day
    // 103, retention counts from day 103.
    Date reference = now;
    for (const GrowthHistoryStored::Sample& s : stored->samples) {
      samples.push_back(GrowthHistoryStored::sample(s));
      reference = std::max(reference, samples.back().date);
    }
    // Counted from the newest entry when the clock is behind it, so nothing
    // is dropped for lying in the clock's future.
    setSamples(GrowthMath::retainedSamples(samples, reference));
    std::vector<FolderSnapshot>& snapshots = ownSnapshots();
    snapshots = GrowthMath::retainedSnapshots(std::move(stored->snapshots), reference);
    if (!snapshots.empty()) emit snapshotsChanged();
    // A reading that landed during the load has already set these figures, and an older stored one
    // must not replace it.
    if (!latest_ && !samples_.empty()) {
      setLatest(samples_.back());
      setCurrent(samples_.back());
      setTrayText(QString::fromStdString(shortByteText(latest_->free)));
    }
  }
  // This must be set before the replay below, because save() does nothing while it is false and
  // the waiting items would stay unsaved.
  loaded_ = true;
  for (const GrowthSample& sample : std::exchange(pendingReadings_, {})) record(sample);
  for (const FolderSnapshot& snapshot : std::exchange(pendingSnapshots_, {}))
    if (mergeSnapshot(ownSnapshots(), snapshot)) {
      emit snapshotsChanged();
      save();
    }
  refresh(now);
}

void GrowthHistory::save() {
  // A save during loading would write the still empty lists over the stored history.
  if (!store_ || !loaded_) return;
  // The snapshots are handed over as a shared pointer, not a copy. The raised use count is what
  // tells ownSnapshots() to copy before the next edit.
  store_->save(samples_, std::shared_ptr<const std::vector<FolderSnapshot>>(snapshots_),
               [self = QPointer<GrowthHistory>(this)](std::optional<std::string> error) {
                 postToMainThread(self, [self, error] { self->setLastSaveError(qtText(error)); });
               });
}

void GrowthHistory::setSamples(std::vector<GrowthSample> samples) {
  if (samples == samples_) return;
  samples_ = std::move(samples);
  emit samplesChanged();
}

// Copy on write: a use count above 1 means someone else still holds the list, so the edit goes to
// a fresh copy. A reference taken earlier may then point to the old list, so don't keep one across
// calls.
std::vector<FolderSnapshot>& GrowthHistory::ownSnapshots() {
  if (snapshots_.use_count() > 1) snapshots_ = std::make_shared<std::vector<FolderSnapshot>>(*snapshots_);
  return *snapshots_;
}

void GrowthHistory::setLatest(const std::optional<GrowthSample>& latest) {
  if (latest == latest_) return;
  latest_ = latest;
  emit latestChanged();
}

void GrowthHistory::setCurrent(const GrowthSample& sample) {
  if (current_ == sample) return;
  current_ = sample;
  emit currentChanged();
  // The age follows at once instead of waiting for the next look; listeners to currentChanged
  // still see the old text.
  refreshAge();
}

void GrowthHistory::refreshAge() {
  QString age = current_ ? GrowthWords::readingAge(current_->date, env_.now()) : QString();
  if (age == readingAge_) return;
  readingAge_ = std::move(age);
  emit readingAgeChanged();
}

void GrowthHistory::setTrayText(const std::optional<QString>& text) {
  if (text == trayText_) return;
  trayText_ = text;
  emit trayTextChanged();
}

void GrowthHistory::setLastSaveError(const std::optional<QString>& error) {
  if (error == lastSaveError_) return;
  lastSaveError_ = error;
  emit lastSaveErrorChanged();
}

}  // namespace bm
