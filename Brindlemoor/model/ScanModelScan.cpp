// The home scan of ScanModel: start, progress, ending.
#include <QTimer>
#include <algorithm>

#include "cleanup/CleaningError.h"
#include "model/ScanModel.h"
#include "model/ScanRules.h"
#include "platform/qt/MainThread.h"
#include "scan/SpaceScanService.h"

namespace bm {

struct ScanModel::ScanEnding {
  std::optional<SpaceScanResult> result;
  bool cancelled = false;
  std::optional<std::string> error;  // the failure's description
  std::optional<StorageReport> storage;
};

void ScanModel::startScan(DistributionMode distribution, bool homeAccessAvailable, double budgetSeconds) {
  if (isScanning_ || stage_ == Stage::working || isPuttingBack_) return;
  stopWork();
  assign(isScanning_, true, &ScanModel::isScanningChanged);
  assign(budgetSeconds_, budgetSeconds, &ScanModel::budgetSecondsChanged);
  assign(hasScanned_, false, &ScanModel::hasScannedChanged);
  assign(wasTruncated_, false, &ScanModel::wasTruncatedChanged);
  assign(skippedPaths_, {}, &ScanModel::skippedPathsChanged);
  setPageNotice(std::nullopt);
  assign(rootUnreadable_, false, &ScanModel::rootUnreadableChanged);
  assign(deniedPaths_, {}, &ScanModel::deniedPathsChanged);
  setSelection({});
  setExpandedPath(std::nullopt);
  setStage(Stage::browsing);
  assign(scannedCount_, int64_t{0}, &ScanModel::scannedCountChanged);
  assign(currentPath_, {}, &ScanModel::currentPathChanged);
  assign(biggestSoFar_, {}, &ScanModel::biggestSoFarChanged);
  assign(elapsed_, 0.0, &ScanModel::elapsedChanged);
  startElapsedTimer();
  scanStop_ = std::stop_source();
  runScan(distribution, homeAccessAvailable, env_.homeFolder, budgetSeconds, scanStop_.get_token());
}

void ScanModel::stopScan() {
  scanStop_.request_stop();
}

void ScanModel::runScan(DistributionMode distribution, bool homeAccessAvailable, const std::string& folder,
                        double budget, std::stop_token stop) {
  QPointer<ScanModel> self(this);
  auto service = spaceService_;
  auto probe = env_.probeStorage;
  env_.runInBackground([this, self, service, probe, distribution, homeAccessAvailable, folder, budget, stop] {
    // Scanner threads only copy each event and queue it; they never wait.
    auto handler = [this, self](const ProgressEvent& event) {
      postToMainThread(self, [this, event] { applyScanEvent(event); });
    };
    ScanEnding ending;
    try {
      ending.result = service->scan(folder, distribution, budget, handler, stop);
    } catch (const CleaningError& error) {
      if (error.kind() == CleaningError::Kind::cancelled)
        ending.cancelled = true;
      else
        ending.error = error.what();
    } catch (const std::exception& error) {
      ending.error = error.what();
    }
    // The storage probe runs whatever became of the scan.
    ending.storage = probe(homeAccessAvailable, false);
    postToMainThread(self, [this, ending = std::make_shared<ScanEnding>(std::move(ending)),
                            homeAccessAvailable]() mutable { finishScan(std::move(*ending), homeAccessAvailable); });
  });
}

void ScanModel::finishScan(ScanEnding ending, bool homeAccessAvailable) {
  if (ending.result) {
    OpenScanResult& open = ending.result->openScan;
    applySpaceTree(std::make_shared<const SpaceTree>(std::move(ending.result->tree)));
    assign(findings_, std::move(open.topFindings), &ScanModel::findingsChanged);
    assign(homeBytes_, open.totalPhysicalBytes, &ScanModel::homeBytesChanged);
    assign(homeFootprintBytes_, open.totalPhysicalBytes - std::min(open.cloneSharedBytes, open.totalPhysicalBytes),
           &ScanModel::homeFootprintBytesChanged);
    assign(storage_, std::move(ending.storage), &ScanModel::storageChanged);
    const auto counted = static_cast<int64_t>(std::min<uint64_t>(open.scannedNodeCount, INT64_MAX));
    assign(scannedCount_, std::max(scannedCount_, counted), &ScanModel::scannedCountChanged);
    applyScanWarnings(open.warnings);
    assign(rootUnreadable_, open.scannedNodeCount == 0 && !skippedPaths_.empty(), &ScanModel::rootUnreadableChanged);
    assign(hasScanned_, true, &ScanModel::hasScannedChanged);
    saveHomeMeasurement();
  } else {
    assign(storage_, std::move(ending.storage), &ScanModel::storageChanged);
    if (ending.error)
      setPageNotice("The scan couldn't finish: " + *ending.error + " Nothing on your disk was changed.");
  }
  assign(isScanning_, false, &ScanModel::isScanningChanged);
  assign(currentPath_, {}, &ScanModel::currentPathChanged);
  stopElapsedTimer();
  if (homeAccessAvailable) refreshFullStorage(true);
}

void ScanModel::handleScanEvent(const ProgressEvent& event) {
  // Scanner threads only copy the event and queue it; they never wait.
  postToMainThread(QPointer<ScanModel>(this), [this, event] { applyScanEvent(event); });
}

void ScanModel::applyScanEvent(const ProgressEvent& event) {
  if (event.kind == ProgressKind::bigItem) {
    if (event.currentTarget && event.bytesProcessed != 0) noteBigItem(*event.currentTarget, event.bytesProcessed);
    return;
  }
  if (event.currentTarget && !event.currentTarget->empty())
    assign(currentPath_, event.currentTarget, &ScanModel::currentPathChanged);
  const auto count = static_cast<int64_t>(std::min<uint64_t>(event.itemsProcessed, INT64_MAX));
  if (count > scannedCount_) assign(scannedCount_, count, &ScanModel::scannedCountChanged);
}

void ScanModel::noteBigItem(const std::string& path, uint64_t bytes) {
  assign(biggestSoFar_, bm::noteBigItem(biggestSoFar_, path, bytes), &ScanModel::biggestSoFarChanged);
}

void ScanModel::applyScanWarnings(const std::vector<ScanWarning>& warnings) {
  for (const ScanWarning& warning : warnings) {
    ScanWarningEffect effect = scanWarningEffect(warning);
    if (effect.truncated) assign(wasTruncated_, true, &ScanModel::wasTruncatedChanged);
    if (effect.skipped &&
        std::find(skippedPaths_.begin(), skippedPaths_.end(), *effect.skipped) == skippedPaths_.end()) {
      skippedPaths_.push_back(*effect.skipped);
      emit skippedPathsChanged();
    }
  }
}

void ScanModel::applySpaceTree(std::shared_ptr<const SpaceTree> tree) {
  assign(spaceTree_, std::move(tree), &ScanModel::spaceTreeChanged);
  raiseSpaceTreeGeneration();
  assign(spaceTreeIsStale_, false, &ScanModel::spaceTreeIsStaleChanged);
  assign(lastSpaceMoves_, {}, &ScanModel::lastSpaceMovesChanged);
}

void ScanModel::raiseSpaceTreeGeneration() {
  ++spaceTreeGeneration_;
  emit spaceTreeGenerationChanged();
}

void ScanModel::startElapsedTimer() {
  stopElapsedTimer();
  scanStartedAt_ = env_.now();
  elapsedTimer_ = new QTimer(this);
  elapsedTimer_->setTimerType(Qt::PreciseTimer);
  elapsedTimer_->setInterval(120);
  connect(elapsedTimer_, &QTimer::timeout, this, [this] {
    if (!isScanning_) return stopElapsedTimer();
    assign(elapsed_, env_.now().secondsSince(scanStartedAt_), &ScanModel::elapsedChanged);
  });
  elapsedTimer_->start();
}

void ScanModel::stopElapsedTimer() {
  if (!elapsedTimer_) return;
  elapsedTimer_->stop();
  elapsedTimer_->deleteLater();
  elapsedTimer_ = nullptr;
}

std::optional<double> ScanModel::scanFraction() const {
  if (!isScanning_) return std::nullopt;
  return estimateScanFraction(scannedCount_, lastHome_ ? lastHome_->scannedCount : std::nullopt, elapsed_,
                              budgetSeconds_);
}

}  // namespace bm
