/*
 * Holds the shared flag as a function-local static, made on the first call.
 */
#include "base/CoreCancellationState.h"

namespace bm {

CoreCancellationState& CoreCancellationState::shared() {
  static CoreCancellationState instance;
  return instance;
}

}  // namespace bm
