/*
 * Builds a result card once and afterwards refreshes it in place. The constructor creates the
 * child widgets, lays them out in one centred column and ends with apply, which copies inputs_
 * into the texts, the bar and the visibility of the optional parts; setInputs replaces inputs_ and
 * runs apply again. Click handlers look up their callbacks at the moment of the click, so replaced
 * ones take effect without reconnecting. The checkmark runs apart from this: showEvent starts
 * drawn_, and the badge reads it through checkmarkProgress.
 */
#include "kit/BMResultView.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "base/ByteFormat.h"
#include "kit/BMButton.h"
#include "kit/BMDesktopOpen.h"
#include "kit/BMDivider.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

namespace {

QString bytesText(uint64_t bytes) {
  return QString::fromStdString(formatByteCount(bytes));
}

BMButton* borderedButton(const QString& title) {
  auto* button = new BMButton(title, BMButton::Style::bordered);
  button->setFontSize(12.5);
  return button;
}

// The free-space panel's ground: the canvas colour in a rounded rectangle.
class PanelGround : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect(), 16), BMPalette::canvas().in(renderContext::of(this)));
  }
};

// "Label ……… amount" in the panel.
QWidget* amountRow(const QString& label, BMText* amount) {
  // The holder has no parent yet; the layout it is added to gives it one. Adding amount to the row
  // moves it under the holder, so the caller's pointer does not own it.
  auto* holder = new QWidget();
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new BMText(label, BMType::footnote(), BMPalette::inkSecondary()), 0, Qt::AlignVCenter);
  row->addStretch(1);
  amount->setMonospacedDigits(true);
  amount->setMaxLines(1);
  row->addWidget(amount, 0, Qt::AlignVCenter);
  return holder;
}

}  // namespace

QString afterEmptyingText(uint64_t freeNow, uint64_t afterEmptying) {
  const QString after = bytesText(afterEmptying);
  // The first test also guards the subtraction below: the values are unsigned, so a smaller
  // afterEmptying would wrap round to a huge number. The second keeps the plain text when the two
  // amounts already read differently. Only a gain hidden by rounding gets the suffix: if both read
  // as 100 GB but differ by 3 MB, the 3 MB is added in brackets.
  if (afterEmptying <= freeNow || after != bytesText(freeNow)) return after;
  return QCoreApplication::translate("BMResultView", "%1 (+%2)").arg(after, bytesText(afterEmptying - freeNow));
}

