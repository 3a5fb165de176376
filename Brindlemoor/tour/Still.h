#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace bm {

// How a widget is framed for its picture.
struct StillFrame {
  QSize size;                        // empty: the widget's size hint
  bool fitHeight = false;            // grow to the height its layout needs at that width
  QColor ground = Qt::transparent;   // what shows where the widget paints nothing
  bool childrenOnly = false;         // leave out the widget's own background
  std::function<void()> ready = {};  // waits for what showing the widget started
};

// Draws `widget` still, offscreen, in light or dark: snapshot mode on,
// device pixel ratio 1, shown and laid out before it is drawn.
QImage drawStill(QWidget& widget, bool dark, const StillFrame& frame = {});

// Writes <folder>/<state>-light.png and -dark.png, each picture drawn by
// `draw`; returns the files written.
QStringList writeStills(const QString& folder, const QString& state, const std::function<QImage(bool dark)>& draw);

// Lets queued work run a few turns, and deletes what was let go, as the
// event loop would have by the time a person looks.
void settleEvents();

// Runs the main thread's events until `done` holds (a picture waits for its
// state); false when `limitMs` passed first.
bool runEventsUntil(const std::function<bool()>& done, long long limitMs = 60'000);

// Loads the app's fonts again, so the picture drawn next starts from fresh
// font faces. Qt draws big glyphs as outlines that FreeType loads from one
// face shared by every size of a font, and those outlines shift by a 64th of
// a pixel with the sizes drawn before: without this, a big figure drawn
// after timing-dependent pictures differs between runs.
void freshFontFaces();

// The fixed time the pictures are drawn at (seconds since the reference date).
inline constexpr double kStillTime = 1000.4;

// Stops the frame clock at kStillTime while it lives.
class StoppedClock {
 public:
  StoppedClock();
  ~StoppedClock();
  StoppedClock(const StoppedClock&) = delete;
  StoppedClock& operator=(const StoppedClock&) = delete;
};

}  // namespace bm
