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

}  // namespace bm
