/*
 * Builds and runs the panel that covers the window during and after a reclaim. The constructor
 * lays out the widgets with empty texts, followModels() ties the model signals to
 * scheduleRefresh(), and a first refresh() fills everything in. From then on data flows one way:
 * figures() collects the numbers from the sweep, the scan and the journal, the sweepReclaim
 * functions turn them into amounts and sentences, and refresh() writes those to the labels, the
 * bar, the rows and the button states. The buttons call into the models, whose signals and
 * callbacks lead back to refresh(). The state kept here is small: the last message, a Put Back in
 * progress, and whether the previous refresh was already finished.
 */
#include "screens/sweep/BMReclaimMoment.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "base/ByteFormat.h"
#include "base/SaturatingAdd.h"
#include "kit/BMButton.h"
#include "kit/BMEyebrow.h"
#include "kit/BMHatchStripe.h"
#include "kit/BMHeroLoop.h"
#include "kit/BMMotion.h"
#include "kit/BMPalette.h"
#include "kit/BMResultView.h"
#include "kit/BMRollingNumber.h"
#include "kit/BMSheetHost.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "model/ScanModel.h"
#include "screens/sweep/EmptyTrashDialog.h"
#include "sweep/qt/SweepModel.h"
#include "sweep/qt/SweepTileWords.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"
#include "vault/qt/JournalOnMainThread.h"

namespace bm {

namespace {

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

// The free-now part in violet and the part emptying the Trash frees,
// hatched, over a capsule track.
class FreedSpaceBar : public QWidget {
 public:
  explicit FreedSpaceBar(QWidget* parent) : QWidget(parent) { setFixedHeight(10); }
  // Takes the three raw byte counts and leaves the split to paintEvent(), because the widths
  // depend on the track's width at the time of drawing.
  void set(uint64_t freeNow, uint64_t freeable, uint64_t afterEmptying) {
    freeNow_ = freeNow;
    freeable_ = freeable;
    afterEmptying_ = afterEmptying;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    const QRectF track(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.fillPath(capsule, BMPalette::track().in(environment));
    // The trash part starts where the free-now part ends, so with widths of 120 and 40 the violet
    // runs from 0 to 120 and the hatching from 120 to 160.
    const auto [now, trash] = sweepReclaim::freedBarWidths(freeNow_, freeable_, afterEmptying_, track.width());
    // Both parts are plain rectangles; the clip gives them the rounded ends of the track. It has
    // to be set after the track is filled and before either part is drawn.
    painter.setClipPath(capsule);
    painter.fillRect(QRectF(0, 0, now, track.height()), BMPalette::storageHome().in(environment));
    BMHatchStripe::paint(painter, QRectF(now, 0, trash, track.height()), environment);
  }

 private:
  uint64_t freeNow_ = 0, freeable_ = 0, afterEmptying_ = 0;
};

// "Label ........ amount" in 14 points.
QWidget* amountRow(const QString& label, BMText*& amount, const BMAdaptiveColor& color, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(new BMText(label, BMType::system(14), BMPalette::inkSecondary(), row));
  line->addStretch(1);
  // `amount` is a reference to the caller's pointer, so this line sets freeNow_ or afterEmptying_
  // itself. The label starts empty and refresh() writes the bytes into it later.
  amount = new BMText({}, BMType::system(14, QFont::Bold), color, row);
  amount->setMonospacedDigits(true);
  line->addWidget(amount);
  return row;
}

// One ticked row of what moved. refresh() throws these rows away and builds new ones when their
// texts change, so nothing keeps a pointer to them.
QWidget* checkLine(const QString& title, const QString& amount, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(10);
  line->addWidget(new BMSymbolView("checkmark", 12, QFont::Bold, BMPalette::accent(), row));
  auto* name = new BMText(title, BMType::system(13), BMPalette::ink(), row);
  name->setMaxLines(1);
  line->addWidget(name);
  line->addStretch(1);
  auto* bytes = new BMText(amount, BMType::system(13), BMPalette::inkSecondary(), row);
  bytes->setMonospacedDigits(true);
  line->addWidget(bytes);
  // The row carries title and amount as one name, in the form "title, amount", so assistive tools
  // can announce them together.
  row->setAccessibleName(title + ", " + amount);
  return row;
}

BMButton* glassButton(const QString& title, QWidget* parent) {
  auto* button = new BMButton(title, BMButton::Style::bordered, parent);
  button->setFontSize(13);
  button->setFixedButtonHeight(40);
  button->setAccessibleName(title);
  return button;
}

}  // namespace

BMReclaimMoment::BMReclaimMoment(ReclaimMomentInputs inputs, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)) {
  // paintEvent() fills the whole rectangle with the canvas colour, so Qt's own background fill is
  // not needed.
  setAutoFillBackground(false);
  // It covers the whole window: the keys come here, not to the page below.
  setFocusPolicy(Qt::StrongFocus);
  auto* row = new QHBoxLayout(this);
  // The 60 on the right and the spacing of 10 below are subtracted again in resizeEvent(); change
  // them in both places.
  row->setContentsMargins(0, 0, 60, 0);
  row->setSpacing(10);
  row->addStretch(1);
  row->addWidget(buildFall(), 0, Qt::AlignVCenter);

  auto* column = new QWidget(this);
  column_ = column;
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);
  // The build order is the order on screen: headline, finished blocks, message, then what stayed.
  // Every label has to exist before refresh() runs, as it writes to them without a null check.
  buildHeadline(column, stack);
  stack->addWidget(buildFinishedBlocks(column));

