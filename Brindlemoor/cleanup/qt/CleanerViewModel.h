#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/ProgressEvent.h"
#include "cleanup/CleanResult.h"
#include "cleanup/ScanResult.h"
#include "cleanup/Target.h"
#include "cleanup/qt/CleanupPreferences.h"
#include "jobs/qt/BMJob.h"
#include "platform/Date.h"
#include "platform/qt/NotifyOnChange.h"

namespace bm {

class CleaningService;
class WorkerPool;

// The caches page's filter and step.
enum class RiskFilter { all, safeOnly };
inline constexpr RiskFilter allRiskFilters[] = {RiskFilter::all, RiskFilter::safeOnly};
enum class AppStep { idle, scanning, scanned, confirmDeep, cleaning, done };

// The All caches page: the catalogue with measured sizes, the page's step
// and status, the user's ticks and the confirmation's lead sentence, plus
// the measure, clean and verify runs. Lives on the main thread; the runs
// work on a worker thread and land their results back here. A run replaced
// by a newer one (or by reset) writes nothing.
class CleanerViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bm::AppStep step READ step NOTIFY stepChanged)
  Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
  Q_PROPERTY(QString currentMessage READ currentMessage NOTIFY currentMessageChanged)
  Q_PROPERTY(bm::RiskFilter riskFilter READ riskFilter WRITE setRiskFilter NOTIFY riskFilterChanged)
  Q_PROPERTY(std::vector<bm::Target> allTargets READ allTargets NOTIFY allTargetsChanged)
  Q_PROPERTY(std::optional<bm::ScanResult> scanResult READ scanResult NOTIFY scanResultChanged)
  Q_PROPERTY(QStringList scanWarnings READ scanWarnings NOTIFY scanWarningsChanged)
  Q_PROPERTY(std::optional<bm::CleanResult> cleanResult READ cleanResult NOTIFY cleanResultChanged)
  Q_PROPERTY(bool hasScanned READ hasScanned NOTIFY hasScannedChanged)
  Q_PROPERTY(bool showConfirmSheet READ showConfirmSheet WRITE setShowConfirmSheet NOTIFY showConfirmSheetChanged)
  Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
  Q_PROPERTY(std::set<std::string> catalogSelection READ catalogSelection NOTIFY catalogSelectionChanged)
  Q_PROPERTY(std::optional<bm::Date> measuredAt READ measuredAt NOTIFY measuredAtChanged)

 public:
  using ServiceFactory = std::function<std::shared_ptr<CleaningService>()>;

  // `makeService` gives a new service for each run (the app's one moves
  // through the Trash; tests give fakes); the runs go on `workers`.
  CleanerViewModel(CleanupPreferences preferences, ServiceFactory makeService, WorkerPool& workers,
                   QObject* parent = nullptr);
  ~CleanerViewModel() override;

  AppStep step() const { return step_; }
  double progress() const { return progress_; }
  QString currentMessage() const { return currentMessage_; }
  RiskFilter riskFilter() const { return riskFilter_; }
  const std::vector<Target>& allTargets() const { return allTargets_; }
  // The title of the target with this identifier; empty when there is none.
  std::string targetTitle(const std::string& id) const;
  const std::optional<ScanResult>& scanResult() const { return scanResult_; }
  QStringList scanWarnings() const { return scanWarnings_; }
  const std::optional<CleanResult>& cleanResult() const { return cleanResult_; }
  bool hasScanned() const { return hasScanned_; }
  bool showConfirmSheet() const { return showConfirmSheet_; }
  std::optional<QString> errorMessage() const { return errorMessage_; }
  const std::set<std::string>& catalogSelection() const { return catalogSelection_; }
  std::optional<Date> measuredAt() const { return measuredAt_; }
  std::shared_ptr<CleaningService> cleaningService() const { return cleaningService_; }
  // Where its runs go; views beside it run their own work there too.
  WorkerPool& workers() const { return workers_; }

  void setRiskFilter(RiskFilter filter);
  void setShowConfirmSheet(bool show);

  void loadTargets();
  // Targets of at least 10,000,000 bytes, largest first (ties in catalogue order).
  std::vector<Target> targetsWorthClearing() const;
  // Measured targets that hold bytes but fewer than those: the Sweep shows
  // them, the list above does not.
  int smallTargetsLeftOut() const;
  std::vector<Target> selectedTargets() const;
  uint64_t selectedBytes() const;
  // What a clean may touch: every target before a measurement, then those
  // worth clearing; only safe ones under safeOnly.
  std::vector<Target> filteredTargets() const;
  void toggleCatalogSelection(const std::string& targetId);
  void clearCatalogSelection();
  void dismissError();
  // Ticks every worth-clearing target that rebuilds itself, or unticks them
  // all when they are all ticked.
  void toggleRebuildingSelection();
  QString confirmationLead() const;
  void dismissConfirmation();
  void confirmClean();
  void reset();
  // Adopts the Sweep's measurement while the page is idle or shows one.
  void applyCatalogResult(const ScanResult& result, Date measuredAt);
  void cancelOperation();
  void applyMeasuredSizes(const std::vector<TargetSize>& sizes);
  void applyPathPreferences();

  void startScan();
  void startClean();

 signals:
  void stepChanged();
  void progressChanged();
  void currentMessageChanged();
  void riskFilterChanged();
  void allTargetsChanged();
  void scanResultChanged();
  void scanWarningsChanged();
  void cleanResultChanged();
  void hasScannedChanged();
  void showConfirmSheetChanged();
  void errorMessageChanged();
  void catalogSelectionChanged();
  void measuredAtChanged();

 private:
  void setStep(AppStep v) { assignNotifying(this, step_, v, &CleanerViewModel::stepChanged); }
  void setProgress(double v) { assignNotifying(this, progress_, v, &CleanerViewModel::progressChanged); }
  void setCurrentMessage(const QString& v) {
    assignNotifying(this, currentMessage_, v, &CleanerViewModel::currentMessageChanged);
  }
  void setAllTargets(const std::vector<Target>& v) {
    assignNotifying(this, allTargets_, v, &CleanerViewModel::allTargetsChanged);
  }
  void setScanResult(const std::optional<ScanResult>& v) {
    assignNotifying(this, scanResult_, v, &CleanerViewModel::scanResultChanged);
  }
  void setScanWarnings(const QStringList& v) {
    assignNotifying(this, scanWarnings_, v, &CleanerViewModel::scanWarningsChanged);
  }
  void setCleanResult(const std::optional<CleanResult>& v) {
    assignNotifying(this, cleanResult_, v, &CleanerViewModel::cleanResultChanged);
  }
  void setHasScanned(bool v) { assignNotifying(this, hasScanned_, v, &CleanerViewModel::hasScannedChanged); }
  void setErrorMessage(const std::optional<QString>& v) {
    assignNotifying(this, errorMessage_, v, &CleanerViewModel::errorMessageChanged);
  }
  void setCatalogSelection(const std::set<std::string>& v) {
    assignNotifying(this, catalogSelection_, v, &CleanerViewModel::catalogSelectionChanged);
  }
  void setMeasuredAt(const std::optional<Date>& v) {
    assignNotifying(this, measuredAt_, v, &CleanerViewModel::measuredAtChanged);
  }

  // After a measurement the ticks keep only targets still worth clearing, so
  // the count of ticks and the confirmation's list never differ.
  void narrowSelectionToWorthClearing();
  std::vector<Target> withScanPreferences(std::vector<Target> targets) const;
  void handleOperationError(const QString& text);
  void startVerification(const std::vector<Target>& targets);

  // Runs `work` as the operation's job and hands its outcome to `land` on
  // the main thread, only while that run is still current.
  template <typename Result>
  void runOperation(std::function<Result(const BMJob::Context&)> work, std::function<void(Result)> land,
                    std::function<void(QString)> fail);
  using ProgressUpdate = void (*)(CleanerViewModel&, const ProgressEvent&);
  // Moves each progress event of the run to the main thread; applied only
  // while the run is current. Built on the worker.
  std::function<void(const ProgressEvent&)> progressHandler(const BMJob::Context& run, ProgressUpdate apply);

  AppStep step_ = AppStep::idle;
  double progress_ = 0;
  QString currentMessage_;
  RiskFilter riskFilter_ = RiskFilter::all;
  std::vector<Target> allTargets_;
  std::optional<ScanResult> scanResult_;
  QStringList scanWarnings_;
  std::optional<CleanResult> cleanResult_;
  bool hasScanned_ = false;
  bool showConfirmSheet_ = false;
  std::optional<QString> errorMessage_;
  CleanupPreferences preferences_;
  ServiceFactory makeService_;
  std::shared_ptr<CleaningService> cleaningService_;
  WorkerPool& workers_;
  // The current scan, clean or verification; stopped by cancelOperation.
  BMJob operation_;
  std::set<std::string> catalogSelection_;
  std::optional<Date> measuredAt_;
};

}  // namespace bm
