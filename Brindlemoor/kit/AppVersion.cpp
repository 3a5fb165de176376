/*
 * Supplies the app's version, which a build can set by defining BM_APP_VERSION.
 */
#include "kit/AppVersion.h"

#ifndef BM_APP_VERSION
#define BM_APP_VERSION "1.0"
#endif

namespace bm {

const AppVersion& AppVersion::current() {
  static const AppVersion version{BM_APP_VERSION, "1"};
  return version;
}

}  // namespace bm
