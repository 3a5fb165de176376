/*
 * Builds progress events by filling ProgressEvent's members by position, so a change in that
 * struct's member order would silently shift the zeros, byte figures and counts given here.
 */
#include "scan/ScanProgress.h"

namespace bm {

ProgressEvent makeScanningProgress(const std::string& path, double fraction) {
  return ProgressEvent{Phase::scanning, fraction, path, 0, 0};
}

ProgressEvent makeCompletionProgress(Phase phase, uint64_t bytes) {
  return ProgressEvent{phase, 1.0, std::nullopt, bytes, 0, ProgressKind::finished};
}

ProgressEvent makeCountProgress(const std::string& path, double fraction, uint64_t count) {
  return ProgressEvent{Phase::scanning, fraction, path, 0, count};
}

ProgressEvent makeBigItemProgress(const std::string& path, uint64_t bytes) {
  return ProgressEvent{Phase::scanning, 0, path, bytes, 0, ProgressKind::bigItem};
}

}  // namespace bm
