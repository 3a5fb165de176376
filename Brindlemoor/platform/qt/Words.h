#pragma once

#include <QCoreApplication>
#include <QTranslator>

namespace bm {

// The texts are written in English in the code; the catalogue holds only
// their English plural forms, because Qt without one leaves "%n item(s)"
// as written. It sits in the lowest Qt library, so every program with Qt
// code holds it; header-only so the test programs' main can install it too.
inline constexpr const char* kEnglishPlurals = ":/i18n/brindlemoor_en.qm";

// Installs the plural forms on `app` (the translator lives as its child).
// False when the program holds no catalogue.
inline bool installEnglishPlurals(QCoreApplication& app) {
  auto* plurals = new QTranslator(&app);
  if (!plurals->load(QString::fromLatin1(kEnglishPlurals))) {
    delete plurals;
    return false;
  }
  return QCoreApplication::installTranslator(plurals);
}

}  // namespace bm
