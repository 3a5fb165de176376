#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QImage;
class QWidget;

namespace bm {

// Every kit component in its states, for looking at: each entry builds one
// widget; the gallery renders it offscreen in light and dark on the canvas
// colour (device pixel ratio 1, the frame clock stopped, snapshot mode on).
struct BMGalleryEntry {
  QString name;   // file name stem: "button-filled", "ring-segments", ...
  int width = 0;  // 0: the widget's own width
  std::function<QWidget*()> make;
};

const std::vector<BMGalleryEntry>& galleryEntries();

// Renders one entry in one scheme.
QImage renderGalleryEntry(const BMGalleryEntry& entry, bool dark);

// Writes <name>-light.png and <name>-dark.png for every entry into
// `directory` (created when missing); returns the files written.
QStringList writeGalleryEntries(const QString& directory, const std::vector<BMGalleryEntry>& entries);
// The kit's own entries.
QStringList writeGallery(const QString& directory);

}  // namespace bm
