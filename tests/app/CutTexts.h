#pragma once

#include <QScrollArea>
#include <string>
#include <vector>

#include "kit/BMText.h"

namespace bm::test {

// What `root` shows cut: a text squeezed into fewer lines than it lays out
// at its width, or reaching past the area that shows it (the viewport of the
// scroll area it lies in, whose content may run on downwards, else `root`).
inline std::vector<std::string> cutTexts(QWidget& root) {
  std::vector<std::string> cut;
  for (BMText* text : root.findChildren<BMText*>()) {
    if (!text->isVisibleTo(&root) || text->text().isEmpty()) continue;
    QScrollArea* scroller = nullptr;
    for (QWidget* at = text->parentWidget(); at && !scroller; at = at == &root ? nullptr : at->parentWidget())
      scroller = qobject_cast<QScrollArea*>(at);
    QRect shown = root.rect();
    QRect box(text->mapTo(&root, QPoint(0, 0)), text->size());
    if (scroller && scroller->widget()) {
      const QRect viewport(scroller->viewport()->mapTo(&root, QPoint(0, 0)), scroller->viewport()->size());
      const QRect content(scroller->widget()->mapTo(&root, QPoint(0, 0)), scroller->widget()->size());
      shown = QRect(viewport.left(), content.top(), viewport.width(), content.height());
    }
    const bool outside = !shown.contains(box);
    const bool squeezed = text->height() + 0.5 < text->heightForLineWidth(text->width());
    if (outside || squeezed)
      cut.push_back(text->text().left(60).toStdString() + (squeezed ? " (squeezed)" : " (outside)") + " " +
                    std::to_string(box.top()) + "+" + std::to_string(box.height()) + " in " +
                    std::to_string(shown.top()) + "+" + std::to_string(shown.height()));
  }
  return cut;
}

}  // namespace bm::test