  messageText_ = new BMText({}, BMType::system(12), BMPalette::inkSecondary(), column);
  messageText_->setMaxLines(3);
  stack->addWidget(messageText_);
  stayed_ = new BMText({}, BMType::system(11), BMPalette::inkSecondary(), column);
  stayed_->setMaxLines(2);
  stack->addWidget(stayed_);
  row->addWidget(column, 0, Qt::AlignVCenter);
  row->addStretch(1);

  sheets_ = new BMSheetHost(this);

  followModels();
  // Feedback is for a change to finished, never for a panel built finished.
  wasFinished_ = figures().finished;
  refresh();
}

// The falling items, left of the figures.
QWidget* BMReclaimMoment::buildFall() {
  auto* fallHolder = new QWidget(this);
  fallHolder->setFixedHeight(480);
  // Kept as a member because refresh() hides the whole holder once everything is back, and
  // resizeEvent() sets its width.
  fallHolder_ = fallHolder;
  auto* fallLayout = new QHBoxLayout(fallHolder);
  fallLayout->setContentsMargins(0, 0, 0, 0);
  auto* fall = new BMFallView(true, 9, fallHolder);
  fall->setFixedSize(300, 480);
  fallLayout->addWidget(fall, 0, Qt::AlignCenter);
  return fallHolder;
}

// What moved: the eyebrow, the amount, its line and the Trash's line.
void BMReclaimMoment::buildHeadline(QWidget* column, QVBoxLayout* stack) {
  // The texts are left empty here; refresh() fills them before the constructor returns.
  eyebrow_ = new BMSectionEyebrow({}, column);
  stack->addWidget(eyebrow_);
  QFont big = BMType::system(84, QFont::DemiBold);
  amount_ = new BMRollingNumber({}, big, BMPalette::ink(), column);
  amount_->setTracking(-3.8);
  amount_->setAnimation(BMMotion::springGentle());
  stack->addWidget(amount_, 0, Qt::AlignLeft);
  subtitle_ = new BMText({}, BMType::system(20), BMPalette::ink().opacity(0.82), column);
  subtitle_->setMaxLines(2);
  stack->addWidget(subtitle_);
  trashLine_ = new BMText({}, BMType::system(13), BMPalette::inkSecondary(), column);
  trashLine_->setMaxLines(2);
  trashLine_->hide();
  stack->addWidget(trashLine_);
}

