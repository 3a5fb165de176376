/*
 * Two screens for reclaiming findings, both drawn from ScanModel. The first shows whether the
 * selected files are being checked or moved, the second fills a result card with the outcome. Each
 * has one apply() that derives everything it shows from the model; it runs once in the
 * constructor, because signals report only later changes, and again on the connected signals.
 * Button presses go straight to the model, whose changes then come back through those signals.
 */
#include "screens/home/ReclaimViews.h"

#include <QPointer>
#include <QVBoxLayout>

#include "base/SaturatingAdd.h"
#include "kit/BMButton.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMResultView.h"
#include "kit/BMSpinner.h"
#include "kit/BMStorageBar.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "model/ScanModel.h"
#include "screens/home/PageNoticeText.h"

namespace bm {

ReclaimProgressView::ReclaimProgressView(ScanModel& scan, QWidget* parent)
    : QWidget(parent),
      scan_(scan),
      spinner_(new BMSpinner(this)),
      hourglass_(new BMSymbolView("hourglass", 24, QFont::Normal, BMPalette::accent(), this)),
      phase_(new BMText(QString(), BMType::body(), BMPalette::inkSecondary(), this)),
      cancel_(new BMButton(tr("Cancel"), BMButton::Style::bordered, this)) {
  spinner_->setFixedSize(32, 32);
  phase_->setMaxLines(1);
  cancel_->setFontSize(12.5);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(16);
  column->addStretch(1);
  column->addWidget(spinner_, 0, Qt::AlignHCenter);
  column->addWidget(hourglass_, 0, Qt::AlignHCenter);
  column->addWidget(phase_, 0, Qt::AlignHCenter);
  column->addWidget(cancel_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  connect(cancel_, &QAbstractButton::clicked, this, [this] { scan_.stopWork(); });
  connect(&scan_, &ScanModel::stageChanged, this, &ReclaimProgressView::apply);
  apply();
}

// Applied again because the render context isn't covered by the stage signal and may differ from
// the one seen during construction.
void ReclaimProgressView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  apply();
}

void ReclaimProgressView::apply() {
  // A still rendering shows no live activity.
  const bool still = renderContext::of(this).snapshotMode;
  // One of the two is visible at a time; the layout gives a hidden widget no room, so the column
  // doesn't shift.
  spinner_->setVisible(!still);
  hourglass_->setVisible(still);
  // Any stage other than planning gets the moving text and no Cancel.
  const bool planning = scan_.stage() == ScanModel::Stage::planning;
  phase_->setText(planning ? tr("Checking the selected files…") : tr("Moving the selected files to Trash…"));
  cancel_->setVisible(planning);
}

ReclaimResultView::ReclaimResultView(ScanModel& scan, QWidget* parent)
    : QWidget(parent), scan_(scan), card_(new BMResultView({}, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card_);
  // The loop needs signals of one and the same member-pointer type; a signal with other parameters
  // must be connected separately.
  for (auto changed :
       {&ScanModel::reclaimedBytesChanged, &ScanModel::freeAfterReclaimChanged,
        &ScanModel::reclaimedFreeableBytesChanged, &ScanModel::canPutBackChanged, &ScanModel::pageNoticeChanged,
        &ScanModel::isPuttingBackChanged, &ScanModel::storageChanged, &ScanModel::outsideHomeChanged})
    connect(&scan_, changed, this, &ReclaimResultView::apply);
  apply();
}

void ReclaimResultView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The card isn't refilled here: a new figure reaches it through the model's signals connected in
  // the constructor.
  scan_.rereadFreeSpace();
}

void ReclaimResultView::apply() {
  BMResultInputs inputs;
  inputs.movedBytes = scan_.reclaimedBytes();
  inputs.freeNow = scan_.freeAfterReclaim();
  // Saturating, so a sum too large for the type stays at its maximum and doesn't wrap round to a
  // small number.
  inputs.freeAfterEmptyingTrash = saturatingAdd(scan_.freeAfterReclaim(), scan_.reclaimedFreeableBytes());
  inputs.segments = bmStorageSegments(scan_.storageSegments());
  // The actions act on the model as it is when pressed.
  QPointer<ScanModel> model(&scan_);
  // Left unset when there is nothing to put back. The inputs are built from scratch on each call,
  // so an earlier callback or notice doesn't linger.
  if (scan_.canPutBack())
    inputs.onPutBack = [model] {
      if (model) model->putBack();
    };
  inputs.onDone = [model] {
    if (model) model->returnToBrowsing();
  };
  if (scan_.pageNotice()) inputs.notice = pageNoticeText(*scan_.pageNotice());
  inputs.isPuttingBack = scan_.isPuttingBack();
  inputs.homeTrash = scan_.homeContext().paths->paths().trash;
  card_->setInputs(std::move(inputs));
  card_->setEnabled(!scan_.isPuttingBack());
}

}  // namespace bm
