#include "app/pages/Plugs.h"

namespace bm {

// The Sweep page (and the catalogue of all caches): not built yet.
PagePlug cleanupPage() {
  return {};
}

// The after-reclaim moment and the stage bar come with the Sweep screens.
QWidget* makeReclaimMoment(const PageContext&, bool) {
  return nullptr;
}

QWidget* makeStageBar(const PageContext&) {
  return nullptr;
}

}  // namespace bm
