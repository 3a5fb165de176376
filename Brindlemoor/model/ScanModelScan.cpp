// The home scan of ScanModel: start, progress, ending.
#include <algorithm>

#include "cleanup/CleaningError.h"
#include "model/ScanModel.h"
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
  if (isScanning() || stage() == Stage::working || isPuttingBack()) return;
  stopWork();
  session_->begin(budgetSeconds);
  setPageNotice(std::nullopt);
  scanFindings_->clearChoices();
  flow_->setStage(Stage::browsing);
  scanStop_ = std::stop_source();
  runScan(distribution, homeAccessAvailable, env_.homeFolder, budgetSeconds, scanStop_.get_token());
}

void ScanModel::stopScan() {
  scanStop_.request_stop();
}

void ScanModel::runScan(DistributionMode distribution, bool homeAccessAvailable, const std::string& folder,
                        double budget, std::stop_token stop) {
  QPointer<ScanModel> self(this);
  auto scanFolder = env_.scanFolder;
  auto probe = env_.probeStorage;
  env_.runInBackground([this, self, scanFolder, probe, distribution, homeAccessAvailable, folder, budget, stop] {
    // Scanner threads only copy each event and queue it; they never wait.
    auto handler = [this, self](const ProgressEvent& event) {
      postToMainThread(self, [this, event] { session_->apply(event); });
    };
    ScanEnding ending;
    try {
      ending.result = scanFolder(folder, distribution, budget, handler, stop);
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
    tree_->replace(std::make_shared<const SpaceTree>(std::move(ending.result->tree)));
    scanFindings_->setFindings(std::move(open.topFindings));
    homeStorage_->setHomeSizes(open.totalPhysicalBytes,
                               open.totalPhysicalBytes - std::min(open.cloneSharedBytes, open.totalPhysicalBytes));
    homeStorage_->setStorage(std::move(ending.storage));
    session_->complete(static_cast<int64_t>(std::min<uint64_t>(open.scannedNodeCount, INT64_MAX)), open.warnings);
    saveHomeMeasurement();
  } else {
    homeStorage_->setStorage(std::move(ending.storage));
    if (ending.error)
      setPageNotice("The scan couldn't finish: " + *ending.error + " Nothing on your disk was changed.");
  }
  session_->end();
  if (homeAccessAvailable) refreshFullStorage(true);
}

std::optional<double> ScanModel::scanFraction() const {
  return session_->fraction(lastHome() ? lastHome()->scannedCount : std::nullopt);
}

}  // namespace bm