// What shows once the move finished: the freed space, the lines and the buttons.
QWidget* BMReclaimMoment::buildFinishedBlocks(QWidget* column) {
  // Assigned before the two build calls below, since buildFreedPanel() and buildButtons() use
  // finishedBlocks_ as the parent of what they create. Hiding this one widget then hides the
  // panel, the rows, the buttons and the refusal together.
  finishedBlocks_ = new QWidget(column);
  auto* blocks = new QVBoxLayout(finishedBlocks_);
  blocks->setContentsMargins(0, 0, 0, 0);
  blocks->setSpacing(16);
  blocks->addWidget(buildFreedPanel());
  linesHolder_ = new QWidget(finishedBlocks_);
  // refresh() casts this holder's layout back to QVBoxLayout, so it has to stay one.
  auto* lines = new QVBoxLayout(linesHolder_);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(7);
  blocks->addWidget(linesHolder_);
  blocks->addLayout(buildButtons());
  // Why Empty Trash waits, under it.
  refusal_ = new BMText({}, BMType::system(12), BMPalette::inkSecondary(), finishedBlocks_);
  refusal_->setMaxLines(2);
  refusal_->hide();
  blocks->addWidget(refusal_);
  return finishedBlocks_;
}

QWidget* BMReclaimMoment::buildFreedPanel() {
  auto* panel = new BMPanel(18, std::nullopt, finishedBlocks_);
  auto* panelStack = new QVBoxLayout(panel);
  panelStack->setContentsMargins(18, 16, 18, 16);
  panelStack->setSpacing(10);
  panelStack->addWidget(amountRow(tr("Free right now"), freeNow_, BMPalette::ink(), panel));
  // The member is a plain QWidget pointer because FreedSpaceBar is local to this source file;
  // refresh() casts it back to call set().
  bar_ = new FreedSpaceBar(panel);
  panelStack->addWidget(bar_);
  panelStack->addWidget(amountRow(tr("After you empty the Trash"), afterEmptying_, BMPalette::accent(), panel));
  sharingNote_ = new BMText({}, BMType::system(12), BMPalette::inkSecondary(), panel);
  sharingNote_->setMaxLines(4);
  panelStack->addWidget(sharingNote_);
  return panel;
}

QLayout* BMReclaimMoment::buildButtons() {
  // Created without a parent: addLayout() in buildFinishedBlocks() takes it over. The buttons
  // themselves belong to finishedBlocks_.
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 6, 0, 0);
  buttons->setSpacing(10);
  done_ = new BMButton(tr("Done"), BMButton::Style::reclaim, finishedBlocks_);
  connect(done_, &QAbstractButton::clicked, this, &BMReclaimMoment::close);
  putBack_ = glassButton(tr("Put it all back"), finishedBlocks_);
  putBack_->setGlyph(BMButtonGlyph{
      QSizeF(14, 14), [](QPainter& painter, const QRectF& box, const BMEnvironment& environment, bool) {
        BMSymbols::paint(painter, box, "arrow.uturn.backward", 13, QFont::Medium, BMPalette::ink().in(environment));
        return false;
      }});
  connect(putBack_, &QAbstractButton::clicked, this, &BMReclaimMoment::putBackAll);
  emptyTrash_ = glassButton(tr("Empty Trash\u2026"), finishedBlocks_);
  connect(emptyTrash_, &QAbstractButton::clicked, this, &BMReclaimMoment::confirmEmptyTrash);
  buttons->addWidget(done_);
  buttons->addWidget(putBack_);
  buttons->addWidget(emptyTrash_);
  buttons->addStretch(1);
  return buttons;
}

