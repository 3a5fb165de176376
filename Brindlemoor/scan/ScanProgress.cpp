#include "scan/ScanProgress.h"

namespace bm {

ProgressEvent makeScanningProgress(const std::string& path, double fraction) {
  return ProgressEvent{Phase::scanning, fraction, path, "Scanning " + path, 0, 0};
}

ProgressEvent makeCompletionProgress(Phase phase, uint64_t bytes) {
  const char* message = "";
  switch (phase) {
    case Phase::scanning:
      message = "Scan complete";
      break;
    case Phase::cleaning:
      message = "Clean complete";
      break;
    case Phase::scanningLeftovers:
      message = "Leftover scan complete";
      break;
    case Phase::cleaningLeftovers:
      message = "Leftover clean complete";
      break;
  }
  return ProgressEvent{phase, 1.0, std::nullopt, message, bytes, 0};
}

ProgressEvent makeCountProgress(const std::string& path, double fraction, uint64_t count) {
  return ProgressEvent{Phase::scanning, fraction, path, std::to_string(count) + " items scanned", 0, count};
}

ProgressEvent makeBigItemProgress(const std::string& path, uint64_t bytes) {
  return ProgressEvent{Phase::scanning, 0, path, {}, bytes, 0, ProgressKind::bigItem};
}

}  // namespace bm
