/*
 * Paints the app rows and an optional toggle line straight onto a scrolling viewport, without a
 * widget per row. setRows stores what to show and sets the scroll range; painting, clicks and
 * arrow keys then share rowRect, which works in content coordinates, so each handler has to
 * account for the scroll offset. Icons come from the cache during painting, and a placeholder
 * stands in until imageReady asks for a repaint. A click or arrow key reports the row through
 * onSelect and leaves selected_ alone; the caller hands the new selection back with setRows.
 */
#include "screens/apps/AppsListView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include "apps/qt/AppsLists.h"
#include "base/ByteFormat.h"
#include "kit/BMColor.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMScroll.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/apps/AppsIconCache.h"
#include "screens/apps/AppsParts.h"
#include "screens/apps/AppsTexts.h"

namespace bm {
namespace {

constexpr int kPadX = 10;
constexpr int kIcon = 34;
constexpr int kGap = 12;
constexpr int kToggleHeight = 36;

// An installed app with other copies gets its title from copyName instead of the bare name, while
// a left-behind entry uses its own name.
QString titleOf(const AppsRow& row) {
  if (!row.isInstalled()) return QString::fromStdString(row.leftBehind.name);
  const InstalledApp& app = row.installed;
  if (app.otherCopies <= 0) return QString::fromStdString(app.name);
  return QString::fromStdString(appsTexts::copyName(app));
}

uint64_t bytesOf(const AppsRow& row) {
  return row.isInstalled() ? appsLists::appTotalBytes(row.installed) : appsLists::leftBehindBytes(row.leftBehind);
}

std::optional<QString> iconKeyOf(const AppsRow& row) {
  // A removed app's AppImage is never opened for its icon.
  if (row.isInstalled()) return AppsIconCache::appKey(row.installed);
  return std::nullopt;
}

}  // namespace

AppsListView::AppsListView(AppsIconCache& icons, QWidget* parent) : QAbstractScrollArea(parent), icons_(icons) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBar(new BMScrollBar(Qt::Vertical, this));
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("Apps"));
  // One scroll step is 52 + 2 = 54 points, exactly one row with its gap.
  verticalScrollBar()->setSingleStep(rowHeight + rowSpacing);
  // The key is ignored and the whole viewport is updated; Qt merges updates that come close
  // together, so a burst of icons does not mean a paint for each.
  connect(&icons_, &AppsIconCache::imageReady, viewport(), qOverload<>(&QWidget::update));
}

void AppsListView::setRows(std::vector<AppsRow> rows, std::optional<AppsSelection> selected,
                           std::optional<Toggle> toggle) {
  const bool sameRows = rows == rows_;
  // Presence is compared first, so the texts are read when both toggles exist. Two absent toggles
  // count as the same.
  const bool sameToggle = toggle.has_value() == toggle_.has_value() &&
                          (!toggle || (toggle->text == toggle_->text && toggle->offersShow == toggle_->offersShow));
  // Callers may pass the full state on every model change; equal input costs a comparison but no
  // repaint. The scroll position is not reset when rows do change, merely clamped to the new
  // range.
  if (sameRows && selected == selected_ && sameToggle) return;
  rows_ = std::move(rows);
  selected_ = std::move(selected);
  toggle_ = std::move(toggle);
  updateRange();
  viewport()->update();
}

// Row 3 starts at 3 * 54 = 162 and is 52 high. An index equal to rows_.size() gives the toggle's
// place, 36 high, whether or not there is a toggle.
QRect AppsListView::rowRect(size_t index) const {
  const int top = static_cast<int>(index) * (rowHeight + rowSpacing);
  const int height = index < rows_.size() ? rowHeight : kToggleHeight;
  return {0, top, viewport()->width(), height};
}

// The gap after the last row is counted too, so the toggle starts where rowRect puts it: ten rows
// take 540, and 576 with the toggle.
int AppsListView::contentHeight() const {
  int height = static_cast<int>(rows_.size()) * (rowHeight + rowSpacing);
  if (toggle_) height += kToggleHeight;
  return height;
}

void AppsListView::updateRange() {
  const bool still = renderContext::of(this).snapshotMode;
  setVerticalScrollBarPolicy(still ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  verticalScrollBar()->setPageStep(viewport()->height());
  // The range ends where the last content meets the viewport's bottom: 576 of content in 400 gives
  // 0 to 176. Content that fits gives 0, and no scrolling.
  verticalScrollBar()->setRange(0, std::max(0, contentHeight() - viewport()->height()));
  // A snapshot shows the list from its top and without a bar, wherever it was scrolled.
  if (still) verticalScrollBar()->setValue(0);
}

void AppsListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateRange();
}