// Connects whatever can change a figure, a text or a button state. The signals in each loop share
// one member pointer type, which the braced list needs; a signal with other arguments has to be
// connected on its own. The review, the journal and the assistant may be null and are then left
// out.
void BMReclaimMoment::followModels() {
  SweepModel* sweep = in_.sweep;
  for (auto signal :
       {&SweepModel::stageChanged, &SweepModel::tilesChanged, &SweepModel::movedBytesChanged,
        &SweepModel::freeableBytesChanged, &SweepModel::movedCountChanged, &SweepModel::movedByTileChanged,
        &SweepModel::reclaimErrorsChanged, &SweepModel::putBackDoneChanged, &SweepModel::isEmptyingTrashChanged,
        &SweepModel::isPuttingBackChanged, &SweepModel::emptyTrashRefusalChanged})
    connect(sweep, signal, this, &BMReclaimMoment::scheduleRefresh);
  for (auto signal : {&ScanModel::stageChanged, &ScanModel::reclaimedBytesChanged,
                      &ScanModel::reclaimedFreeableBytesChanged, &ScanModel::reclaimedCountChanged,
                      &ScanModel::canPutBackChanged, &ScanModel::storageChanged, &ScanModel::isPuttingBackChanged})
    connect(in_.scan, signal, this, &BMReclaimMoment::scheduleRefresh);
  if (in_.review) connect(in_.review, &AIReviewModel::movedWithSweepChanged, this, &BMReclaimMoment::scheduleRefresh);
  // What another page puts back, or an emptied Trash takes, is not in the Trash any more.
  if (in_.journal)
    journalObserver_ =
        followJournalOnMainThread(*in_.journal, this, [](BMReclaimMoment& moment) { moment.scheduleRefresh(); });
  if (in_.assistant)
    connect(in_.assistant, &IntelligenceCenter::providerChanged, this, &BMReclaimMoment::scheduleRefresh);
}

BMReclaimMoment::~BMReclaimMoment() {
  // An id of 0 means no observer was added. Otherwise it must be removed before the panel goes,
  // and the journal has to live at least as long as the panel.
  if (in_.journal && journalObserver_) in_.journal->removeObserver(journalObserver_);
}

std::optional<IntelligenceProvider> BMReclaimMoment::provider() const {
  return in_.assistant ? in_.assistant->provider() : std::nullopt;
}

bool BMReclaimMoment::movedWithSweep() const {
  return in_.review && in_.review->movedWithSweep();
}

// Collects the inputs for the moment afresh on every call and stores nothing, so keyPressEvent()
// and putBackAll() can ask for the state of the models now and not that of the last refresh. The
// models' own totals go in first; the journal's then replace them where part of the move has left
// the Trash.
sweepReclaim::MomentFigures BMReclaimMoment::figures() const {
  const SweepModel& sweep = *in_.sweep;
  const ScanModel& scan = *in_.scan;
  sweepReclaim::MomentInputs inputs;
  inputs.done = in_.done;
  inputs.movedWithSweep = movedWithSweep();
  inputs.scanStage = scan.stage();
  inputs.sweepMoved = sweep.movedBytes();
  inputs.sweepFreeable = sweep.freeableBytes();
  inputs.sweepCount = sweep.movedCount();
  inputs.scanMoved = scan.reclaimedBytes();
  inputs.scanFreeable = scan.reclaimedFreeableBytes();
  inputs.scanCount = scan.reclaimedCount();
  // Without a storage report, the free space and the snapshot answer keep the defaults of
  // MomentInputs.
  if (scan.storage()) {
    inputs.available = scan.storage()->available;
    // snapper's listing as the storage report keeps it, read off the main
    // thread with the report.
    inputs.snapshotsHoldHome = sweepReclaim::snapshotsHoldHome(scan.storage()->snapshots);
  }
  // Once anything left the Trash (put back, or emptied), the figures are
  // what is still there.
  const std::optional<JournalEntry> entry =
      in_.journal && sweep.journalEntryID() ? in_.journal->entry(*sweep.journalEntryID()) : std::nullopt;
  // True once at least one item is gone from the Trash. With 10 items moved and 4 put back, 6 is
  // less than 10, so the count becomes 6 and the bytes become those of the 6 that remain. With all
  // 10 still there the sweep's own totals stand.
  if (entry && entry->remainingCount() < static_cast<int64_t>(entry->items.size())) {
    inputs.sweepMoved = entry->remainingBytes();
    // Counted in items in the Trash, as the move's own figure was.
    inputs.sweepCount = entry->remainingCount();
    // What can be freed may not exceed what is still there: 5 GB freeable with 3 GB remaining
    // becomes 3 GB. It has to follow the new sweepMoved, which it is capped by.
    inputs.sweepFreeable = std::min(inputs.sweepFreeable, inputs.sweepMoved);
    inputs.sweepLeftTrash = inputs.sweepCount == 0;
    // Tells items that were emptied from items that were put back. Both leave the Trash, but
    // refresh() hides the rows and the falling items only when nothing was emptied.
    inputs.emptied = entry->emptiedCount() > 0;
  }
  if (const std::optional<SweepTile> trash = sweep.tileForKind(SweepTile::Kind::trash))
    inputs.trashBytes = trash->bytes;
  return sweepReclaim::momentFigures(inputs);
}

