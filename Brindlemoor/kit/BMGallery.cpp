/*
 * Renders gallery entries to images, each in light and dark, and saves them as PNG files. The
 * writing functions go through renderGalleryEntry, which hosts the content in a padded frame, lays
 * it out, shows it off screen and paints it into an image. It sets the shared frame clock to a
 * fixed time while it works, so renderings must not overlap. The event-loop wait at the end stands
 * apart from this.
 */
#include "kit/BMGallery.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QVBoxLayout>

#include "kit/BMButton.h"
#include "kit/BMCheckbox.h"
#include "kit/BMEnvironment.h"
#include "kit/BMEyebrow.h"
#include "kit/BMFrameClock.h"
#include "kit/BMGroupHeader.h"
#include "kit/BMMetaCell.h"
#include "kit/BMPageHeader.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMSpinner.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/BMVerdictPill.h"
#include "kit/GalleryEntries.h"

namespace bm {

namespace {

// The canvas behind every entry, with room for shadows.
class GalleryFrame : public QWidget {
 public:
  explicit GalleryFrame(QWidget* content) {
    setProperty(BMShadowUnderlay::hostProperty, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(content);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), BMPalette::canvas().in(renderContext::of(this)));
  }
};

}  // namespace

const std::vector<BMGalleryEntry>& galleryEntries() {
  static const std::vector<BMGalleryEntry> entries = makeGalleryEntries();
  return entries;
}

QImage renderGalleryEntry(const BMGalleryEntry& entry, bool dark) {
  BMFrameClock& clock = BMFrameClock::shared();
  clock.setTimeSource([] { return kGalleryTime; });
  // The layout reparents the content to this stack frame, so both are destroyed on return.
  GalleryFrame frame(entry.make());
  frame.setAttribute(Qt::WA_DontShowOnScreen);
  renderContext::set(&frame, {dark ? BMScheme::dark : BMScheme::light, false, false, true});
  frame.ensurePolished();
  QLayout* layout = frame.layout();
  layout->activate();
  // The 48 is the frame's two 24-point margins: an entry width of 300 gives a frame 348 wide. Zero
  // or less takes the natural width.
  int width = entry.width > 0 ? entry.width + 48 : frame.sizeHint().width();
  int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : frame.sizeHint().height();
  frame.resize(width, height);
  frame.show();
  QApplication::processEvents();
  // Events handled since the first pass may have invalidated the layout, so it is applied again
  // before painting.
  layout->activate();
  QImage image(frame.size(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(1);
  image.fill(Qt::transparent);
  frame.render(&image);
  clock.setTimeSource(nullptr);
  return image;
}

QStringList writeGalleryEntries(const QString& directory, const std::vector<BMGalleryEntry>& entries) {
  QDir().mkpath(directory);
  QStringList written;
  for (const BMGalleryEntry& entry : entries) {
    for (bool dark : {false, true}) {
      const QString file = QDir(directory).filePath(entry.name + (dark ? "-dark.png" : "-light.png"));
      // A file that fails to save is left out of the result, and the rest still go ahead.
      if (renderGalleryEntry(entry, dark).save(file)) written << file;
    }
  }
  return written;
}

QStringList writeGallery(const QString& directory) {
  return writeGalleryEntries(directory, galleryEntries());
}

// The condition is tested before the time limit, so one that already holds succeeds even with a
// limit of 0.
bool runEventsUntil(const std::function<bool()>& done, long long limitMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace bm
