/*
 * Joins an uptime reading to a counter advanced under a lock, so concurrent calls get different
 * numbers.
 */
#include "vault/Nonce.h"

#include <cstdint>
#include <mutex>

#include "platform/Date.h"

namespace bm {

std::string makeNonce() {
  static std::mutex lock;
  static uint64_t counter = 0;
  uint64_t c;
  {
    std::lock_guard guard(lock);
    c = counter++;
  }
  return std::to_string(uptimeNanoseconds()) + "-" + std::to_string(c);
}

}  // namespace bm
