#include "screens/sweep/EmptyTrashDialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kit/BMButton.h"
#include "kit/BMPalette.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

QWidget* makeEmptyTrashDialog(std::function<void()> onEmpty, std::function<void()> onCancel) {
  auto* dialog = new BMSheetBackground(16);
  dialog->setFixedWidth(380);
  dialog->setAccessibleName("Empty the Trash?");
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(22, 20, 22, 18);
  column->setSpacing(10);
  column->addWidget(new BMText("Empty the Trash?", BMType::sheetTitle(), BMPalette::ink()));
  auto* message = new BMText(QString::fromUtf8("Emptying is what frees the space, and it can\u2019t be undone: nothing "
                                               "in the Trash can be put back afterwards."),
                             BMType::body(), BMPalette::inkSecondary());
  message->setPreferredWidth(336);
  column->addWidget(message);
  column->addSpacing(6);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addStretch(1);
  auto* cancel = new BMButton("Cancel", BMButton::Style::bordered, dialog);
  auto* empty = new BMButton("Empty Trash", BMButton::Style::filled, dialog);
  empty->setTitleColor(BMAdaptiveColor::fixed(0xFFFFFF));
  cancel->setAccessibleName("Cancel");
  empty->setAccessibleName("Empty Trash");
  empty->setAccessibleDescription("Deletes everything in the Trash; this cannot be undone.");
  QObject::connect(cancel, &QAbstractButton::clicked, dialog, [onCancel] { onCancel(); });
  QObject::connect(empty, &QAbstractButton::clicked, dialog, [onEmpty] { onEmpty(); });
  buttons->addWidget(cancel);
  buttons->addWidget(empty);
  column->addLayout(buttons);
  cancel->setFocus();
  return dialog;
}

}  // namespace bm
