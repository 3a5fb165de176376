/*
 * Holds the state of one scan run and signals its changes. A run goes through begin(), any number
 * of apply() calls, complete() if there is a result, and end(); a timer updates the elapsed time
 * in between. The figures stay readable after end() until the next begin() clears them.
 */
#include "model/ScanSession.h"

#include <QTimer>
#include <algorithm>

#include "model/ScanRules.h"
#include "platform/qt/NotifyOnChange.h"

namespace bm {

ScanSession::ScanSession(std::function<Date()> now, QObject* parent) : QObject(parent), now_(std::move(now)) {}

void ScanSession::begin(double budgetSeconds) {
  assignNotifying(this, isScanning_, true, &ScanSession::isScanningChanged);
  assignNotifying(this, budgetSeconds_, budgetSeconds, &ScanSession::budgetSecondsChanged);
  // Only complete() sets this again, so a run that ends without a result leaves it false.
  assignNotifying(this, hasScanned_, false, &ScanSession::hasScannedChanged);
  assignNotifying(this, wasTruncated_, false, &ScanSession::wasTruncatedChanged);
  assignNotifying(this, skippedPaths_, {}, &ScanSession::skippedPathsChanged);
  assignNotifying(this, rootUnreadable_, false, &ScanSession::rootUnreadableChanged);
  assignNotifying(this, scannedCount_, int64_t{0}, &ScanSession::scannedCountChanged);
  assignNotifying(this, currentPath_, {}, &ScanSession::currentPathChanged);
  assignNotifying(this, biggestSoFar_, {}, &ScanSession::biggestSoFarChanged);
  assignNotifying(this, elapsed_, 0.0, &ScanSession::elapsedChanged);
  startClock();
}

void ScanSession::apply(const ProgressEvent& event) {
  // A big item changes the list alone; its event never touches the count or the current folder.
  if (event.kind == ProgressKind::bigItem) {
    if (event.currentTarget && event.bytesProcessed != 0)
      assignNotifying(this, biggestSoFar_, noteBigItem(biggestSoFar_, *event.currentTarget, event.bytesProcessed),
                      &ScanSession::biggestSoFarChanged);
    return;
  }
  if (event.currentTarget && !event.currentTarget->empty())
    assignNotifying(this, currentPath_, event.currentTarget, &ScanSession::currentPathChanged);
  // The unsigned count is capped before the cast, as a larger value would turn negative.
  const auto count = static_cast<int64_t>(std::min<uint64_t>(event.itemsProcessed, INT64_MAX));
  // A lower count is dropped, so the progress shown never runs backwards.
  if (count > scannedCount_) assignNotifying(this, scannedCount_, count, &ScanSession::scannedCountChanged);
}

void ScanSession::complete(int64_t counted, const std::vector<ScanWarning>& warnings) {
  assignNotifying(this, scannedCount_, std::max(scannedCount_, counted), &ScanSession::scannedCountChanged);
  for (const ScanWarning& warning : warnings) {
    ScanWarningEffect effect = scanWarningEffect(warning);
    if (effect.truncated) assignNotifying(this, wasTruncated_, true, &ScanSession::wasTruncatedChanged);
    if (effect.skipped &&
        std::find(skippedPaths_.begin(), skippedPaths_.end(), *effect.skipped) == skippedPaths_.end()) {
      skippedPaths_.push_back(*effect.skipped);
      emit skippedPathsChanged();
    }
  }
  // Needs the skipped paths gathered above: nothing counted and at least one place unreadable
  // means the root failed, while an empty folder without such a warning does not.
  assignNotifying(this, rootUnreadable_, counted == 0 && !skippedPaths_.empty(), &ScanSession::rootUnreadableChanged);
  // Set last, so that whoever reacts to it finds the rest of the outcome in place.
  assignNotifying(this, hasScanned_, true, &ScanSession::hasScannedChanged);
}

void ScanSession::end() {
  assignNotifying(this, isScanning_, false, &ScanSession::isScanningChanged);
  assignNotifying(this, currentPath_, {}, &ScanSession::currentPathChanged);
  stopClock();
}

std::optional<double> ScanSession::fraction(std::optional<int64_t> rememberedCount) const {
  if (!isScanning_) return std::nullopt;
  return estimateScanFraction(scannedCount_, rememberedCount, elapsed_, budgetSeconds_);
}

void ScanSession::startClock() {
  // A second begin() without end() would otherwise leave two timers ticking.
  stopClock();
  startedAt_ = now_();
  clock_ = new QTimer(this);
  clock_->setTimerType(Qt::PreciseTimer);
  clock_->setInterval(120);
  connect(clock_, &QTimer::timeout, this, [this] {
    if (!isScanning_) return stopClock();
    assignNotifying(this, elapsed_, now_().secondsSince(startedAt_), &ScanSession::elapsedChanged);
  });
  clock_->start();
}

void ScanSession::stopClock() {
  if (!clock_) return;
  clock_->stop();
  // The timer's own timeout can lead here, so it must not be deleted while its signal is still
  // being delivered.
  clock_->deleteLater();
  clock_ = nullptr;
}

}  // namespace bm
