/*
 * Lays out a page's title block and a full-width action bar, both as a row whose text takes the
 * spare width and pushes an optional trailing widget to the right. Row spacing is 0 in both, so
 * every gap is an explicit spacer and disappears together with the trailing widget. The layouts
 * take ownership of the texts and of the trailing widget on behalf of the new widget.
 */
#include "kit/BMPageHeader.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

BMPageHeader::BMPageHeader(const QString& title, const QString& subtitle, QWidget* trailing, QWidget* parent)
    : QWidget(parent),
      title_(new BMText(title, BMType::pageTitle(), BMPalette::ink())),
      subtitle_(new BMText(subtitle, BMType::footnote(), BMPalette::inkSecondary())) {
  title_->setTracking(-0.2);
  subtitle_->setMaxLines(2);
  // Has no parent yet: adding it to the row below makes the texts children of this widget, which
  // then deletes them. Pointers from the accessors are valid only as long as the header.
  auto* column = new QVBoxLayout();
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  column->addWidget(title_);
  column->addWidget(subtitle_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addLayout(column, 1);
  // 16 on each side of a flexible space of at least 8.
  if (trailing) {
    // A fixed 40, the least the three parts can take; the stretch on the column supplies any
    // flexible space beyond it.
    row->addSpacing(16 + 8 + 16);
    row->addWidget(trailing, 0, Qt::AlignBottom);
  }
}

BMActionBar::BMActionBar(const QString& headline, const QString& note, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
  auto* headlineText = new BMText(headline, BMType::system(13.5, QFont::DemiBold), BMPalette::ink());
  headlineText->setMonospacedDigits(true);
  headlineText->setIdealWidth(true);
  auto* noteText = new BMText(note, BMType::system(11.5), BMPalette::inkSecondary());
  noteText->setMaxLines(2);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(28, 12, 28, 12);
  row->setSpacing(0);
  row->addWidget(headlineText, 0, Qt::AlignVCenter);
  row->addSpacing(16);
  // The note alone has a stretch factor, so it absorbs changes in the bar's width.
  row->addWidget(noteText, 1, Qt::AlignVCenter);
  if (trailing) {
    row->addSpacing(16 + 8 + 16);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void BMActionBar::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.fillRect(rect(), BMPalette::card().in(environment));
  // Drawn after the card colour because the hairline is translucent and needs the card beneath it.
  painter.fillRect(QRectF(0, 0, width(), 1), BMPalette::hairline().in(environment));
}

}  // namespace bm