void BMReclaimMoment::setDone(bool done) {
  if (done == in_.done) return;
  in_.done = done;
  refresh();
}

// Model signals come through here, to the refresh() that refreshLater_ was given as its callback.
// setDone(), setMessage() and putBackAll() call refresh() directly, so their effect shows as soon
// as they return.
void BMReclaimMoment::scheduleRefresh() {
  refreshLater_.request();
}

// Rewrites the whole panel from the current models, so it can run at any time and any number of
// times. What it carries over from the previous run is lineTexts_, to spare rebuilding equal rows,
// and wasFinished_, to notice the moment of finishing.
void BMReclaimMoment::refresh() {
  const SweepModel& sweep = *in_.sweep;
  const sweepReclaim::MomentFigures f = figures();
  eyebrow_->setText(qs(sweepReclaim::momentEyebrow(f)));
  amount_->setText(qs(formatByteCount(f.movedBytes)));
  subtitle_->setText(qs(sweepReclaim::momentSubtitle(f)));
  const std::string trashLine = sweepReclaim::trashStillHoldsLine(f);
  trashLine_->setText(qs(trashLine));
  trashLine_->setVisible(!trashLine.empty());
  finishedBlocks_->setVisible(f.finished);

  freeNow_->setText(qs(formatByteCount(f.freeNowBytes)));
  afterEmptying_->setText(afterEmptyingText(f.freeNowBytes, f.afterEmptyingBytes));
  static_cast<FreedSpaceBar*>(bar_)->set(f.freeNowBytes, f.emptyingFreesBytes, f.afterEmptyingBytes);
  const std::string note = sweepReclaim::sharingNote(f.freeableBytes, f.movedBytes, f.snapshotsHoldHome);
  sharingNote_->setText(qs(note));
  sharingNote_->setVisible(!note.empty());

  // After a Put Back a tile gives only what of it is still in the Trash.
  std::optional<JournalEntry> entry;
  // Read only after a Put Back. Until then `entry` stays empty and the loop below uses the bytes
  // the sweep recorded for the tile.
  if (sweep.putBackDone() && in_.journal && sweep.journalEntryID()) entry = in_.journal->entry(*sweep.journalEntryID());
  std::vector<std::pair<QString, QString>> texts;
  for (const SweepTile& tile : sweep.tiles()) {
    const auto moved = sweep.movedByTile().find(tile.kind);
    if (moved == sweep.movedByTile().end()) continue;
    uint64_t bytes = moved->second;
    if (entry) {
      // Adds up again what the tile still has in the Trash, matching items by their journal group.
      // Of three items of 500, 200 and 100 MB with the first put back, the row shows 300 MB; a
      // tile with nothing left gets no row.
      bytes = 0;
      for (const TrashedItem& item : entry->items)
        if (item.inTrash() && item.group == tile.journalGroup()) bytes = saturatingAdd(bytes, item.bytes);
      if (bytes == 0) continue;
    }
    texts.emplace_back(SweepTileWords::title(tile), qs(formatByteCount(bytes)));
  }
  if (f.includesAssistantMove)
    texts.emplace_back(qs(sweepReclaim::suggestedByTitle(provider())), qs(formatByteCount(in_.scan->reclaimedBytes())));
  // Rows are rebuilt only when a title or an amount differs, so the frequent refreshes during a
  // move leave the existing widgets alone.
  if (texts != lineTexts_) {
    lineTexts_ = texts;
    auto* lines = static_cast<QVBoxLayout*>(linesHolder_->layout());
    // takeAt() hands over the layout item, and deleting that item does not delete its widget, so
    // both are deleted here. The loop ends when takeAt(0) returns null on an empty layout.
    while (QLayoutItem* item = lines->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    for (const auto& [title, amount] : lineTexts_) lines->addWidget(checkLine(title, amount, linesHolder_));
  }
  // Everything back where it was: no tick says it moved, nothing falls into
  // the Trash any more.
  const bool allBack = f.leftTrash && !f.emptied;
  linesHolder_->setVisible(!lineTexts_.empty() && !allBack);
  fallHolder_->setVisible(!allBack);

  const bool emptying = sweep.isEmptyingTrash();
  // Three sources, because puttingBack_ covers this panel's request until both moves have
  // answered, while the two models also report a Put Back started elsewhere.
  const bool anyPutBack = puttingBack_ || sweep.isPuttingBack() || in_.scan->isPuttingBack();
  putBack_->setEnabled(!sweep.putBackDone() && !anyPutBack && !emptying && !f.leftTrash);
  // Any Put Back, of this moment or of another page, holds the emptying back.
  const std::optional<QString>& refusal = sweep.emptyTrashRefusal();
  const bool emptiable = sweepReclaim::emptyTrashEnabled(f, emptying || anyPutBack);
  emptyTrash_->setEnabled(emptiable && !refusal);
  // The reason is hidden while the Trash is being emptied. It is also hidden once this run's items
  // have left the Trash, unless other things in there could still be emptied.
  refusal_->setVisible(refusal && !emptying && (!f.leftTrash || f.otherTrashBytes > 0));
  if (refusal) refusal_->setText(*refusal);

  messageText_->setVisible(message_.has_value());
  if (message_) messageText_->setText(*message_);
  // What stayed is told once the move is finished; before that the empty string hides the line.
  const std::string stayed =
      f.finished ? sweepReclaim::restLine(sweep.plannedBytes(), sweep.movedBytes(), sweep.reclaimErrors())
                 : std::string();
  stayed_->setText(qs(stayed));
  stayed_->setVisible(!stayed.empty());

  // Plays on the step from unfinished to finished, so further refreshes of a finished panel stay
  // silent. A missing `sounds` function counts as sounds on; a missing playSound means no sound.
  if (f.finished && !wasFinished_) {
    // The finish sound when sounds are on; there is no haptic here.
    if (in_.playSound && (!in_.sounds || in_.sounds())) in_.playSound();
  }
  wasFinished_ = f.finished;
}

// The message stays in place until another one replaces it, as refresh() shows message_ whenever
// it holds a value.
void BMReclaimMoment::setMessage(const QString& text) {
  message_ = text;
  refresh();
}

void BMReclaimMoment::close() {
  // Read before the first model is reset, so the answer describes the move being closed. When it
  // is true in_.review is not null, which the call to resetMoveState() relies on.
  const bool withSweep = movedWithSweep();
  in_.sweep->returnToResults();
  if (withSweep) {
    in_.scan->returnToBrowsing();
    in_.review->resetMoveState();
  }
}

void BMReclaimMoment::putBackAll() {
  // Repeats part of the button's own conditions, because this can also be called directly and not
  // through a click.
  if (puttingBack_ || in_.sweep->putBackDone() || in_.sweep->isEmptyingTrash()) return;
  puttingBack_ = true;
  // Both moves come back before the one line that tells what did.
  struct Pending {
    int waiting = 1;
    int64_t count = 0;
    uint64_t bytes = 0;
    int64_t alreadyBack = 0;
    std::vector<std::string> stayed;     // the former paths of what stayed
    std::vector<PutBackReason> reasons;  // why each of them stayed
  };
  // Shared by both callbacks, so the totals live until the last one is done, even if the panel is
  // closed in the meantime. The QPointer turns null when the panel is destroyed.
  auto pending = std::make_shared<Pending>();
  QPointer<BMReclaimMoment> moment(this);
  auto arrived = [pending, moment](const PutBackSummary& summary) {
    // Items, as the moment counted what moved.
    pending->count += static_cast<int64_t>(summary.restoredPaths.size());
    pending->bytes = saturatingAdd(pending->bytes, summary.restoredBytes);
    pending->alreadyBack += static_cast<int64_t>(summary.alreadyBackPaths.size());
    pending->stayed.insert(pending->stayed.end(), summary.skippedPaths.begin(), summary.skippedPaths.end());
    pending->reasons.insert(pending->reasons.end(), summary.skippedReasons.begin(), summary.skippedReasons.end());
    // The count goes down first, whether or not the panel still exists. With two moves it goes
    // from 2 to 1 and returns, then from 1 to 0 and the message is shown.
    if (--pending->waiting > 0 || !moment) return;
    // Cleared before setMessage(), whose refresh() then works out the button states without this
    // Put Back.
    moment->puttingBack_ = false;
    moment->setMessage(qs(sweepReclaim::putBackMessage(pending->count, pending->bytes, pending->alreadyBack,
                                                       pending->stayed, pending->reasons)));
  };
  const bool withScan = figures().includesAssistantMove && in_.scan->canPutBack();
  // Raised before either Put Back starts. If it came later, a first answer arriving at once would
  // bring the count to 0 and show a message for half of the items.
  if (withScan) ++pending->waiting;
  // puttingBack_ is already true, so this disables Put it all back and Empty Trash before the work
  // begins.
  refresh();
  if (withScan) in_.scan->putBack(arrived);
  in_.sweep->putBack(*in_.journal, arrived);
}

void BMReclaimMoment::confirmEmptyTrash() {
  // Uses the button's state as the rule, so a direct call is held to the same conditions refresh()
  // worked out for a click.
  if (emptyTrash_->isEnabled()) emptyTrashFlow_.confirm(*sheets_);
}

void BMReclaimMoment::emptyTrash() {
  emptyTrashFlow_.empty();
}

QString BMReclaimMoment::eyebrowText() const {
  return eyebrow_->text();
}

QString BMReclaimMoment::amountText() const {
  return amount_->text();
}

QString BMReclaimMoment::subtitleText() const {
  return subtitle_->text();
}

QString BMReclaimMoment::trashLineText() const {
  // isVisibleTo() asks whether the line would show if the panel did, so the answer is right even
  // while the panel itself is not on screen.
  return trashLine_->isVisibleTo(this) ? trashLine_->text() : QString();
}

QString BMReclaimMoment::sharingNoteText() const {
  return sharingNote_->text();
}

QString BMReclaimMoment::stayedText() const {
  return stayed_->text();
}

std::vector<std::pair<QString, QString>> BMReclaimMoment::lines() const {
  return lineTexts_;
}

// The column takes what it can (380 to 570 points) before the falling cubes
// (280 to 560); the pair is centred.
void BMReclaimMoment::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Takes off the right margin and the gap set in the constructor. At a width of 800 the room is
  // 730: the column gets 730 - 280 = 450 and the falling items the remaining 280. At 1000 the room
  // is 930, the column stops at 570 and the falling items get 360.
  const int room = std::max(0, width() - 60 - 10);
  const int column = std::clamp(room - 280, 380, 570);
  column_->setFixedWidth(column);
  fallHolder_->setFixedWidth(std::clamp(room - column, 280, 560));
}

void BMReclaimMoment::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Focus that is already on one of the panel's children stays there; otherwise the panel takes
  // it, so that Return and Escape reach keyPressEvent().
  if (!isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
}

// Once finished, Return takes the default button and Escape leaves the same
// way; an open confirmation has those keys first.
void BMReclaimMoment::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool closing = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
  // Asks figures() and not wasFinished_, which is only as recent as the last refresh. Before the
  // move is finished these keys go on to the base class like any other.
  if (closing && figures().finished && !sheets_->isPresenting()) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void BMReclaimMoment::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), BMPalette::canvas().in(renderContext::of(this)));
}

}  // namespace bm
