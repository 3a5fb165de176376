/*
 * Builds the whole line before taking the lock that all callers share, so threads wait only for
 * the write and the flush.
 */
#include "platform/Logging.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace bm {

void logLine(std::string_view component, std::string_view text) {
  static std::mutex mutex;
  std::string line;
  line.reserve(component.size() + text.size() + 3);
  line.append(component).append(": ").append(text).push_back('\n');
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace bm
