/*
 * Lays out and paints a fixed-width sheet that asks before a list of items goes to the Trash. The
 * constructor stacks the title, an optional lead, the scrolling list, an optional note, the
 * reassurance and two buttons. The items are moved through the frame into the list widget, which
 * keeps them and paints its rows from them. Clicks and Escape run the callbacks handed in; the
 * sheet doesn't close itself. One row height serves both the list's fixed height and its painting,
 * so the two stay in step.
 */
#include "kit/ConfirmTrashSheet.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "base/ByteFormat.h"
#include "base/SaturatingAdd.h"
#include "kit/BMButton.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMScroll.h"
#include "kit/BMShadow.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "platform/NumberText.h"

namespace bm {

namespace {

constexpr double kPadY = 9, kPadX = 14, kGap = 10;

QFont nameFont() {
  return BMType::system(12.5, QFont::DemiBold);
}
QFont sizeFont(bool bold) {
  return BMType::system(12.5, bold ? QFont::Bold : QFont::Normal);
}
// Rounded up so that each row and its 1-pixel divider start on a whole coordinate: a text line of
// 15.2 gives 18 + 15.2 = 33.2, so 34, and rows start at 0, 35, 70.
double rowHeight() {
  return std::ceil(kPadY * 2 + textLineHeight(nameFont()));
}

// Every line with its divider, then the total row; rows are painted, not
// made of widgets, so a list of thousands stays light.
class TrashItemList : public QWidget {
 public:
  explicit TrashItemList(std::vector<ConfirmTrashSheet::Item> items) : items_(std::move(items)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each item has a divider but the total has none: three items at a row height of 34 take 35 *
    // 3 + 34 = 139. An empty list still keeps room for its total.
    setFixedHeight(static_cast<int>((rowHeight() + 1) * items_.size() + rowHeight()));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const BMEnvironment environment = renderContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double row = rowHeight();
    const QRect exposed = event->rect();
    // Starts one row early as a margin: at 35 per row, an exposed top of 100 gives 2 - 1 = 1.
    // Without the clamp, an exposure at the very top would give -1, which becomes a huge index as
    // a size_t and skips the rows.
    const int first = std::max(0, static_cast<int>(exposed.top() / (row + 1)) - 1);
    const QColor divider = BMPalette::hairlineFaint().in(environment);
    for (size_t i = static_cast<size_t>(first); i < items_.size(); ++i) {
      const double top = i * (row + 1);
      // Stops at the first row below the exposed area; the total row after the loop is painted
      // whatever is exposed.
      if (top > exposed.bottom()) break;
      paintRow(painter, top, items_[i].name, items_[i].bytes, false, environment);
      painter.fillRect(QRectF(0, top + row, width(), 1), divider);
    }
    const double totalTop = items_.size() * (row + 1);
    // The total row ends the rounded list: its lower corners follow the frame.
    const QRectF box(0, totalTop, width(), row);
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    // The rounded shape begins 15 above the row and the clip cuts that part away, so the upper
    // corners look square and just the lower ones curve.
    painter.fillPath(continuousRoundedRect(box.adjusted(0, -15, 0, 0), 15), BMPalette::card().in(environment));
    painter.restore();
    paintRow(painter, totalTop, ConfirmTrashSheet::tr("Together"), ConfirmTrashSheet::total(items_), true, environment);
  }

 private:
  void paintRow(QPainter& painter, double top, const QString& name, uint64_t bytes, bool total,
                const BMEnvironment& environment) {
    const QString size = QString::fromStdString(formatByteCount(bytes));
    // Measured with the same font and flag as the drawing below, so the text ends exactly kPadX
    // from the right edge.
    const double sizeWidth = textLineWidth(size, sizeFont(total), true);
    // At a width of 422 and a size 60 wide, the name gets 422 - 28 - 10 - 60 = 324. The clamp
    // keeps a very narrow row from asking for a negative width.
    const double nameRoom = std::max(0.0, width() - 2 * kPadX - kGap - sizeWidth);
    // Cut in the middle, so that the start of a long name and its extension both stay readable.
    const QString shown = QFontMetricsF(nameFont()).elidedText(name, Qt::ElideMiddle, nameRoom);
    const QColor nameColor = (total ? BMPalette::inkSecondary() : BMPalette::ink()).in(environment);
    const QColor sizeColor = (total ? BMPalette::ink() : BMPalette::inkSecondary()).in(environment);
    const double line = textLineHeight(nameFont());
    drawTextLine(painter, QPointF(kPadX, top + kPadY), shown, nameFont(), nameColor);
    // Half the difference between the two line heights centres the size on the name's line, as
    // their fonts differ in weight.
    drawTextLine(painter,
                 QPointF(width() - kPadX - sizeWidth, top + kPadY + (line - textLineHeight(sizeFont(total))) / 2), size,
                 sizeFont(total), sizeColor, true);
  }

