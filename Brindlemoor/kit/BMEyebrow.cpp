/*
 * Sets up two BMText labels with their own font and colour; BMEyebrow puts its text into sentence
 * case, while BMSectionEyebrow shows it as given.
 */
#include "kit/BMEyebrow.h"

#include "kit/BMPalette.h"
#include "kit/BMType.h"

namespace bm {

QString sentenceCase(const QString& text) {
  // Reading the first character below needs a text that isn't empty.
  if (text.isEmpty()) return text;
  // The first user-perceived character may be a surrogate pair.
  const int first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
  return text.left(first) + text.mid(first).toLower();
}

BMEyebrow::BMEyebrow(const QString& text, QWidget* parent)
    : BMText(sentenceCase(text), BMType::system(12, QFont::DemiBold), BMPalette::inkTertiary(), parent) {}

BMSectionEyebrow::BMSectionEyebrow(const QString& text, QWidget* parent)
    : BMText(text, BMType::system(13, QFont::DemiBold), BMPalette::accent(), parent) {
  setMaxLines(1);
}

}  // namespace bm
