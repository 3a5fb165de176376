/*
 * Builds a card as one column whose last item is a stretch; rows go in above it, and the two label
 * makers return parentless texts for the caller to place.
 */
#include "kit/GrowthCardShell.h"

#include <QVBoxLayout>

#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

GrowthCardShell::GrowthCardShell(QWidget* parent) : BMPanel(14, std::nullopt, parent), rows_(new QVBoxLayout(this)) {
  rows_->setContentsMargins(16, 14, 16, 14);
  rows_->setSpacing(6);
  // Rows take the card's width and sit at its top; the stretch takes the rest.
  rows_->addStretch(1);
}

void GrowthCardShell::addRow(QWidget* row) {
  // The last index is the stretch's, so a new row lands below the earlier rows and above the
  // stretch.
  rows_->insertWidget(rows_->count() - 1, row);
}

BMText* GrowthCardShell::headline(const QString& text) {
  auto* label = new BMText(text, BMType::system(20, QFont::DemiBold), BMPalette::ink());
  label->setMonospacedDigits(true);
  return label;
}

BMText* GrowthCardShell::detail(const QString& text) {
  auto* label = new BMText(text, BMType::system(12), BMPalette::inkSecondary());
  label->setLineSpacing(2);
  label->setMonospacedDigits(true);
  return label;
}

}  // namespace bm
