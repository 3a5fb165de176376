/*
 * Wraps content in a scroll area that is as tall as the content until a maximum height is reached.
 * The height is worked out for a given width, and layout requests from the content make the parent
 * layout ask again.
 */
#include "screens/assistant/AskHuggingScroll.h"

#include <QEvent>
#include <algorithm>
#include <cmath>

#include "kit/BMEnvironment.h"
#include "kit/BMScroll.h"

namespace bm {

AskHuggingScroll::AskHuggingScroll(double maxHeight, QWidget* content, QWidget* parent)
    : QWidget(parent), maxHeight_(maxHeight), content_(content), scroll_(new BMScroll(content, this)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // The content's height follows its own changes.
  content_->installEventFilter(this);
}

int AskHuggingScroll::contentHeight(int width) const {
  if (content_->hasHeightForWidth()) return content_->heightForWidth(width);
  return std::max(content_->sizeHint().height(), content_->minimumHeight());
}

int AskHuggingScroll::heightForWidth(int width) const {
  const int natural = contentHeight(width);
  // A snapshot ignores the maximum and takes the content's full height.
  if (renderContext::of(this).snapshotMode) return natural;
  // With a maximum of 300.5, content of 420 gives 300 and content of 0 gives 1.
  return static_cast<int>(std::min(std::floor(maxHeight_), static_cast<double>(std::max(natural, 1))));
}

QSize AskHuggingScroll::sizeHint() const {
  const int width = content_->sizeHint().width();
  return {width, heightForWidth(width)};
}

QSize AskHuggingScroll::minimumSizeHint() const {
  return {0, 0};
}

void AskHuggingScroll::resizeEvent(QResizeEvent*) {
  scroll_->setGeometry(rect());
}

bool AskHuggingScroll::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed and still reaches the content.
  if (watched == content_ && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QWidget::eventFilter(watched, event);
}

}  // namespace bm
