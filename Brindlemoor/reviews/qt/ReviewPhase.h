#pragma once

#include <QString>

namespace bm {

// The state of one review: unavailable (with a message), not run yet,
// running, done.
struct ReviewPhase {
  enum class Kind { unavailable, notRun, running, done };
  Kind kind = Kind::notRun;
  QString message;  // when unavailable

  static ReviewPhase unavailable(QString message) { return {Kind::unavailable, std::move(message)}; }
  static ReviewPhase notRun() { return {}; }
  static ReviewPhase running() { return {Kind::running, {}}; }
  static ReviewPhase done() { return {Kind::done, {}}; }
  bool operator==(const ReviewPhase&) const = default;
};

}  // namespace bm
