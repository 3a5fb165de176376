#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace bm {

class BMSheetHost;
class SweepModel;

// "Empty the Trash?": emptying frees the space and cannot be undone. One
// dialog for the Sweep page and the after-reclaim moment; only what "Empty
// Trash" starts differs.
QWidget* makeEmptyTrashDialog(std::function<void()> onEmpty, std::function<void()> onCancel);

// Empty Trash as the Sweep screens run it: the dialog, then the Sweep's
// emptying (its work-center row; the Trash tile goes once it worked). The
// screen only words the outcome: `ended` gets the failure's sentence, or
// `emptied` when it worked, and never once `owner` is gone; `started` (may
// be empty) runs as soon as the emptying was asked for.
class EmptyTrashFlow {
 public:
  EmptyTrashFlow(QWidget* owner, SweepModel& sweep, QString emptied, std::function<void(const QString&)> ended,
                 std::function<void()> started = {});

  // Asks on `sheets`, unless a sheet is up there. The Sweep itself refuses
  // an emptying while a Put Back runs and joins one already under way.
  void confirm(BMSheetHost& sheets);
  // What "Empty Trash" in the dialog starts.
  void empty();

 private:
  QPointer<QWidget> owner_;
  SweepModel& sweep_;
  QString emptied_;
  std::function<void(const QString&)> ended_;
  std::function<void()> started_;
};

}  // namespace bm
