/*
 * Builds the question asked before the Trash is emptied and runs the emptying once it is
 * confirmed. Confirming goes from the sheet host through the dialog's callback to `empty`, which
 * hands the work to the sweep model and turns its outcome into one sentence for the screen.
 */
#include "screens/sweep/EmptyTrashDialog.h"

#include "kit/BMConfirmDialog.h"
#include "kit/BMSheetHost.h"
#include "screens/sweep/SweepWords.h"
#include "sweep/qt/SweepModel.h"

namespace bm {

QWidget* makeEmptyTrashDialog(std::function<void()> onEmpty, std::function<void()> onCancel) {
  return makeConfirmDialog(SweepWords::tr("Empty the Trash?"),
                           SweepWords::tr("Emptying is what frees the space, and it can\u2019t be undone: nothing "
                                          "in the Trash can be put back afterwards."),
                           SweepWords::tr("Empty Trash"),
                           SweepWords::tr("Deletes everything in the Trash; this cannot be undone."),
                           std::move(onEmpty), std::move(onCancel), true);
}

EmptyTrashFlow::EmptyTrashFlow(QWidget* owner, SweepModel& sweep, QString emptied,
                               std::function<void(const QString&)> ended, std::function<void()> started)
    : owner_(owner),
      sweep_(sweep),
      emptied_(std::move(emptied)),
      ended_(std::move(ended)),
      started_(std::move(started)) {}

void EmptyTrashFlow::confirm(BMSheetHost& sheets) {
  if (sheets.isPresenting()) return;
  BMSheetHost* host = &sheets;
  // Three ways out, each dismissing the sheet. Confirming dismisses first, so the sheet is already
  // told to close when the emptying starts. The callbacks hold `this` and the host as plain
  // pointers, so both must outlive the sheet.
  host->present(makeEmptyTrashDialog(
                    [this, host] {
                      host->dismiss();
                      empty();
                    },
                    [host] { host->dismiss(); }),
                [host] { host->dismiss(); });
}

void EmptyTrashFlow::empty() {
  // Captures copies instead of `this`, so the outcome can arrive after this object is gone; the
  // QPointer then reads null and `ended` is skipped.
  sweep_.emptyTrash(
      [owner = owner_, emptied = emptied_, ended = ended_](const std::optional<EmptyingFailure>& failure) {
        if (owner) ended(failure ? failure->sentence() : emptied);
      });
  if (started_) started_();
}

}  // namespace bm
