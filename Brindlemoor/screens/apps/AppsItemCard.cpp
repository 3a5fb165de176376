/*
 * Builds the card listing what would go along with an app, one tickable row per detail item of the
 * model, and paints the ground under the rows. The ticks live in the model: a click or key press
 * runs the row's toggle, which calls toggleItem, and the box changes once refresh has copied
 * isTicked and isMoving back through setState. The rows are made in the constructor from the items
 * of that moment, so changed ticks need a refresh, but a changed set of items needs a new card.
 */
#include "screens/apps/AppsItemCard.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "apps/qt/UninstallViewModel.h"
#include "base/ByteFormat.h"
#include "base/HomePath.h"
#include "kit/BMDesktopOpen.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSpinner.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "platform/Home.h"
#include "platform/Logging.h"
#include "screens/apps/AppsParts.h"
#include "screens/apps/AppsWords.h"

namespace bm {
namespace {

constexpr int kRowPaddingX = 16;
constexpr int kRowPaddingY = 12;
constexpr int kBox = 16;

// A one-point line across the card between two rows.
class CardSeparator : public QWidget {
 public:
  explicit CardSeparator(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), BMPalette::lineEightTenths(0.06).in(this)); }
};

QString showInFilesTitle() {
  return AppsWords::tr("Show in Files");
}

}  // namespace

void revealInFiles(QWidget* context, const std::string& path) {
  revealInFileManager(context, {path});
}

AppsItemRow::AppsItemRow(const AppsDetailItem& item, const std::string& home, std::function<void()> toggle,
                         QWidget* parent)
    : QWidget(parent), item_(item), toggle_(std::move(toggle)) {
  setFocusPolicy(Qt::TabFocus);
  auto* row = new QHBoxLayout(this);
  // The tick box is painted, not laid out, so the left margin keeps its room: 16 + 16 + 12 puts
  // the texts 44 points in. paintEvent places the box from the same constants.
  row->setContentsMargins(kRowPaddingX + kBox + 12, kRowPaddingY, kRowPaddingX, kRowPaddingY);
  row->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // Every path reads against the home, as the other rows and the result do.
  const std::string shown = abbreviatedHomePath(item.displayPath, home);
  auto* path = new BMText(QString::fromStdString(shown), BMType::mono(12), BMPalette::ink(), this);
  path->setMaxLines(1);
  path->setTruncation(BMText::Truncation::middle);
  // The qt tag makes Qt treat the tooltip as rich text, which can wrap a long path; the escaping
  // keeps a "<" or "&" in a file name from being read as markup.
  path->setToolTip("<qt>" + QString::fromStdString(item.id).toHtmlEscaped() + "</qt>");
  // Ignored keeps a long path from widening the card: the label takes the width the row has left
  // and is cut to it.
  path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Each optional part brings its own dot, so a row reads "meaning", "meaning · match" or "meaning
  // · match · caution" without a stray separator.
  std::vector<BMTextRun> runs{{QString::fromStdString(item.meaning), std::nullopt, std::nullopt}};
  if (item.match) {
    runs.push_back({QStringLiteral(" \u00b7 "), std::nullopt, std::nullopt});
    runs.push_back({QString::fromStdString(*item.match), std::nullopt, BMPalette::appsAccentText()});
  }
  if (item.caution) {
    runs.push_back({QStringLiteral(" \u00b7 "), std::nullopt, std::nullopt});
    runs.push_back({QString::fromStdString(*item.caution), std::nullopt, BMPalette::caution()});
  }
  auto* description = new BMText({}, BMType::footnote(), BMPalette::inkAt(0.66), this);
  description->setRuns(std::move(runs));
  description->setMaxLines(2);
  texts->addWidget(path);
  texts->addWidget(description);
  row->addLayout(texts, 1);
  if (item.bytesKnown) {
    auto* size = new BMText(QString::fromStdString(formatByteCount(item.bytes)), BMType::system(14, QFont::Bold),
                            item.selectable ? BMPalette::ink() : BMPalette::inkAt(0.5), this);
    size->setMonospacedDigits(true);
    size->setMaxLines(1);
    size->setIdealWidth(true);
    row->addWidget(size, 0, Qt::AlignVCenter);
  }
  setAccessibleName(QString::fromStdString(shown + ", " + item.meaning));
  // Needed here because setState returns early when its values equal the initial unchecked and
  // enabled ones, which would leave the description unset.
  updateAccessibility();
}

