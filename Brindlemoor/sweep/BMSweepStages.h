#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Date.h"

namespace bm {

// Where the three stages of a sweep run stand: the quick look, the full
// scan of the home folder and the assistant's review of big folders. The
// pipeline works it out on every read; the screens draw it.
struct BMSweepStages {
  struct Phase {
    enum class Kind { running, waiting, done, off, needsSetup };
    Kind kind = Kind::waiting;
    std::optional<double> fraction;  // running only; 0...1 when known

    static Phase running(std::optional<double> fraction) { return {Kind::running, fraction}; }
    static Phase waiting() { return {Kind::waiting, std::nullopt}; }
    static Phase done() { return {Kind::done, std::nullopt}; }
    static Phase off() { return {Kind::off, std::nullopt}; }
    static Phase needsSetup() { return {Kind::needsSetup, std::nullopt}; }

    bool isRunning() const { return kind == Kind::running; }
    // Fractions compare as numbers: NaN equals nothing.
    bool operator==(const Phase& other) const {
      if (kind != other.kind) return false;
      if (fraction.has_value() != other.fraction.has_value()) return false;
      return !fraction || *fraction == *other.fraction;
    }
  };

  struct Folders {
    int64_t done = 0;
    int64_t total = 0;
    bool operator==(const Folders&) const = default;
  };

  Phase quick;
  Phase full;
  Phase ai;
  std::optional<Date> startedAt;
  Folders aiFolders;

  // A run started, the quick look and the full scan are done, and the
  // assistant review is done or takes no part.
  bool isComplete() const;
  // Any of the three stages is running.
  bool isRunning() const;
  // What the stage bar draws: quick, full, then ai unless it is off.
  std::vector<Phase> barPhases() const;

  bool operator==(const BMSweepStages&) const = default;
};

// A fraction as a whole percent taken down ("42%"); empty without a fraction
// or for one that is not finite. Fractions are held to 0...1 first.
std::string progressPercentText(std::optional<double> fraction);

// A progress fraction fit to carry in a phase: held to 0...1, and none for a
// fraction that is not a number (a NaN never equals itself, so a value
// holding one would look changed on every read).
std::optional<double> sanitizedFraction(std::optional<double> fraction);

}  // namespace bm
