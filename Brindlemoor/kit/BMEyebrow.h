#pragma once

#include "kit/BMText.h"

namespace bm {

// The first character as given, the rest in lower case ("SPACE MAP" → "Space map").
QString sentenceCase(const QString& text);

// A small sentence-case label above content: 12 pt semibold, tertiary ink.
class BMEyebrow : public BMText {
  Q_OBJECT

 public:
  explicit BMEyebrow(const QString& text, QWidget* parent = nullptr);
};

// A section's label in the accent colour: 13 pt semibold, one line.
class BMSectionEyebrow : public BMText {
  Q_OBJECT

 public:
  explicit BMSectionEyebrow(const QString& text, QWidget* parent = nullptr);
};

}  // namespace bm
