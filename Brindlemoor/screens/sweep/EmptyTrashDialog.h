#pragma once

#include <QWidget>
#include <functional>

namespace bm {

// "Empty the Trash?": emptying frees the space and cannot be undone. One
// dialog for the Sweep page and the after-reclaim moment; only what "Empty
// Trash" starts differs.
QWidget* makeEmptyTrashDialog(std::function<void()> onEmpty, std::function<void()> onCancel);

}  // namespace bm
