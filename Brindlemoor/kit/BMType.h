#pragma once

#include <QFont>
#include <QString>

namespace bm {

// Registers the app font (Inter) with Qt and makes it the application's
// font. The app and the GUI test main call it once, after the application
// object exists. False when the font files are missing (the system's sans
// font stands in).
bool loadAppFonts();

// The app's type: Inter at fixed sizes given in points of the design (one
// point is one device-independent pixel).
namespace BMType {
QFont system(double size, QFont::Weight weight = QFont::Normal);
QFont mono(double size);

QFont caption();     // 11
QFont footnote();    // 12
QFont body();        // 13
QFont bodyStrong();  // 13 semibold
QFont headline();    // 15 semibold
QFont sheetTitle();  // 15 bold
QFont pageTitle();   // 19 bold
QFont display();     // 22 bold

QString family();
}  // namespace BMType

}  // namespace bm