  std::vector<ConfirmTrashSheet::Item> items_;
};

// The list's frame: at most 220 high, rounded 15, with the hairline on top.
class TrashListFrame : public QWidget {
 public:
  explicit TrashListFrame(std::vector<ConfirmTrashSheet::Item> items) {
    auto* list = new TrashItemList(std::move(items));
    // The list fixed its height in its constructor, so height() is already right before a layout
    // has run. A short list is shown whole, a longer one scrolls within the frame.
    const int height = std::min(220, list->height());
    auto* scroll = new BMScroll(list, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    setFixedHeight(height);
    BMHairline::apply(this, 15, false);
  }
};

// The label is made without a parent; the layout it is added to gives it one, and with it an
// owner.
BMText* sentence(const QString& text, double lineSpacing, int lines) {
  auto* made = new BMText(text, BMType::footnote(), BMPalette::inkSecondary());
  made->setLineSpacing(lineSpacing);
  made->setMaxLines(lines);
  return made;
}

}  // namespace

// The count is used twice: as an int it chooses the plural form, as grouped text it fills %1.
QString ConfirmTrashSheet::title(size_t count) {
  return tr("Move %1 item(s) to your Trash?", nullptr, int(count))
      .arg(QString::fromStdString(numberText::grouped(static_cast<int64_t>(count))));
}

// An overflow stays at the ceiling rather than wrapping round to a small figure that would
// understate the move. No items give 0.
uint64_t ConfirmTrashSheet::total(const std::vector<Item>& items) {
  uint64_t sum = 0;
  for (const Item& item : items) sum = saturatingAdd(sum, item.bytes);
  return sum;
}

ConfirmTrashSheet::ConfirmTrashSheet(std::vector<Item> items, std::optional<QString> lead,
                                     std::optional<QString> deniedNote, std::function<void()> onCancel,
                                     std::function<void()> onConfirm, QWidget* parent)
    : QWidget(parent), onCancel_(std::move(onCancel)), onConfirm_(std::move(onConfirm)) {
  setProperty(BMShadowUnderlay::hostProperty, true);
  setFixedWidth(470);
  setFocusPolicy(Qt::StrongFocus);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(24, 22, 24, 20);
  stack->setSpacing(14);
  // Taken before the items are moved into the list below, after which the vector's contents can't
  // be relied on; title() reads the count early for the same reason.
  const bool nothing = items.empty();
  stack->addWidget(new BMText(title(items.size()), BMType::sheetTitle(), BMPalette::ink()));
  if (lead) stack->addWidget(sentence(*lead, 2, 4));
  stack->addWidget(new TrashListFrame(std::move(items)));
  if (deniedNote) stack->addWidget(sentence(*deniedNote, 2, 4));

  auto* reassurance = new QHBoxLayout();
  reassurance->setSpacing(10);
  auto* symbolColumn = new QVBoxLayout();
  symbolColumn->setContentsMargins(0, 2, 0, 0);
  symbolColumn->addWidget(new BMSymbolView("arrow.uturn.backward", 12, QFont::DemiBold, BMPalette::accent()));
  // Takes up the spare height, so the symbol stays beside the first line when the text wraps.
  symbolColumn->addStretch(1);
  reassurance->addLayout(symbolColumn);
  reassurance->addWidget(sentence(tr("They'll sit in your Trash until you empty it. Put Back works from "
                                     "there — nothing about this is permanent."),
                                  3, 3),
                         1);
  stack->addLayout(reassurance);

  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(0, 2, 0, 0);
  buttons->setSpacing(10);
  buttons->addStretch(1);
  auto* cancel = new BMButton(tr("Cancel"), BMButton::Style::neutral);
  cancel->setFontSize(13);
  auto* confirm = new BMButton(tr("Move to Trash"), BMButton::Style::filled);
  confirm->setFontSize(13);
  // Everything left the list while it waited: nothing to move.
  confirm->setEnabled(!nothing);
  // An empty callback makes the click do nothing. With the sheet as context object, the connection
  // ends when the sheet is destroyed.
  connect(cancel, &QAbstractButton::clicked, this, [this] {
    if (onCancel_) onCancel_();
  });
  connect(confirm, &QAbstractButton::clicked, this, [this] {
    if (onConfirm_) onConfirm_();
  });
  buttons->addWidget(cancel);
  buttons->addWidget(confirm);
  stack->addLayout(buttons);
}

// Wrapped text makes the height depend on the width, so the layout is asked for its height at the
// fixed 470.
QSize ConfirmTrashSheet::sizeHint() const {
  return {470, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(470) : layout()->sizeHint().height()};
}

void ConfirmTrashSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  BMSheetBackground::paint(painter, this, rect(), 20);
}

void ConfirmTrashSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (onCancel_) onCancel_();
    // Accepting the key keeps it from travelling on to the parent widget.
    event->accept();
    return;
  }
  // Return never confirms a move.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace bm
