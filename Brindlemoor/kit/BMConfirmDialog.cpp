/*
 * Builds a confirmation sheet as a column of title, message and a right-aligned button row, and
 * connects the buttons to the caller's functions. It neither shows nor closes the sheet, so the
 * caller places the returned widget and ends its life.
 */
#include "kit/BMConfirmDialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kit/BMButton.h"
#include "kit/BMPalette.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

QWidget* makeConfirmDialog(const QString& title, const QString& message, const QString& actionTitle,
                           const QString& actionDescription, std::function<void()> onAction,
                           std::function<void()> onCancel, bool destructive) {
  auto* dialog = new BMSheetBackground(16);
  // 380 points where there is room; narrower in a small window.
  dialog->setMaximumWidth(380);
  dialog->setMinimumWidth(260);
  dialog->setAccessibleName(title);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(22, 20, 22, 18);
  column->setSpacing(10);
  column->addWidget(new BMText(title, BMType::sheetTitle(), BMPalette::ink()));
  auto* text = new BMText(message, BMType::body(), BMPalette::inkSecondary());
  // The widest dialog less its side margins: 380 - 22 - 22 = 336.
  text->setPreferredWidth(336);
  column->addWidget(text);
  column->addSpacing(6);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addStretch(1);
  const QString cancelTitle = QCoreApplication::translate("BMConfirmDialog", "Cancel");
  auto* cancel = new BMButton(cancelTitle, BMButton::Style::bordered, dialog);
  auto* action =
      new BMButton(actionTitle, destructive ? BMButton::Style::destructive : BMButton::Style::filled, dialog);
  // Fixed white, so the title on the filled button is the same in both schemes.
  if (!destructive) action->setTitleColor(BMAdaptiveColor::fixed(0xFFFFFF));
  cancel->setAccessibleName(cancelTitle);
  action->setAccessibleName(actionTitle);
  action->setAccessibleDescription(actionDescription);
  // Both functions are called without a test, so neither may be empty. The connections end with
  // the dialog.
  QObject::connect(cancel, &QAbstractButton::clicked, dialog, [onCancel] { onCancel(); });
  QObject::connect(action, &QAbstractButton::clicked, dialog, [onAction] { onAction(); });
  buttons->addWidget(cancel);
  buttons->addWidget(action);
  column->addLayout(buttons);
  // Focus begins on Cancel, so a key that presses the focused button does not start the action.
  cancel->setFocus();
  return dialog;
}

}  // namespace bm
