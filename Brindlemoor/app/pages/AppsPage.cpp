#include "app/Seams.h"
#include "app/pages/Plugs.h"

namespace bm {

// The Apps page: not built yet.
PagePlug appsPage() {
  return {};
}

// No apps model until the Apps screen exists.
AppsSeam* makeAppsModel(AppState&, QObject*) {
  return nullptr;
}

}  // namespace bm
