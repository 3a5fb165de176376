/*
 * Turns live widgets into PNG pictures that come out alike from run to run. writeStills asks its
 * callback for a light and a dark image, which drawStill can supply by showing a widget offscreen
 * and letting its events settle before and after layout. Waiting is done by running events on the
 * calling thread, so queued work goes on meanwhile.
 */
#include "tour/Still.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLayout>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMType.h"

namespace bm {

void settleEvents() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    // A sheet still on its way out would keep the next one from being offered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

QImage drawStill(QWidget& widget, bool dark, const StillFrame& frame) {
  renderContext::set(&widget, {dark ? BMScheme::dark : BMScheme::light, false, false, true});
  widget.setAttribute(Qt::WA_DontShowOnScreen);
  widget.resize(frame.size.isEmpty() ? widget.sizeHint() : frame.size);
  widget.show();
  settleEvents();
  // Runs before the layout pass, so content that arrives while waiting counts towards the height.
  if (frame.ready) frame.ready();
  // Texts measured before the scheme was set are measured again.
  for (QWidget* child : widget.findChildren<QWidget*>()) child->updateGeometry();
  if (QLayout* layout = widget.layout()) {
    layout->activate();
    // Only grows: at 700 high, a layout needing 900 gives 900, one needing 500 leaves 700.
    if (frame.fitHeight)
      widget.resize(widget.width(), std::max(widget.height(), layout->totalHeightForWidth(widget.width())));
  }
  settleEvents();
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(1);
  // A new QImage holds uninitialised pixels, so the ground must go in before rendering.
  image.fill(frame.ground);
  widget.render(&image, QPoint(), QRegion(),
                frame.childrenOnly ? QWidget::DrawChildren : QWidget::DrawWindowBackground | QWidget::DrawChildren);
  return image;
}

QStringList writeStills(const QString& folder, const QString& state, const std::function<QImage(bool dark)>& draw) {
  QDir().mkpath(folder);
  QStringList written;
  for (bool dark : {false, true}) {
    const QString file = QDir(folder).filePath(state + (dark ? "-dark.png" : "-light.png"));
    if (draw(dark).save(file))
      written << file;
    else
      std::fprintf(stderr, "The tour could not write %s\n", qPrintable(file));
  }
  return written;
}

bool runEventsUntil(const std::function<bool()>& done, long long limitMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    // Checked after `done`, so a condition that already holds succeeds even with a limit of 0.
    if (timer.elapsed() > limitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

void freshFontFaces() {
  // Removal comes first, as it would also drop freshly loaded fonts.
  QFontDatabase::removeAllApplicationFonts();
  loadAppFonts();
}

StoppedClock::StoppedClock() {
  BMFrameClock::shared().setTimeSource([] { return kStillTime; });
}

// Clears the source instead of restoring an earlier one, so two of these must not overlap.
StoppedClock::~StoppedClock() {
  BMFrameClock::shared().setTimeSource(nullptr);
}

}  // namespace bm
