#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/ProgressEvent.h"
#include "model/ScanModelTypes.h"
#include "platform/Date.h"
#include "scan/ScanWarning.h"

class QTimer;

namespace bm {

// The home scan as it runs and how it ended: whether one runs, how far it
// got, the time it took against its budget, the biggest items it reported
// and what it could not read. Part of ScanModel, which relays its signals.
class ScanSession : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
  Q_PROPERTY(bool hasScanned READ hasScanned NOTIFY hasScannedChanged)
  Q_PROPERTY(int64_t scannedCount READ scannedCount NOTIFY scannedCountChanged)
  Q_PROPERTY(std::optional<std::string> currentPath READ currentPath NOTIFY currentPathChanged)
  Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
  Q_PROPERTY(double budgetSeconds READ budgetSeconds NOTIFY budgetSecondsChanged)
  Q_PROPERTY(std::vector<bm::StreamedItem> biggestSoFar READ biggestSoFar NOTIFY biggestSoFarChanged)
  Q_PROPERTY(bool wasTruncated READ wasTruncated NOTIFY wasTruncatedChanged)
  Q_PROPERTY(std::vector<std::string> skippedPaths READ skippedPaths NOTIFY skippedPathsChanged)
  Q_PROPERTY(bool rootUnreadable READ rootUnreadable NOTIFY rootUnreadableChanged)

 public:
  explicit ScanSession(std::function<Date()> now, QObject* parent = nullptr);

  bool isScanning() const { return isScanning_; }
  bool hasScanned() const { return hasScanned_; }
  int64_t scannedCount() const { return scannedCount_; }
  const std::optional<std::string>& currentPath() const { return currentPath_; }
  double elapsed() const { return elapsed_; }
  double budgetSeconds() const { return budgetSeconds_; }
  const std::vector<StreamedItem>& biggestSoFar() const { return biggestSoFar_; }
  bool wasTruncated() const { return wasTruncated_; }
  const std::vector<std::string>& skippedPaths() const { return skippedPaths_; }
  bool rootUnreadable() const { return rootUnreadable_; }

  // A scan starts: everything of the last one goes and the clock runs.
  void begin(double budgetSeconds);
  // One report of the running scan, on the main thread.
  void apply(const ProgressEvent& event);
  // The scan's own outcome: its final count (never lower than reported),
  // its warnings, whether the root itself could not be read.
  void complete(int64_t counted, const std::vector<ScanWarning>& warnings);
  // The scan is over, with or without a result: the clock stops.
  void end();
  // Estimated progress of a running scan, at most 0.97; nothing when idle.
  std::optional<double> fraction(std::optional<int64_t> rememberedCount) const;

 signals:
  void isScanningChanged();
  void hasScannedChanged();
  void scannedCountChanged();
  void currentPathChanged();
  void elapsedChanged();
  void budgetSecondsChanged();
  void biggestSoFarChanged();
  void wasTruncatedChanged();
  void skippedPathsChanged();
  void rootUnreadableChanged();

 private:
  void startClock();
  void stopClock();

  std::function<Date()> now_;
  bool isScanning_ = false;
  bool hasScanned_ = false;
  int64_t scannedCount_ = 0;
  std::optional<std::string> currentPath_;
  double elapsed_ = 0;
  double budgetSeconds_ = 30;
  std::vector<StreamedItem> biggestSoFar_;
  bool wasTruncated_ = false;
  std::vector<std::string> skippedPaths_;
  bool rootUnreadable_ = false;
  QTimer* clock_ = nullptr;
  Date startedAt_;
};

}  // namespace bm
