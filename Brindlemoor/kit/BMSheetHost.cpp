/*
 * Two overlay widgets cover their parent and float a child over a captured backdrop: one holds a
 * modal sheet, the other a panel placed by an anchor rectangle. Both start hidden and place
 * themselves again when the parent is resized. Their present methods drop the previous child,
 * place the new one, capture the backdrop and then show the host; dismiss and close clear the
 * backdrop and hide the host. Both are marked as shadow hosts, so the shadow underlays made here
 * become their children.
 */
#include "kit/BMSheetHost.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/BMBackdrop.h"
#include "kit/BMButton.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMSurfaces.h"
#include "kit/BMTransitions.h"

namespace bm {

BMSheetHost::BMSheetHost(QWidget* window) : QWidget(window), backdrop_(new BMBackdrop(this)) {
  setProperty(BMShadowUnderlay::hostProperty, true);
  setFocusPolicy(Qt::StrongFocus);
  hide();
  window->installEventFilter(this);
}

QWidget* BMSheetHost::windowArea(QWidget* widget) {
  QWidget* top = widget->window();
  // Only a QMainWindow with a central widget narrows the area; any other window is covered whole.
  if (auto* main = qobject_cast<QMainWindow*>(top); main && main->centralWidget()) return main->centralWidget();
  return top;
}

bool BMSheetHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) {
    place();
    if (sheet_) backdrop_->captureSoon();
  }
  return QWidget::eventFilter(watched, event);
}

void BMSheetHost::place() {
  setGeometry(parentWidget()->rect());
  if (!sheet_) return;
  // In a narrow window (the tray popup) the sheet narrows and its text wraps
  // to more lines.
  const QSize hint = sheet_->sizeHint();
  // The sheet keeps 24 free on each side, but its minimum width wins over that. A hint of 480 in a
  // host 400 wide gives 352, and the height is then asked for that width if the sheet can tell it.
  const int width = std::max(std::min(hint.width(), this->width() - 48), sheet_->minimumWidth());
  const int wanted =
      width < hint.width() && sheet_->hasHeightForWidth() ? sheet_->heightForWidth(width) : hint.height();
  const int height = std::min(wanted, this->height() - 48);
  // A third of the free height goes above the sheet: 300 high in a host of 600 puts the top at
  // 100. It never rises above 24.
  const int top = std::max(24, (this->height() - height) / 3);
  sheet_->setGeometry((this->width() - width) / 2, top, width, height);
}

void BMSheetHost::present(QWidget* sheet, std::function<void()> onEscape) {
  // The sheet that goes stays a child until the event loop deletes it:
  // hidden now, or it would show under the new one.
  if (sheet_) retire(sheet_);
  sheet_ = sheet;
  onEscape_ = std::move(onEscape);
  // This must come before the underlay is made, whose constructor looks for its host up the
  // sheet's parent chain.
  sheet->setParent(this);
  // A shadow under the sheet: the window's deep, soft shadow.
  new BMShadowUnderlay(
      sheet, [sheet] { return continuousRoundedRect(sheet->rect(), 20); },
      [this] {
        // The opacity is read at each paint of the underlay, so the shadow follows the same value
        // as the scrim and the sheet.
        const QColor soft = BMPalette::shadowSoft().in(renderContext::of(this));
        return std::vector<BMShadow>{{withOpacity(soft, shown_.value()), 30, {0, 14}}};
      });
  const bool animated = isVisible() && !renderContext::of(this).snapshotMode && !renderContext::of(this).reduceMotion;
  // Back to 0 first, so a new sheet does not start from the 1 its predecessor reached.
  shown_.setTarget(0, BMMotion::quick(), false);
  shown_.setTarget(1, BMMotion::standard(), animated);
  place();
  backdrop_->capture();
  raise();
  show();
  sheet->show();
  setFocus();
  sheet->setFocus();
  update();
}

void BMSheetHost::retire(QWidget* sheet) {
  sheet->hide();
  // Deletion waits for the event loop, because the call may come from a handler of a button inside
  // this very sheet.
  sheet->deleteLater();
}

void BMSheetHost::dismiss() {
  if (!sheet_) return;
  retire(sheet_);
  sheet_ = nullptr;
  onEscape_ = nullptr;
  backdrop_->clear();
  hide();
}

