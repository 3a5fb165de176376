#include "sweep/BMSweepStages.h"

namespace bm {

bool BMSweepStages::isComplete() const {
  using Kind = Phase::Kind;
  return startedAt && quick.kind == Kind::done && full.kind == Kind::done &&
         (ai.kind == Kind::done || ai.kind == Kind::off || ai.kind == Kind::needsSetup);
}

}  // namespace bm
