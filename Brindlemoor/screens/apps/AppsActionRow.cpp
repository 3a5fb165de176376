/*
 * Shows the action buttons under an app's details and asks for confirmation before checked items
 * go to the Trash. The row builds the same pair of buttons in three widths and lets
 * AppsViewThatFits choose among them; refresh copies the model's state into all three, so it has
 * to be called after each model change. A click on the primary button builds an AppsConfirmSheet
 * and passes it to the presenter in AppsSheets, and only that sheet's confirm button starts the
 * move.
 */
#include "screens/apps/AppsActionRow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "apps/qt/UninstallViewModel.h"
#include "kit/BMPalette.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/apps/AppsControls.h"
#include "screens/apps/AppsTexts.h"

namespace bm {

// Both callbacks are called without a check, so neither may be empty. onCancel is kept as a member
// because the Escape key uses it as well as the button.
AppsConfirmSheet::AppsConfirmSheet(const QString& title, const QString& message, std::function<void()> onCancel,
                                   std::function<void()> onConfirm, QWidget* parent)
    : QWidget(parent), onCancel_(std::move(onCancel)) {
  setObjectName("apps-confirm");
  setFixedWidth(440);
  // Key events reach only a widget with focus, or one whose focused child ignores them; this lets
  // the sheet take focus so that Escape works.
  setFocusPolicy(Qt::StrongFocus);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(24, 22, 24, 20);
  stack->setSpacing(10);
  auto* heading = new BMText(title, BMType::headline(), BMPalette::ink(), this);
  heading->setMaxLines(0);
  auto* words = new BMText(message, BMType::body(), BMPalette::inkSecondary(), this);
  words->setMaxLines(0);
  words->setLineSpacing(2);
  stack->addWidget(heading);
  stack->addWidget(words);
  stack->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addStretch(1);
  auto* cancel = new AppsButton(tr("Cancel"), AppsButton::Look::glass, this);
  auto* move = new AppsButton(tr("Move to the Trash"), AppsButton::Look::lilac, this);
  connect(cancel, &QAbstractButton::clicked, this, [this] { onCancel_(); });
  connect(move, &QAbstractButton::clicked, this, [onConfirm = std::move(onConfirm)] { onConfirm(); });
  buttons->addWidget(cancel);
  buttons->addWidget(move);
  stack->addLayout(buttons);
}

void AppsConfirmSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  BMSheetBackground::paint(painter, this, rect(), 16);
}

void AppsConfirmSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    onCancel_();
    return;
  }
  // The base class ignores the other keys, which lets them travel on to the parent.
  QWidget::keyPressEvent(event);
}

AppsActionRow::AppsActionRow(UninstallViewModel& model, QString secondaryTitle, QString secondaryShortTitle,
                             std::function<void()> secondary, AppsSheets sheets, QWidget* parent)
    : QWidget(parent), model_(model), sheets_(std::move(sheets)) {
  std::vector<QWidget*> variants;
  // From widest to narrowest: the secondary title is shortened first, the primary one only in the
  // last form.
  const std::pair<bool, QString> forms[] = {
      {false, secondaryTitle}, {false, secondaryShortTitle}, {true, secondaryShortTitle}};
  for (const auto& [shortPrimary, secondaryLabel] : forms) {
    auto* variant = new QWidget;
    auto* row = new QHBoxLayout(variant);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The title stays empty until refresh, called at the end of this constructor, fills it in.
    auto* primary = new AppsButton({}, AppsButton::Look::lilac, variant);
    auto* other = new AppsButton(secondaryLabel, AppsButton::Look::glass, variant);
    connect(primary, &QAbstractButton::clicked, this, &AppsActionRow::confirm);
    connect(other, &QAbstractButton::clicked, this, [secondary] { secondary(); });
    row->addWidget(primary);
    row->addWidget(other);
    row->addStretch(1);
    // The flag is stored beside the button so that refresh knows which form of the title to give
    // it.
    primaries_.emplace_back(primary, shortPrimary);
    secondaries_.push_back(other);
    variants.push_back(variant);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  fits_ = new AppsViewThatFits(std::move(variants), this);
  layout->addWidget(fits_);
  refresh();
}

void AppsActionRow::refresh() {
  const std::vector<AppsDetailItem> checked = model_.checkedItems();
  const auto count = static_cast<int64_t>(checked.size());
  const uint64_t bytes = model_.checkedBytes();
  const bool canMove = model_.canMove();
  // A detail that is read-only through and through (a package's, a snap's)
  // offers no move at all.
  const std::vector<AppsDetailItem>& items = model_.detailItems();
  // While a move or the search for leftovers runs, the button stays visible to show that state,
  // even if no item is selectable at that moment.
  const bool offersMove =
      model_.isMoving() || model_.isLoadingLeftovers() ||
      std::any_of(items.begin(), items.end(), [](const AppsDetailItem& item) { return item.selectable; });
  for (auto& [button, shortForm] : primaries_) {
    button->setTitle(appsTexts::primaryTitle(model_.isMoving(), model_.isLoadingLeftovers(), count, bytes, shortForm));
    button->setEnabled(canMove);
    button->setVisible(offersMove);
  }
  // The secondary action is blocked only during a move, not while leftovers load.
  for (AppsButton* button : secondaries_) button->setEnabled(!model_.isMoving());
  // New titles change the widths, so the choice of variant is made again last.
  fits_->refit();
}

void AppsActionRow::confirm() {
  // Asked again at the click, so a button not yet refreshed cannot open a sheet for a move the
  // model would not allow.
  if (!model_.canMove() || !sheets_.present) return;
  const std::vector<AppsDetailItem> checked = model_.checkedItems();
  const std::vector<AppsDetailItem>& items = model_.detailItems();
  // Looks for a selectable item left unticked; read-only items do not count, as the user had no
  // choice about them.
  const bool somethingStays = std::any_of(items.begin(), items.end(), [this](const AppsDetailItem& item) {
    return item.selectable && !model_.isTicked(item);
  });
  // The callbacks hold their own copy of dismiss and a plain pointer to the model, not the row.
  // The model must therefore outlive the sheet.
  auto dismiss = sheets_.dismiss;
  UninstallViewModel* model = &model_;
  auto* sheet = new AppsConfirmSheet(
      appsTexts::confirmTitle(static_cast<int64_t>(checked.size()), model_.checkedBytes()),
      appsTexts::confirmMessage(checked, somethingStays), [dismiss] { dismiss(); },
      [dismiss, model] {
        // The sheet is dismissed before the move starts.
        dismiss();
        model->moveChecked();
      });
  sheets_.present(sheet, [dismiss] { dismiss(); });
}

}  // namespace bm
