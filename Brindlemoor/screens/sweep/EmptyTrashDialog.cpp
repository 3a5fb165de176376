#include "screens/sweep/EmptyTrashDialog.h"

#include "kit/BMConfirmDialog.h"

namespace bm {

QWidget* makeEmptyTrashDialog(std::function<void()> onEmpty, std::function<void()> onCancel) {
  return makeConfirmDialog("Empty the Trash?",
                           QString::fromUtf8("Emptying is what frees the space, and it can\u2019t be undone: nothing "
                                             "in the Trash can be put back afterwards."),
                           "Empty Trash", "Deletes everything in the Trash; this cannot be undone.", std::move(onEmpty),
                           std::move(onCancel));
}

}  // namespace bm