void BMSheetHost::paintEvent(QPaintEvent*) {
  if (!sheet_) return;
  const BMEnvironment environment = renderContext::of(this);
  const double shown = shown_.value();
  QPainter painter(this);
  // Both scrim opacities scale with the shown value: halfway they are 0.3 and 0.15.
  painter.fillRect(rect(), appearanceAdaptiveColor(environment.scheme, 0x000000, 0.6 * shown, 0x1D1836, 0.3 * shown));
  setWidgetOpacity(sheet_, shown);
  // Each paint asks for the next frame only while the value moves, so the repainting ends by
  // itself.
  if (shown_.isMoving()) BMFrameClock::shared().requestFrame(this);
}

void BMSheetHost::keyPressEvent(QKeyEvent* event) {
  // Keys typed into the sheet arrive here when its focused widget leaves them unhandled, as Qt
  // passes ignored key events to the parent.
  if (event->key() == Qt::Key_Escape && sheet_) {
    // A copy: the action usually dismisses the sheet, which drops onEscape_.
    if (const auto escape = onEscape_) escape();
    event->accept();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && sheet_) {
    // The sheet's default action, when it has one; Space presses the focused button.
    for (BMButton* button : sheet_->findChildren<BMButton*>())
      if (button->isDefaultAction() && button->isVisibleTo(sheet_) && button->isEnabled()) {
        button->click();
        // One press runs one action, and the click may already have dismissed the sheet, so the
        // search stops here.
        break;
      }
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The scrim takes clicks: a sheet is modal to its window.
void BMSheetHost::mousePressEvent(QMouseEvent* event) {
  event->accept();
}

BMPopoverHost::BMPopoverHost(QWidget* window) : QWidget(window), backdrop_(new BMBackdrop(this)) {
  setProperty(BMShadowUnderlay::hostProperty, true);
  setFocusPolicy(Qt::StrongFocus);
  hide();
  window->installEventFilter(this);
}

bool BMPopoverHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) {
    place();
    if (panel_) backdrop_->captureSoon();
  }
  return QWidget::eventFilter(watched, event);
}

void BMPopoverHost::present(QWidget* content, const QRect& anchor) {
  // If a panel is open, closed() is emitted here, before the new anchor and content are stored.
  close();
  anchor_ = anchor;
  content_ = content;
  panel_ = new QWidget(this);
  // Underlays of widgets inside the content then stay within the panel, above its ground. The
  // panel's own underlay still goes to this host, as its search starts at the parent.
  panel_->setProperty(BMShadowUnderlay::hostProperty, true);
  auto* ground = new BMSheetBackground(14, panel_);
  ground->lower();
  auto* layout = new QVBoxLayout(panel_);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(content);
  new BMShadowUnderlay(
      panel_, [this] { return continuousRoundedRect(panel_->rect(), 14); },
      [this] {
        return std::vector<BMShadow>{{BMPalette::shadowSoft().in(renderContext::of(this)), 24, {0, 10}}};
      });
  BMHairline::apply(panel_, 14, false);
  place();
  backdrop_->capture();
  raise();
  show();
  panel_->show();
  setFocus();
}

void BMPopoverHost::place() {
  setGeometry(parentWidget()->rect());
  if (!panel_) return;
  const QSize size = panel_->sizeHint();
  int x = anchor_.center().x() - size.width() / 2;
  // The inner max keeps the upper bound from falling below 8, as std::clamp requires. In a host
  // 800 wide, a panel of 200 centred at 760 would start at 660 and is moved to 592.
  x = std::clamp(x, 8, std::max(8, width() - size.width() - 8));
  int y = anchor_.bottom() + 8;
  // Without room below, the panel flips above the anchor. With host height 600, anchor rows 540 to
  // 569 and a panel 120 high, y = 577 would end at 697, so it becomes 540 - 8 - 120 = 412.
  if (y + size.height() > height() - 8) y = std::max(8, anchor_.top() - 8 - size.height());
  panel_->setGeometry(x, y, size.width(), size.height());
  // The ground is not in the panel's layout, so its size has to be set by hand after each
  // placement.
  for (QObject* child : panel_->children())
    if (auto* ground = qobject_cast<BMSheetBackground*>(child)) ground->setGeometry(panel_->rect());
}

void BMPopoverHost::close() {
  if (!panel_) return;
  panel_->deleteLater();
  panel_ = nullptr;
  content_ = nullptr;
  backdrop_->clear();
  hide();
  // Sent last, when the pointers are null and the host is hidden, so a slot sees the finished
  // state.
  emit closed();
}

void BMPopoverHost::mousePressEvent(QMouseEvent* event) {
  close();
  event->accept();
}

void BMPopoverHost::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace bm