void AppsItemRow::setState(bool checked, bool enabled) {
  // refresh calls this for every row, so a row whose state stayed the same skips the repaint.
  if (checked == checked_ && enabled == enabled_) return;
  checked_ = checked;
  enabled_ = enabled;
  updateAccessibility();
  update();
}

void AppsItemRow::updateAccessibility() {
  // Being not selectable outranks the tick: such an item is announced as not movable even if
  // checked.
  setAccessibleDescription(!item_.selectable ? tr("not movable") : checked_ ? tr("selected") : tr("not selected"));
}

void AppsItemRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(kRowPaddingX, (height() - kBox) / 2.0, kBox, kBox);
  paintAppsCheckbox(painter, box, checked_, enabled_ && item_.selectable, renderContext::of(this));
}

void AppsItemRow::mouseReleaseEvent(QMouseEvent* event) {
  // The release must still lie inside the row, so dragging off it before letting go cancels the
  // click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && item_.selectable && enabled_)
    toggle_();
  QWidget::mouseReleaseEvent(event);
}

void AppsItemRow::keyPressEvent(QKeyEvent* event) {
  // A handled key stops here; other keys, and these two on a row that can't be ticked now, go on
  // to the base class, which leaves them to the parent.
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && item_.selectable && enabled_) {
    toggle_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void AppsItemRow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  // The action holds its own copy of the id, the full path, rather than the shortened text the row
  // shows.
  const std::string path = item_.id;
  menu.addAction(showInFilesTitle(), [this, path] { revealInFiles(this, path); });
  menu.exec(event->globalPos());
}

AppsItemCard::AppsItemCard(UninstallViewModel& model, std::optional<QString> loading, QWidget* parent)
    : QWidget(parent), model_(model) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  const std::vector<AppsDetailItem>& items = model_.detailItems();
  for (size_t i = 0; i < items.size(); ++i) {
    // Copied because the toggle runs long after this loop, when the reference to the model's items
    // is out of scope.
    const AppsDetailItem item = items[i];
    auto* row = new AppsItemRow(
        item, model_.home(), [this, item] { model_.toggleItem(item); }, this);
    rows_.push_back(row);
    stack->addWidget(row);
    // No line follows the last row unless the loading line does: three items give two separators,
    // or three while loading.
    if (i + 1 < items.size() || loading) stack->addWidget(new CardSeparator(this));
  }
  if (loading) {
    auto* line = new QWidget(this);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(kRowPaddingX, kRowPaddingY, kRowPaddingX, kRowPaddingY);
    layout->setSpacing(10);
    auto* spinner = new BMSpinner(line);
    spinner->setFixedSize(16, 16);
    layout->addWidget(spinner);
    layout->addWidget(new BMText(tr("Looking for what belongs to %1\u2026").arg(*loading), BMType::footnote(),
                                 BMPalette::inkAt(0.66), line),
                      1);
    stack->addWidget(line);
  }
  refresh();
}

// Rows are matched to ticks by the item each one holds, and all of them are disabled while a move
// runs.
void AppsItemCard::refresh() {
  for (AppsItemRow* row : rows_) row->setState(model_.isTicked(row->item()), !model_.isMoving());
}

void AppsItemCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(continuousRoundedRect(rect(), 16), BMPalette::lineEightTenths(0.04).in(this));
  strokeInside(painter, rect(), 16, BMPalette::lineEightTenths(0.07).in(this));
}

}  // namespace bm
