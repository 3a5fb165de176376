/*
 * Holds the standard limits in a function-local static, initialised once even when threads race.
 */
#include "scan/SpaceScanOptions.h"

namespace bm {

const SpaceScanOptions& SpaceScanOptions::standard() {
  static const SpaceScanOptions options{6, 3000, 1'048'576, 48, OpenScanOptions{40, 6, 10'485'760, true}};
  return options;
}

}  // namespace bm
