#include "app/PlaceholderPage.h"
#include "app/pages/Plugs.h"

namespace bm {

// One line per page; a screen changes its own file in pages/, never this.
PagePlug pagePlug(BMSection section) {
  switch (section) {
    case BMSection::today:
    case BMSection::overview:
      return todayPage();
    case BMSection::findings:
      return spaceMapPage();
    case BMSection::cleanup:
    case BMSection::caches:
      return cleanupPage();
    case BMSection::apps:
      return appsPage();
    case BMSection::activity:
      return activityPage();
  }
  return {};
}

QWidget* makePage(BMSection section, const PageContext& context) {
  const PagePlug plug = pagePlug(section);
  QWidget* page = plug.make ? plug.make(context) : nullptr;
  return page ? page : new PlaceholderPage(section);
}

}  // namespace bm
