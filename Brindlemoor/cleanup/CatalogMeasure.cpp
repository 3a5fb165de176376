#include "cleanup/CatalogMeasure.h"

namespace bm {

uint64_t elapsedMilliseconds(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return elapsed.count() < 0 ? 0 : static_cast<uint64_t>(elapsed.count());
}

}  // namespace bm
