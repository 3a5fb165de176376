#pragma once

#include <QStringList>
#include <QWidget>

#include "kit/BMText.h"

namespace bm::test {

// The text's lines as shown, joined back into one text: a line that ends in
// a hyphen or a slash runs straight on into the next.
inline QString joinedLines(const QStringList& lines) {
  QString joined;
  for (const QString& line : lines) {
    if (!joined.isEmpty() && !joined.endsWith('-') && !joined.endsWith('/')) joined += ' ';
    joined += line;
  }
  return joined;
}

// Why a shown text is cut, or nothing when it reads whole: a line ended
// early, or lines below its height.
inline QString whyCut(const BMText& text) {
  const QStringList lines = text.visibleLines(text.width());
  if (joinedLines(lines).simplified() != text.text().simplified()) return "ends early: " + lines.join(" | ");
  if (text.hasHeightForWidth() ? text.height() < text.heightForWidth(text.width())
                               : text.height() < text.sizeHint().height())
    return QString("%1 points high for %2 lines").arg(text.height()).arg(lines.size());
  return {};
}

// Every text shown under `root` that does not read whole, each with why.
inline QStringList cutTexts(const QWidget& root) {
  QStringList cut;
  for (const BMText* text : root.findChildren<BMText*>()) {
    if (!text->isVisibleTo(&root) || text->text().isEmpty()) continue;
    if (const QString why = whyCut(*text); !why.isEmpty()) cut << "\"" + text->text() + "\": " + why;
  }
  return cut;
}

}  // namespace bm::test
