#include "sweep/BMSweepStages.h"

#include <algorithm>
#include <cmath>

namespace bm {

bool BMSweepStages::isComplete() const {
  using Kind = Phase::Kind;
  return startedAt && quick.kind == Kind::done && full.kind == Kind::done &&
         (ai.kind == Kind::done || ai.kind == Kind::off || ai.kind == Kind::needsSetup);
}

bool BMSweepStages::isRunning() const {
  return quick.isRunning() || full.isRunning() || ai.isRunning();
}

std::vector<BMSweepStages::Phase> BMSweepStages::barPhases() const {
  std::vector<Phase> phases = {quick, full};
  if (ai.kind != Phase::Kind::off) phases.push_back(ai);
  return phases;
}

std::optional<double> sanitizedFraction(std::optional<double> fraction) {
  if (!fraction || !std::isfinite(*fraction)) return std::nullopt;
  return std::clamp(*fraction, 0.0, 1.0);
}

std::string progressPercentText(std::optional<double> fraction) {
  const std::optional<double> held = sanitizedFraction(fraction);
  if (!held) return {};
  return std::to_string(static_cast<int64_t>(std::floor(*held * 100))) + "%";
}

}  // namespace bm
