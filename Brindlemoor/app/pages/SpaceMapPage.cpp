#include "app/Seams.h"
#include "app/pages/Plugs.h"

namespace bm {

// The Space Map page: not built yet (the window shows the placeholder).
PagePlug spaceMapPage() {
  return {};
}

// No space map model yet: no legend in the sidebar, no growth source to set.
SpaceMapSeam* makeSpaceMapModel(QObject*) {
  return nullptr;
}

}  // namespace bm
