/*
 * Stacks a header and an optional row of cards in one column, and lets a scroll area around that
 * column fill the whole page.
 */
#include "app/PlaceholderPage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/SectionLabels.h"
#include "kit/BMPageHeader.h"
#include "kit/BMScroll.h"

namespace bm {

QString PlaceholderPage::note() {
  return tr("This page is still being built.");
}

PlaceholderPage::PlaceholderPage(BMSection section, std::vector<QWidget*> cards, QWidget* parent) : QWidget(parent) {
  setObjectName("placeholder-page");
  auto* content = new QWidget;
  content->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(32, 28, 32, 32);
  column->setSpacing(20);
  column->addWidget(new BMPageHeader(sectionLabel(section).title, note()));
  // Without cards no row is made, so the column holds just the header and the stretch.
  if (!cards.empty()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    for (QWidget* card : cards) row->addWidget(card, 1, Qt::AlignTop);
    column->addLayout(row);
  }
  // Takes up the spare height, so header and cards stay at the top of a tall window.
  column->addStretch(1);

  auto* scroll = new BMScroll(content);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  setAccessibleName(sectionLabel(section).title);
}

}  // namespace bm
