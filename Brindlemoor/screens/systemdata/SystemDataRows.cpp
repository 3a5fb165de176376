/*
 * Builds the legend of a breakdown once, in the constructor, so a changed breakdown needs a new
 * widget. SystemDataWords picks the parts to show within `maxRows`, each becomes a row, and the
 * same list then decides the wording of the closing line.
 */
#include "screens/systemdata/SystemDataRows.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/systemdata/SystemDataSwatch.h"
#include "screens/systemdata/SystemDataWords.h"

namespace bm {
namespace {

constexpr double kSwatch = 10;

QWidget* legendRow(const SystemDataPart& part, double fontSize) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);

  const QFont font = BMType::system(fontSize);
  // The swatch's bottom edge sits 1 point below the first baseline.
  auto* swatchColumn = new QVBoxLayout;
  // With an ascent of 15 the top margin is 15 + 1 - 10 = 6, so the swatch ends at 16. An ascent
  // below 9 would give a negative margin and is held at 0.
  const double ascent = QFontMetricsF(font).ascent();
  swatchColumn->setContentsMargins(0, static_cast<int>(std::round(std::max(0.0, ascent + 1 - kSwatch))), 0, 0);
  swatchColumn->addWidget(new SystemDataSwatch(part, kSwatch));
  swatchColumn->addStretch(1);
  line->addLayout(swatchColumn);

  // Label, explanation and note are runs of one text, so they read on as a single paragraph.
  std::vector<BMTextRun> runs = {{SystemDataWords::partLabel(part), BMType::system(fontSize, QFont::Bold), {}},
                                 {QString::fromUtf8(" \u2014 ") + SystemDataWords::partExplanation(part), {}, {}}};
  if (const std::optional<QString> note = SystemDataWords::partNote(part))
    runs.push_back({' ' + *note, {}, BMPalette::inkAt(0.62)});
  auto* text = new BMText({}, font, BMPalette::ink());
  text->setRuns(std::move(runs));
  // The stretch of 1 gives the text the spare width and pushes the size to the right edge.
  line->addWidget(text, 1, Qt::AlignTop);

  // A size text that is just a dash is drawn paler than an amount.
  const QString size = SystemDataWords::sizeText(part);
  auto* value = new BMText(size, BMType::system(fontSize, QFont::Bold),
                           size == "\u2014" ? BMPalette::inkTertiary() : BMPalette::ink());
  value->setMonospacedDigits(true);
  value->setMaxLines(1);
  value->setIdealWidth(true);
  line->addWidget(value, 0, Qt::AlignTop);
  return row;
}

}  // namespace

SystemDataRows::SystemDataRows(const SystemDataBreakdown& breakdown, double fontSize, int maxRows, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(9);
  // Kept for restLine(), which must work from the same parts as were drawn.
  const std::vector<SystemDataPart> shown = SystemDataWords::visibleRows(breakdown, maxRows);
  for (const SystemDataPart& part : shown) column->addWidget(legendRow(part, fontSize));
  const QString rest = SystemDataWords::restLine(breakdown, shown);
  if (!rest.isEmpty()) {
    auto* line = new BMText(rest, BMType::system(fontSize - 1), BMPalette::inkAt(0.62));
    line->setMonospacedDigits(true);
    // Under the row texts: past the swatch and its spacing.
    auto* indent = new QHBoxLayout;
    // 22 is the swatch's 10 plus the row's spacing of 12, and has to change with either.
    indent->setContentsMargins(22, 0, 0, 0);
    indent->addWidget(line);
    column->addLayout(indent);
  }
}

}  // namespace bm
