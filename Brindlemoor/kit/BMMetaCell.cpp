/*
 * Builds a two-line cell: an upper-cased caption over its value, each held to one line, with 2
 * between them and no outer margins.
 */
#include "kit/BMMetaCell.h"

#include <QVBoxLayout>

#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

BMMetaCell::BMMetaCell(const QString& label, const QString& value, std::optional<QString> trailing, QWidget* parent)
    : QWidget(parent) {
  auto* labelText = new BMText(label.toUpper(), BMType::system(10.5, QFont::Bold), BMPalette::inkTertiary());
  labelText->setTracking(0.5);
  labelText->setMaxLines(1);
  auto* valueText = new BMText(QString(), BMType::footnote(), BMPalette::inkSecondary());
  valueText->setMaxLines(1);
  // Value and note go into one text as two runs, so they share a line: "3" with "of 8" reads "3 of
  // 8". The space belongs to the note's run and takes its lighter style.
  if (trailing) {
    valueText->setRuns({{value, BMType::system(12, QFont::DemiBold), BMPalette::ink()},
                        {" " + *trailing, BMType::footnote(), BMPalette::inkSecondary()}});
    valueText->setMonospacedDigits(true);
  } else {
    valueText->setText(value);
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(labelText);
  column->addWidget(valueText);
}

}  // namespace bm
