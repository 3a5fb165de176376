/*
 * Keeps one process-wide atomic flag, built on first call, false until set.
 */
#include "fs/WorkSharing.h"

namespace bm {

std::atomic<bool>& workSharingEagerFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace bm
