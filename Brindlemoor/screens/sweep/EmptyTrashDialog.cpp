#include "screens/sweep/EmptyTrashDialog.h"

#include "kit/BMConfirmDialog.h"
#include "screens/sweep/SweepWords.h"

namespace bm {

QWidget* makeEmptyTrashDialog(std::function<void()> onEmpty, std::function<void()> onCancel) {
  return makeConfirmDialog(SweepWords::tr("Empty the Trash?"),
                           SweepWords::tr("Emptying is what frees the space, and it can\u2019t be undone: nothing "
                                          "in the Trash can be put back afterwards."),
                           SweepWords::tr("Empty Trash"),
                           SweepWords::tr("Deletes everything in the Trash; this cannot be undone."),
                           std::move(onEmpty), std::move(onCancel), true);
}

}  // namespace bm
