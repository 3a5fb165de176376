/*
 * Draws gallery entries offscreen and writes them as light and dark pictures. writeGallery passes
 * on the kit's own list; writeGalleryEntries goes through a list and hands writeStills a callback
 * to renderGalleryEntry. Each call of that builds the entry's widget anew inside a GalleryFrame,
 * so the two schemes share no widget state.
 */
#include "tour/Gallery.h"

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
#include "tour/GalleryEntries.h"
#include "tour/Still.h"

namespace bm {

namespace {

// The canvas behind every entry, with room for shadows.
class GalleryFrame : public QWidget {
 public:
  // The layout makes `content` a child of the frame, so it is deleted with it. renderGalleryEntry
  // adds these side margins back as 48.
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
  // Declared before the frame, so it is still there while the widget is built, drawn and
  // destroyed.
  StoppedClock clock;
  GalleryFrame frame(entry.make());
  renderContext::set(&frame, {dark ? BMScheme::dark : BMScheme::light, false, false, true});
  frame.ensurePolished();
  QLayout* layout = frame.layout();
  layout->activate();
  // An entry of width 460 gives a frame 508 wide; wrapping content then decides the height at that
  // width.
  const int width = entry.width > 0 ? entry.width + 48 : frame.sizeHint().width();
  const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : frame.sizeHint().height();
  return drawStill(frame, dark, {.size = QSize(width, height)});
}

QStringList writeGalleryEntries(const QString& directory, const std::vector<BMGalleryEntry>& entries) {
  QStringList written;
  for (const BMGalleryEntry& entry : entries)
    written += writeStills(directory, entry.name, [&](bool dark) { return renderGalleryEntry(entry, dark); });
  return written;
}

QStringList writeGallery(const QString& directory) {
  return writeGalleryEntries(directory, galleryEntries());
}

}  // namespace bm
