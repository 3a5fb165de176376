#include "app/WindowKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace bm {

void closeOnEscapeAndCtrlW(QWidget* window) {
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* shortcut = new QShortcut(keys, window);
    // A sheet or popup inside the window takes its own Escape first.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
  }
}

}  // namespace bm
