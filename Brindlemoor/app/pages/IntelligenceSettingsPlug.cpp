#include "app/pages/Plugs.h"
#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "kit/BMScroll.h"
#include "screens/assistant/IntelligenceViews.h"

namespace bm {

// The assistant's settings pane over the app's center and review model;
// taller than the Settings window, so it scrolls.
QWidget* makeIntelligenceSettings(IntelligenceCenter& center, AIReviewModel& reviews) {
  auto* scroll = new BMScroll(new IntelligenceSettingsView(center, reviews));
  // Centred like the other panes.
  scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return scroll;
}

}  // namespace bm