void AppsListView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  updateRange();
}

QSize AppsListView::sizeHint() const {
  return {320, std::min(contentHeight(), 600)};
}

// Tries the candidates in their given order, so that order decides which line wins. If none fits,
// the last one is returned although it is too wide, and paintRow shortens it; no candidates give
// an empty string.
QString AppsListView::factLine(const AppsRow& row, double width, Date now) {
  const QStringList candidates =
      row.isInstalled() ? appsTexts::rowFacts(row.installed, now) : appsTexts::statusLines(row.leftBehind, row.kept);
  const QFont font = BMType::system(12);
  for (const QString& line : candidates)
    if (textLineWidth(line, font, true) <= width) return line;
  return candidates.empty() ? QString() : candidates.back();
}

void AppsListView::paintRow(QPainter& painter, const QRect& box, const AppsRow& row, bool selected, Date now) {
  const BMEnvironment environment = renderContext::of(this);
  if (selected) {
    const QRectF ground = box;
    painter.fillPath(continuousRoundedRect(ground, 12), BMPalette::accentTint(0.16).in(environment));
    strokeInside(painter, ground, 12, BMPalette::accentTint(0.30).in(environment));
    if (keyboardFocus_) {
      // The pen is 2 wide and centred on its path, so moving the path in by 1 keeps the ring
      // inside the ground; the radius shrinks with it from 12 to 11.
      painter.setPen(QPen(withOpacity(BMPalette::accent().in(environment), 0.8), 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(continuousRoundedRect(ground.adjusted(1, 1, -1, -1), 11));
    }
  }
  const QRectF iconBox(box.left() + kPadX, box.top() + (box.height() - kIcon) / 2.0, kIcon, kIcon);
  QImage image;
  // Asking here means that icons are requested for painted rows alone. While one is on its way the
  // null image makes paintAppsIcon draw its placeholder.
  if (std::optional<QString> key = iconKeyOf(row)) image = icons_.image(*key).value_or(QImage());
  paintAppsIcon(painter, iconBox, image, titleOf(row), !row.isInstalled(), environment, !row.isInstalled());

  const QFont sizeFont = BMType::system(13);
  const QString size = QString::fromStdString(formatByteCount(bytesOf(row)));
  const double sizeWidth = textLineWidth(size, sizeFont, true);
  // QRect::right() is the last pixel inside, hence the + 1. In a box 300 wide from 0, a 40-wide
  // size starts at 299 + 1 - 10 - 40 = 250.
  const double sizeX = box.right() + 1 - kPadX - sizeWidth;
  // An installed app without its data measured shows its size faded, as the total may still grow.
  const bool measured = !row.isInstalled() || row.installed.data.has_value();
  drawTextLine(painter, QPointF(sizeX, box.top() + (box.height() - textLineHeight(sizeFont)) / 2.0), size, sizeFont,
               (measured ? BMPalette::ink() : BMPalette::inkAt(0.5)).in(environment), true);

  const double textX = iconBox.right() + kGap;
  // The texts get what lies between icon and size, less 8: with the size at 250 and the text at 10
  // + 34 + 12 = 56, that is 186. A very narrow view gives 0, not a negative width.
  const double textWidth = std::max(0.0, sizeX - 8 - textX);
  const QFont titleFont = BMType::system(14, selected ? QFont::DemiBold : QFont::Normal);
  const QFont factsFont = BMType::system(12);
  const double titleHeight = textLineHeight(titleFont), factsHeight = textLineHeight(factsFont);
  // Centres both lines and the 1 point between them as one block: heights of 17 and 15 in a
  // 52-point row leave 19, so the title starts 9.5 down.
  const double top = box.top() + (box.height() - titleHeight - 1 - factsHeight) / 2.0;
  painter.save();
  // Holds both lines to their column, should a drawn line turn out wider than it was measured.
  painter.setClipRect(QRectF(textX, box.top(), textWidth, box.height()));
  const QFontMetricsF titleMetrics(titleFont);
  drawTextLine(painter, QPointF(textX, top), titleMetrics.elidedText(titleOf(row), Qt::ElideRight, textWidth),
               titleFont, BMPalette::ink().in(environment));
  const QString facts = factLine(row, textWidth, now);
  const QString shown = textLineWidth(facts, factsFont, true) <= textWidth
                            ? facts
                            : QFontMetricsF(factsFont).elidedText(facts, Qt::ElideRight, textWidth);
  drawTextLine(painter, QPointF(textX, top + titleHeight + 1), shown, factsFont,
               (row.isInstalled() ? BMPalette::inkAt(0.62) : BMPalette::appsAccentText()).in(environment), true);
  painter.restore();
}

void AppsListView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  const int offset = verticalScrollBar()->value();
  painter.translate(0, -offset);
  // Whole rows above the view are skipped: at offset 120 the first is 120 / 54 = 2, which covers
  // 108 to 159.
  const int first = std::max(0, offset / (rowHeight + rowSpacing));
  const int bottom = offset + viewport()->height();
  // Taken once, so that all rows of a paint word their dates against the same moment.
  const Date now = Date::now();
  for (size_t i = static_cast<size_t>(first); i < rows_.size(); ++i) {
    const QRect box = rowRect(i);
    // Tops grow with the index, so nothing after this row can be in view.
    if (box.top() > bottom) break;
    paintRow(painter, box, rows_[i], selected_ && rows_[i].id() == *selected_, now);
  }
  if (toggle_) {
    const QRect box = rowRect(rows_.size());
    if (box.top() <= bottom) {
      const BMEnvironment environment = renderContext::of(this);
      const QFont font = BMType::system(12);
      const double y = box.top() + (box.height() - textLineHeight(font)) / 2.0;
      drawTextLine(painter, QPointF(box.left() + 10, y), toggle_->text, font, BMPalette::inkAt(0.62).in(environment));
      if (toggle_->offersShow)
        drawTextLine(painter, QPointF(box.left() + 10 + textLineWidth(toggle_->text, font) + 6, y),
                     QStringLiteral("Show"), font, BMPalette::appsAccentText().in(environment));
    }
  }
}

void AppsListView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int y = event->position().toPoint().y() + verticalScrollBar()->value();
  // The division lands on the row or the gap below it, and the index may reach rows_.size() for
  // the toggle. A click at 53 starts with row 0, which ends at 51, moves on to row 1 at 54 and
  // stops there, so gaps do nothing.
  for (size_t i = static_cast<size_t>(std::max(0, y / (rowHeight + rowSpacing))); i <= rows_.size(); ++i) {
    const QRect box = rowRect(i);
    if (y < box.top()) break;
    if (y >= box.bottom() + 1) continue;
    if (i < rows_.size()) {
      if (onSelect) onSelect(rows_[i].id());
    } else if (toggle_ && onToggle) {
      onToggle();
    }
    // Leaves at once, because the callback may have led to setRows and replaced the rows being
    // walked.
    return;
  }
}

