#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <optional>

#include "screens/companion/CompanionPopover.h"

namespace bm {

// The tray's ring, painted in `ink` (the panel's text colour).
QIcon companionTrayIcon(const QColor& ink);
// A tray shows no text: its tooltip carries the free space, while "Show
// free space in the tooltip" is on ("Brindlemoor, 12 GB free").
QString companionTrayTooltip(const std::optional<QString>& freeText, bool showFree);

// The frameless popup by the tray icon that holds the companion popover.
class CompanionPopup : public QWidget {
  Q_OBJECT
 public:
  CompanionPopup(CompanionCenter& center, GrowthHistory& history, CompanionPopover::Actions actions,
                 QWidget* parent = nullptr);
  // Shows it beside `anchor` (the tray icon's place, global coordinates;
  // empty: by the mouse pointer), inside the screen.
  void showNear(const QRect& anchor);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CompanionPopover* popover_;
  // The desktop shows what lies behind the window (checked on each showing).
  bool translucent_ = false;
};

}  // namespace bm
