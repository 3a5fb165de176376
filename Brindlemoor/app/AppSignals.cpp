/*
 * Hands out one process-wide signal object, created on first use.
 */
#include "app/AppSignals.h"

namespace bm {

AppSignals& AppSignals::shared() {
  // Never deleted, so it stays valid during static destruction.
  static AppSignals* instance = new AppSignals;
  return *instance;
}

}  // namespace bm