// The child widgets start without a parent and get one as the layouts take them in. The empty
// texts and the bar's empty segments are placeholders that apply fills at the end, except that the
// status text stays empty until there is something to report.
BMResultView::BMResultView(BMResultInputs inputs, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      badge_(new BMSymbolBadge(54, BMPalette::accentWash(), "checkmark", 24, QFont::Bold, BMPalette::accent())),
      headline_(new BMText(QString(), BMType::system(26, QFont::Bold), BMPalette::ink())),
      openTrash_(borderedButton(tr("Open Trash"))),
      putBack_(borderedButton(tr("Put it all back"))),
      statusHolder_(new QWidget()),
      status_(new BMText(QString(), BMType::footnote(), BMPalette::inkSecondary())),
      panel_(new PanelGround()),
      freeNow_(new BMText(QString(), BMType::system(12, QFont::DemiBold), BMPalette::ink())),
      bar_(new BMStorageBar({}, 12)),
      freeAfter_(new BMText(QString(), BMType::system(12, QFont::DemiBold), BMPalette::accent())),
      done_(new BMButton(tr("Back to the list"), BMButton::Style::quiet)) {
  badge_->setProgress([this] { return checkmarkProgress(); });
  // Reads homeTrash when clicked, not now, so a folder changed through setInputs is the one passed
  // on.
  openTrashAction_ = [this] { openTrashInFileManager(this, inputs_.homeTrash); };

  headline_->setTracking(-0.4);
  headline_->setMonospacedDigits(true);
  headline_->setAlignment(Qt::AlignHCenter);
  // One line at its own width: centred in the column, a wrapped headline
  // would get the height of one line and lose its last words.
  headline_->setIdealWidth(true);

  auto* reassurance = new BMText(
      tr("Nothing is gone yet. Empty the Trash when you're confident — or put anything back, exactly where it was."),
      BMType::body(), BMPalette::inkSecondary());
  reassurance->setLineSpacing(3);
  reassurance->setAlignment(Qt::AlignHCenter);
  reassurance->setPreferredWidth(440);
  reassurance->setMaximumWidth(440);

  auto* buttons = new QWidget();
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(10);
  buttonRow->addWidget(openTrash_, 0, Qt::AlignVCenter);
  buttonRow->addWidget(putBack_, 0, Qt::AlignVCenter);
  connect(openTrash_, &QAbstractButton::clicked, this, [this] {
    if (openTrashAction_) openTrashAction_();
  });
  connect(putBack_, &QAbstractButton::clicked, this, [this] {
    if (inputs_.onPutBack) inputs_.onPutBack();
  });

  status_->setAlignment(Qt::AlignHCenter);
  status_->setMaxLines(6);
  status_->setPreferredWidth(520);
  status_->setMaximumWidth(520);
  auto* statusColumn = new QVBoxLayout(statusHolder_);
  // The gap above the status line belongs to the holder, so hiding the holder removes the gap with
  // it.
  statusColumn->setContentsMargins(0, 16, 0, 0);
  statusColumn->setSpacing(0);
  statusColumn->addWidget(status_, 0, Qt::AlignHCenter);

  panel_->setFixedWidth(520);
  auto* panelColumn = new QVBoxLayout(panel_);
  panelColumn->setContentsMargins(20, 16, 20, 16);
  panelColumn->setSpacing(10);
  panelColumn->addWidget(amountRow(tr("Free space now"), freeNow_));
  panelColumn->addWidget(bar_);
  panelColumn->addWidget(amountRow(tr("After you empty the Trash"), freeAfter_));
  panelColumn->addWidget(new BMDivider);
  auto* note = new BMText(tr("Linux counts the Trash as used space until it's emptied — that's why “free” "
                             "hasn't jumped "
                             "yet. No number here is invented."),
                          BMType::caption(), BMPalette::inkTertiary());
  note->setLineSpacing(2.5);
  note->setMaxLines(3);
  // The panel's inner width, so the note is measured as it will be laid out.
  note->setMaximumWidth(520 - 2 * 20);
  panelColumn->addWidget(note);
  BMHairline::apply(panel_, 16, false);

  done_->setFontSize(12);
  connect(done_, &QAbstractButton::clicked, this, [this] {
    if (inputs_.onDone) inputs_.onDone();
  });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(40, 0, 40, 0);
  column->setSpacing(0);
  // Equal stretches at both ends centre the column vertically; the 20-point spacings beside them
  // keep a margin when no height is spare.
  column->addStretch(1);
  column->addSpacing(20);
  column->addWidget(badge_, 0, Qt::AlignHCenter);
  column->addSpacing(18);
  column->addWidget(headline_, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  column->addWidget(reassurance, 0, Qt::AlignHCenter);
  column->addSpacing(20);
  column->addWidget(buttons, 0, Qt::AlignHCenter);
  column->addWidget(statusHolder_, 0, Qt::AlignHCenter);
  column->addSpacing(36);
  column->addWidget(panel_, 0, Qt::AlignHCenter);
  column->addSpacing(18);
  column->addWidget(done_, 0, Qt::AlignHCenter);
  column->addSpacing(20);
  column->addStretch(1);
  // Must come after the layouts: apply may call setVisible(true) on putBack_ and statusHolder_,
  // which would open them as windows of their own while they had no parent.
  apply();
}

void BMResultView::setInputs(BMResultInputs inputs) {
  inputs_ = std::move(inputs);
  apply();
}

void BMResultView::setOpenTrash(std::function<void()> openTrash) {
  openTrashAction_ = std::move(openTrash);
}

void BMResultView::apply() {
  const QString moved = tr("%1 is in your Trash.").arg(bytesText(inputs_.movedBytes));
  headline_->setText(moved);
  setAccessibleName(moved);
  putBack_->setVisible(static_cast<bool>(inputs_.onPutBack));
  // Putting back wins over a notice. With neither, the old text stays in status_, but its holder
  // is hidden below.
  if (inputs_.isPuttingBack) {
    status_->setText(tr("Putting files back…"));
  } else if (inputs_.notice) {
    status_->setText(*inputs_.notice);
  }
  statusHolder_->setVisible(inputs_.isPuttingBack || inputs_.notice.has_value());
  freeNow_->setText(bytesText(inputs_.freeNow));
  freeAfter_->setText(afterEmptyingText(inputs_.freeNow, inputs_.freeAfterEmptyingTrash));
  bar_->setSegments(inputs_.segments);
}

double BMResultView::checkmarkProgress() const {
  const BMEnvironment environment = renderContext::of(this);
  // Reduce motion and still renderings get the finished mark at once, even if no show event has
  // started drawn_.
  if (environment.reduceMotion || environment.snapshotMode) return 1;
  return drawn_.value();
}

void BMResultView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A target of 1 means the mark was already started, so hiding and showing the card again does
  // not replay it.
  if (drawn_.target() == 1) return;
  const BMEnvironment environment = renderContext::of(this);
  drawn_.setTarget(1, BMMotion::slow(), !environment.reduceMotion && !environment.snapshotMode);
  badge_->update();
}

}  // namespace bm
