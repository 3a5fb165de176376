/*
 * Watches parent changes and show events to report each new host window once.
 */
#include "support/WindowReader.h"

#include <QEvent>

namespace bm {

BMWindowReader::BMWindowReader(std::function<void(QWidget*)> onWindow, QWidget* parent)
    : QWidget(parent), onWindow_(std::move(onWindow)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(0, 0);
}

void BMWindowReader::check() {
  // Without a parent, window() would return the reader itself.
  QWidget* host = parentWidget() ? window() : nullptr;
  if (!host) {
    // Forgetting the window lets a return to it be reported again.
    reported_ = nullptr;
    return;
  }
  if (host == reported_) return;
  // Stored before the call, so events the closure causes do not report the same window twice.
  reported_ = host;
  if (onWindow_) onWindow_(host);
}

bool BMWindowReader::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) check();
  return QWidget::event(event);
}

}  // namespace bm
