#pragma once

#include <stop_token>

namespace bm::test {

// A token whose stop was already requested.
inline std::stop_token stoppedToken() {
  std::stop_source source;
  source.request_stop();
  return source.get_token();
}

// The stop a test raises, held ahead of the callback that hands its token on
// (derive from it first).
struct OwnStop {
  std::stop_source stopSource;
};

}  // namespace bm::test
