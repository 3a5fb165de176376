#include "model/ScanModel.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "base/ByteFormat.h"
#include "base/SaturatingAdd.h"
#include "disk/StorageProbe.h"
#include "disk/qt/SystemDataCenter.h"
#include "model/RelativeTimeText.h"
#include "model/ScanRules.h"
#include "model/StorageBar.h"
#include "platform/Home.h"
#include "platform/PreferenceStore.h"
#include "platform/SystemNames.h"
#include "platform/Trash.h"
#include "platform/qt/WorkerPool.h"
#include "scan/SpaceScanService.h"
#include "scan/Verdicts.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/WorkCenter.h"

namespace bm {

ScanModel::Environment ScanModel::Environment::live() {
  Environment env;
  env.probeStorage = [](bool homeAccess, bool measureDeveloper) {
    return bm::probeStorage(homeAccess, measureDeveloper);
  };
  env.preferences = &PreferenceStore::shared();
  env.workCenter = &WorkCenter::shared();
  env.outsideHomeBytes = [] { return SystemDataCenter::shared().outsideHomeBytes(); };
  env.now = Date::now;
  env.homeFolder = trimTrailingSlashes(userHomePath());
  env.trashFolder = Trash::homeTrashPath();
  env.runInBackground = [](std::function<void()> work) { WorkerPool::shared().submit(std::move(work)); };
  return env;
}

ScanModel::ScanModel(std::shared_ptr<VaultService> vault, ReclaimJournal* journal, ReadStorage readStorage,
                     Environment environment, QObject* parent)
    : QObject(parent),
      spaceService_(environment.folderAccess ? std::make_shared<SpaceScanService>(*environment.folderAccess)
                                             : std::make_shared<SpaceScanService>()),
      vault_(std::move(vault)),
      journalStore_(journal),
      readStorage_(std::move(readStorage)),
      env_(std::move(environment)),
      planningGeneration_(Uuid::random()) {
  if (!readStorage_) readStorage_ = env_.probeStorage;
  if (env_.preferences) lastHome_ = loadHomeMeasurement(*env_.preferences);
}

ScanModel::~ScanModel() {
  // A scan still running has nobody to report to.
  scanStop_.request_stop();
  if (meter_) meter_->stop();
  cancelPlanningTask();
  // Nobody is left to finish the job of a plan or move in flight.
  if (workJob_) workCenter().remove(*workJob_);
}

const std::string& ScanModel::volumeName() {
  static const std::string name = systemNames::rootVolumeName();
  return name;
}

// --- Plain assignments -------------------------------------------------------

void ScanModel::setApplicationsBytes(std::optional<uint64_t> bytes) {
  assign(applicationsBytes_, bytes, &ScanModel::applicationsBytesChanged);
  saveHomeMeasurement();
}

void ScanModel::setHoldsPreview(bool holds) {
  assign(holdsPreview_, holds, &ScanModel::holdsPreviewChanged);
}

void ScanModel::setPageNotice(std::optional<std::string> notice) {
  assign(pageNotice_, std::move(notice), &ScanModel::pageNoticeChanged);
}

void ScanModel::setSelection(std::set<std::string> selection) {
  assign(selection_, std::move(selection), &ScanModel::selectionChanged);
}

void ScanModel::setExpandedPath(std::optional<std::string> path) {
  assign(expandedPath_, std::move(path), &ScanModel::expandedPathChanged);
}

// --- Home measurement and storage refresh ------------------------------------

std::optional<ScanModel::HomeMeasurement> ScanModel::loadHomeMeasurement(const PreferenceStore& preferences) {
  std::optional<std::string> data = preferences.dataValue(lastMeasurementKey);
  if (!data) return std::nullopt;
  return decodeHomeMeasurement(*data);
}

void ScanModel::saveHomeMeasurement() {
  if (holdsPreview_ || !hasScanned_ || wasTruncated_ || homeFootprintBytes_ == 0) return;
  HomeMeasurement measurement{homeFootprintBytes_, applicationsBytes_, env_.now(),
                              scannedCount_ > 0 ? std::optional<int64_t>(scannedCount_) : std::nullopt};
  assign(lastHome_, std::optional<HomeMeasurement>(measurement), &ScanModel::lastHomeChanged);
  if (env_.preferences) env_.preferences->setData(lastMeasurementKey, encodeHomeMeasurement(measurement));
}

std::optional<uint64_t> ScanModel::knownHomeFootprintBytes() const {
  if (hasScanned_) return homeFootprintBytes_ > 0 ? std::optional<uint64_t>(homeFootprintBytes_) : std::nullopt;
  if (lastHome_) return lastHome_->homeFootprintBytes;
  return std::nullopt;
}

std::optional<uint64_t> ScanModel::knownApplicationsBytes() const {
  if (applicationsBytes_) return applicationsBytes_;
  if (lastHome_) return lastHome_->applicationsBytes;
  return std::nullopt;
}

void ScanModel::refreshStorage(bool homeAccessAvailable) {
  QPointer<ScanModel> self(this);
  auto probe = env_.probeStorage;
  env_.runInBackground([this, self, probe, homeAccessAvailable] {
    std::optional<StorageReport> report = probe(homeAccessAvailable, false);
    postToMainThread(self, [this, report = std::move(report), homeAccessAvailable] {
      // The quick report only fills an empty bar.
      if (!storage_) assign(storage_, report, &ScanModel::storageChanged);
      if (homeAccessAvailable) refreshFullStorage(true);
    });
  });
}

void ScanModel::refreshFullStorage(bool homeAccessAvailable) {
  QPointer<ScanModel> self(this);
  auto read = readStorage_;
  env_.runInBackground([this, self, read, homeAccessAvailable] {
    std::optional<StorageReport> report = read(homeAccessAvailable, true);
    postToMainThread(self, [this, report = std::move(report)] {
      // A running scan stores its own report when it ends.
      if (report && !isScanning_) assign(storage_, report, &ScanModel::storageChanged);
    });
  });
}

// --- Selection of findings ----------------------------------------------------

std::vector<Finding> ScanModel::rankedFindings() const {
  return rankFindings(findings_, env_.homeFolder);
}

uint64_t ScanModel::selectedBytes() const {
  uint64_t total = 0;
  for (const Finding& finding : findings_)
    if (selection_.contains(finding.url)) total = saturatingAdd(total, finding.physicalBytes);
  return total;
}

void ScanModel::toggleSelection(const Finding& finding) {
  if (!finding.actionable || deniedPaths_.contains(finding.url)) return;
  const BMVerdict verdict =
      displayVerdict(finding.url, finding.verdict == CatalogVerdict::catalogued, finding.risk, finding.isUserData);
  if (verdict == BMVerdict::yoursAlready || verdict == BMVerdict::protectedItem) return;
  std::set<std::string> selection = selection_;
  if (!selection.erase(finding.url)) selection.insert(finding.url);
  setSelection(std::move(selection));
}

void ScanModel::clearSelection() {
  setSelection({});
}

void ScanModel::planSelectedFindings() {
  std::vector<std::string> paths;
  for (const Finding& finding : findings_)
    if (selection_.contains(finding.url)) paths.push_back(finding.url);
  planReclaim(paths, "Findings", BMSection::findings);
}

void ScanModel::returnToBrowsing() {
  if (isPuttingBack_ || stage_ == Stage::browsing) return;
  if (stage_ == Stage::planning) {
    // Leaving a plan midway abandons it: its work stops and its job goes.
    stopWork();
  } else if (stage_ == Stage::working) {
    // A move cannot be left half done: ask it to stop; its ending shows what
    // moved (with Put Back) or returns to browsing.
    stopJob();
  } else {
    setStage(Stage::browsing);
  }
}

// --- Storage bar and home summary ---------------------------------------------

std::vector<StorageBarPiece> ScanModel::storageSegments() const {
  StorageBarInputs inputs;
  inputs.storage = storage_ ? &*storage_ : nullptr;
  inputs.hasScanned = hasScanned_;
  inputs.wasTruncated = wasTruncated_;
  inputs.hasSavedHome = lastHome_.has_value();
  inputs.home = knownHomeFootprintBytes().value_or(0);
  inputs.apps = knownApplicationsBytes().value_or(0);
  inputs.outside = env_.outsideHomeBytes;
  return storageBarPieces(inputs);
}

std::string ScanModel::homeSummary() const {
  if (!storage_ || storage_->totalCapacity == 0) return "Measuring this volume…";
  std::string text = volumeName() + " · " + formatByteCount(storage_->totalCapacity);
  if (hasScanned_ || !lastHome_) return text;
  const auto seconds = static_cast<int64_t>(std::trunc(lastHome_->measuredAt.secondsSince1970));
  return text + " · home folder measured " + relativeTimeText(seconds, env_.now());
}

}  // namespace bm
