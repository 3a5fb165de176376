/*
 * Shows an answer as selectable plain text with its sizes in bold, and reports the height the text
 * needs because its scroll bars are off. The constructor sets the text first, then applies line
 * spacing and the bold runs from emphasisRanges through a cursor. applyColors resolves the colours
 * on construction, on a change of parent, on show and before each paint.
 */
#include "screens/assistant/AskAnswerText.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <cmath>
#include <memory>

#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMType.h"

namespace bm {
namespace {

constexpr double kSize = 17;
constexpr double kLineSpacing = 5;

}  // namespace

AskAnswerText::AskAnswerText(const QString& answer, QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setAcceptRichText(false);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  document()->setDocumentMargin(0);
  document()->setDefaultFont(BMType::system(kSize));
  setPlainText(answer);

  QTextCursor cursor(document());
  cursor.select(QTextCursor::Document);
  QTextBlockFormat block;
  // Adds 5 between lines on top of their natural height.
  block.setLineHeight(kLineSpacing, QTextBlockFormat::LineDistanceHeight);
  cursor.mergeBlockFormat(block);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  // Range offsets and cursor positions both count UTF-16 units, so they are used without
  // conversion.
  for (const auto& [start, length] : emphasisRanges(answer)) {
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(bold);
  }
  setAccessibleName(answer);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  applyColors();
}

std::vector<std::pair<int, int>> AskAnswerText::emphasisRanges(const QString& text) {
  // "Uses 12.5 GB" gives start 5, length 7, and "3 of 10 GB" is one run of 10. In "5 files of 3
  // GB" only "3 GB" matches. Units are case-sensitive and must end at a word boundary.
  static const QRegularExpression sizes(R"(\d+(?:[.,]\d+)?(?:\s?of(?: its)?\s\d+(?:[.,]\d+)?)?\s?(?:KB|MB|GB|TB)\b)",
                                        QRegularExpression::UseUnicodePropertiesOption);
  std::vector<std::pair<int, int>> ranges;
  if (!sizes.isValid()) return ranges;
  for (auto match = sizes.globalMatch(text); match.hasNext();) {
    const QRegularExpressionMatch found = match.next();
    if (found.capturedStart() < 0 || found.capturedLength() <= 0) continue;
    ranges.emplace_back(static_cast<int>(found.capturedStart()), static_cast<int>(found.capturedLength()));
  }
  return ranges;
}

int AskAnswerText::heightForWidth(int width) const {
  // Measures a clone, because setting the width on the shown document would lay it out again.
  // Rounding up keeps the last line whole: 61.2 becomes 62.
  std::unique_ptr<QTextDocument> copy(document()->clone());
  copy->setTextWidth(width);
  return static_cast<int>(std::ceil(copy->documentLayout()->documentSize().height()));
}

QSize AskAnswerText::sizeHint() const {
  return {480, heightForWidth(480)};
}

QSize AskAnswerText::minimumSizeHint() const {
  return {0, 0};
}

void AskAnswerText::applyColors() {
  QPalette colors = palette();
  const BMEnvironment environment = renderContext::of(this);
  colors.setColor(QPalette::Text, BMPalette::ink().in(environment));
  colors.setColor(QPalette::Base, Qt::transparent);
  colors.setColor(QPalette::Highlight, BMPalette::accent().opacity(0.3).in(environment));
  colors.setColor(QPalette::HighlightedText, BMPalette::ink().in(environment));
  // Setting a palette asks for a repaint, and paintEvent calls this method; without the comparison
  // the widget would keep repainting itself.
  if (colors != palette()) setPalette(colors);
}

void AskAnswerText::changeEvent(QEvent* event) {
  QTextEdit::changeEvent(event);
  if (event->type() == QEvent::ParentChange) applyColors();
}

void AskAnswerText::showEvent(QShowEvent* event) {
  applyColors();
  QTextEdit::showEvent(event);
}

void AskAnswerText::paintEvent(QPaintEvent* event) {
  // The scheme may have changed since the answer was shown (the desktop
  // switched to dark): the colours follow it.
  applyColors();
  QTextEdit::paintEvent(event);
}

}  // namespace bm
