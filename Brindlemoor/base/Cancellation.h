#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <stop_token>

#include "base/CleanerError.h"

namespace bm {

// Long work stops through one type. Whoever may stop a run owns a
// std::stop_source, a fresh one per run made where the run is started (the
// main thread for a model), and hands its std::stop_token down explicitly to
// everything the run calls. Work polls the token between items and throws
// CleanerError OperationCancelled; an empty token never stops.

// Throws "Operation cancelled" once a stop was requested.
inline void throwIfStopped(const std::stop_token& stop) {
  if (stop.stop_requested()) throw CleanerError::operationCancelled();
}

// Whether `error` is the core's cancellation.
inline bool isCancellation(const std::exception& error) {
  auto* cleaner = dynamic_cast<const CleanerError*>(&error);
  return cleaner && cleaner->isCancellation();
}

// The stop of a run with a time limit: stopped by `outer`, or once
// `deadline` has passed (at once when it already has). All deadline stops of
// the process share one timer thread, started on first use.
class DeadlineStop {
 public:
  DeadlineStop(const std::stop_token& outer, std::chrono::steady_clock::time_point deadline);
  ~DeadlineStop();
  DeadlineStop(const DeadlineStop&) = delete;
  DeadlineStop& operator=(const DeadlineStop&) = delete;

  std::stop_token token() const { return source_.get_token(); }

 private:
  // Forwards the outer stop to this one's source (a copy shares its state).
  struct Forward {
    std::stop_source source;
    void operator()() { source.request_stop(); }
  };
  std::stop_source source_;
  std::stop_callback<Forward> link_;
  uint64_t waiting_ = 0;  // its place with the shared timer; 0: none
};

}  // namespace bm
