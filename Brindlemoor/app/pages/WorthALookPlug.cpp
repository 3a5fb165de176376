#include "app/Seams.h"
#include "app/pages/Plugs.h"

namespace bm {

// Worth a look is not built yet: starting and cancelling do nothing and it
// finds nothing.
WorthALookSeam* makeWorthALook(QObject* parent) {
  return new WorthALookSeam(parent);
}

}  // namespace bm
