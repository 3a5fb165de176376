#include "app/pages/Plugs.h"

namespace bm {

// The assistant's settings pane: not built yet (a placeholder shows).
QWidget* makeIntelligenceSettings() {
  return nullptr;
}

}  // namespace bm
