#include "app/pages/Plugs.h"

namespace bm {

// The tray companion's settings pane: not built yet (a placeholder shows).
QWidget* makeCompanionSettings() {
  return nullptr;
}

}  // namespace bm
