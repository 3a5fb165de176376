#include "sweep/BMSweepStages.h"

#include <algorithm>
#include <cmath>

namespace bm {

bool BMSweepStages::isComplete() const {
  using Kind = Phase::Kind;
  return startedAt && quick.kind == Kind::done && full.kind == Kind::done &&
         (ai.kind == Kind::done || ai.kind == Kind::off || ai.kind == Kind::needsSetup);
}

std::string BMSweepStages::summaryText() const {
  auto stageText = [](const char* lead, const Phase& phase) {
    std::string text = lead + progressPercentText(phase.fraction);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
  };
  if (quick.isRunning()) return stageText("Quick look ", quick);
  if (full.isRunning()) return stageText("Full scan ", full);
  if (ai.isRunning())
    return "AI review \u00b7 " + std::to_string(aiFolders.done) + " of " + std::to_string(aiFolders.total) + " folders";
  return isComplete() ? "Sweep complete" : "Sweep";
}

std::string progressPercentText(std::optional<double> fraction) {
  if (!fraction || !std::isfinite(*fraction)) return {};
  const double held = std::clamp(*fraction, 0.0, 1.0);
  return std::to_string(static_cast<int64_t>(std::floor(held * 100))) + "%";
}

}  // namespace bm
