/*
 * Lays out a title and an optional detail by hand, with no layout object. The size hints and
 * place() both work from the two labels' font metrics and hidden state, so they must agree on
 * spacing and baseline.
 */
#include "kit/BMGroupHeader.h"

#include <QFontMetricsF>
#include <cmath>

#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

namespace {
constexpr int kSpacing = 8;
}

BMGroupHeader::BMGroupHeader(const QString& title, std::optional<QString> detail, QWidget* parent)
    : QWidget(parent),
      title_(new BMText(title, BMType::headline(), BMPalette::ink(), this)),
      detail_(new BMText(detail.value_or(QString()), BMType::footnote(), BMPalette::inkTertiary(), this)) {
  title_->setMaxLines(1);
  detail_->setMaxLines(1);
  detail_->setVisible(detail.has_value());
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setAccessibleDescription(tr("header"));
}

void BMGroupHeader::setDetail(std::optional<QString> detail) {
  detail_->setText(detail.value_or(QString()));
  detail_->setVisible(detail.has_value());
  updateGeometry();
  // Placed directly because a new text that leaves the header's size unchanged brings no resize
  // event.
  place();
}

QSize BMGroupHeader::sizeHint() const {
  const QSize title = title_->sizeHint();
  // isHidden() reflects the explicit setting; isVisible() would also be false until the parent is
  // shown.
  if (detail_->isHidden()) return title;
  const QSize detail = detail_->sizeHint();
  const double ascent =
      std::max(QFontMetricsF(title_->textFont()).ascent(), QFontMetricsF(detail_->textFont()).ascent());
  const double descent =
      std::max(QFontMetricsF(title_->textFont()).descent(), QFontMetricsF(detail_->textFont()).descent());
  // The tallest ascent and the deepest descent may come from different fonts, so they are added to
  // hold both texts on one baseline.
  return {title.width() + kSpacing + detail.width(), static_cast<int>(std::ceil(ascent + descent))};
}

QSize BMGroupHeader::minimumSizeHint() const {
  return {title_->minimumSizeHint().width(), sizeHint().height()};
}

void BMGroupHeader::resizeEvent(QResizeEvent*) {
  place();
}

void BMGroupHeader::place() {
  const QFontMetricsF titleMetrics(title_->textFont()), detailMetrics(detail_->textFont());
  const double ascent =
      detail_->isHidden() ? titleMetrics.ascent() : std::max(titleMetrics.ascent(), detailMetrics.ascent());
  const int detailWidth = detail_->isHidden() ? 0 : detail_->sizeHint().width();
  // The detail keeps its width first and the title gives way. With 200 available, a 150-wide title
  // and a 60-wide detail, the title gets 132 and the detail starts at 140.
  const int titleWidth =
      std::min(title_->sizeHint().width(), std::max(0, width() - (detailWidth ? detailWidth + kSpacing : 0)));
  title_->setGeometry(0, static_cast<int>(std::lround(ascent - titleMetrics.ascent())), titleWidth,
                      title_->sizeHint().height());
  if (!detail_->isHidden())
    detail_->setGeometry(titleWidth + kSpacing, static_cast<int>(std::lround(ascent - detailMetrics.ascent())),
                         std::min(detailWidth, std::max(0, width() - titleWidth - kSpacing)),
                         detail_->sizeHint().height());
}

}  // namespace bm
