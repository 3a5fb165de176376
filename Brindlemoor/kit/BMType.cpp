/*
 * Settles which family the app's text uses and builds its fonts from it. loadAppFonts writes the
 * name held by loadedFamily(), and system() reads it each time it makes a font. A font made before
 * loading keeps the earlier name, so loading comes first.
 */
#include "kit/BMType.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>

namespace bm {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/opentype/inter";
constexpr const char* kFontFiles[] = {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf",
                                      "Inter-Bold.otf",    "Inter-Italic.otf", "Inter-SemiBoldItalic.otf"};

QString& loadedFamily() {
  static QString family = "Inter";
  return family;
}

}  // namespace

bool loadAppFonts() {
  bool loaded = false;
  for (const char* file : kFontFiles) {
    const int id = QFontDatabase::addApplicationFont(QDir(kFontFolder).filePath(file));
    if (id < 0) continue;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // Each file that loads overwrites the name, so the last one that reports a family decides it.
    if (!families.isEmpty()) loadedFamily() = families.first();
    loaded = true;
  }
  // With Inter installed on the system the name stays "Inter", yet the result is still false
  // because no file loaded.
  if (!loaded && !QFontDatabase::families().contains("Inter"))
    loadedFamily() = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  // body() reads the family, so this must follow the fallback above.
  if (qApp) QApplication::setFont(BMType::body());
  return loaded;
}

namespace BMType {

QString family() {
  return loadedFamily();
}

QFont system(double size, QFont::Weight weight) {
  QFont font(loadedFamily());
  // Design points are device-independent pixels: at the standard 96 dpi one
  // pixel is 0.75 of a typographic point.
  font.setPointSizeF(size * 0.75);
  font.setWeight(weight);
  font.setStyleStrategy(QFont::PreferAntialias);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QFont mono(double size) {
  QFont font("DejaVu Sans Mono");
  // Steers Qt to another fixed-pitch font when the named one is missing.
  font.setStyleHint(QFont::Monospace);
  font.setPointSizeF(size * 0.75);
  font.setStyleStrategy(QFont::PreferAntialias);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QFont caption() {
  return system(11);
}
QFont footnote() {
  return system(12);
}
QFont body() {
  return system(13);
}
QFont bodyStrong() {
  return system(13, QFont::DemiBold);
}
QFont headline() {
  return system(15, QFont::DemiBold);
}
QFont sheetTitle() {
  return system(15, QFont::Bold);
}
QFont pageTitle() {
  return system(19, QFont::Bold);
}
QFont display() {
  return system(22, QFont::Bold);
}

}  // namespace BMType

}  // namespace bm
