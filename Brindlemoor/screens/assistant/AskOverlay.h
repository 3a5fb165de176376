#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "kit/BMFrameClock.h"
#include "screens/assistant/AskSources.h"

class QAction;

namespace bm {

class AskPalette;
class BMBackdrop;
class IntelligenceCenter;
class ScanModel;
class SweepModel;
class SystemDataSource;

// Lies over the whole window: while an assistant is chosen and Ask is
// presented it dims the window and hangs a new Ask palette near the top;
// otherwise it shows nothing and lets every click through. A click on the
// dimmed area, Esc or a page opened from the palette closes it.
class AskOverlay : public QWidget {
  Q_OBJECT

 public:
  // The models may be nothing.
  AskOverlay(QWidget* window, ScanModel* scan, SweepModel* sweep, SystemDataSource* systemData, AskChipHandler onOpen,
             IntelligenceCenter& center);
  // Over sources of any kind; `follow(context, changed)` connects what they
  // read to `changed` while `context` lives.
  using Follow = std::function<void(QObject* context, std::function<void()> changed)>;
  AskOverlay(QWidget* window, AskSources sources, Follow follow, AskChipHandler onOpen);

  void close();
  // Closes, then hands a chip's action to the window.
  void open(const AskChipAction& action);
  AskPalette* palette() const { return palette_; }
  // The height the palette's answer may take before it scrolls.
  static double answerHeight(double overlayHeight);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void sync();
  void place();

  AskSources sources_;
  Follow follow_;
  AskChipHandler onOpen_;
  IntelligenceCenter* center_;
  BMBackdrop* backdrop_;
  QPointer<AskPalette> palette_;
  BMAnimatedValue shown_;
};

// The menu command "Ask Brindlemoor…" (Ctrl+K): presents Ask, enabled while
// an assistant is chosen.
QAction* makeAskAction(QObject* parent, IntelligenceCenter& center);

}  // namespace bm