void AppsListView::focusInEvent(QFocusEvent* event) {
  // A click focuses the list too; the ring is for the keyboard's way in.
  keyboardFocus_ = event->reason() != Qt::MouseFocusReason;
  viewport()->update();
  QAbstractScrollArea::focusInEvent(event);
}

void AppsListView::focusOutEvent(QFocusEvent* event) {
  keyboardFocus_ = false;
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

void AppsListView::keyPressEvent(QKeyEvent* event) {
  if ((event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) || rows_.empty() || !onSelect) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  // Without a selection among these rows, either arrow picks the first row.
  size_t index = 0;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (selected_ && rows_[i].id() == *selected_) {
      // Stops at the ends instead of wrapping: with five rows, Down on index 4 gives min(5, 4) =
      // 4.
      index = event->key() == Qt::Key_Up ? (i == 0 ? 0 : i - 1) : std::min(i + 1, rows_.size() - 1);
      break;
    }
  const QRect box = rowRect(index);
  if (box.top() < verticalScrollBar()->value()) verticalScrollBar()->setValue(box.top());
  // QRect::bottom() is the last pixel inside. Row 9 ends at 537, so a 400-high view at 0 scrolls
  // to 537 - 400 + 1 = 138 and shows the row's last pixel at its bottom edge.
  if (box.bottom() > verticalScrollBar()->value() + viewport()->height())
    verticalScrollBar()->setValue(box.bottom() - viewport()->height() + 1);
  onSelect(rows_[index].id());
}

}  // namespace bm
