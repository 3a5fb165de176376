/*
 * Stacks at most two pieces in one column: an assistant piece, then a notice piece. The
 * constructor builds the status row, the notice row and the tidy line once and hides them. Each
 * set() asks the sweepReclaim functions which pieces apply, refreshes the texts and visibility,
 * and refills the column only when the chosen pair differs from arranged_. The accessors report
 * what the last set() left behind.
 */
#include "screens/sweep/SweepDecisionSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kit/BMPalette.h"
#include "kit/BMSpinner.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

using sweepReclaim::AssistantPiece;
using sweepReclaim::NoticePiece;

namespace {

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

SweepDecisionSection::SweepDecisionSection(std::function<QWidget*()> makeSuggestions, QWidget* parent)
    : QWidget(parent), makeSuggestions_(std::move(makeSuggestions)) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);

  auto* status = new BMPanel(14, std::nullopt, this);
  status->setFixedHeight(46);
  auto* statusLine = new QHBoxLayout(status);
  statusLine->setContentsMargins(16, 0, 16, 0);
  statusLine->setSpacing(10);
  auto* spinner = new BMSpinner(status);
  spinner->setFixedSize(14, 14);
  statusLine->addWidget(spinner);
  statusText_ = new BMText({}, BMType::system(13), BMPalette::inkSecondary(), status);
  statusText_->setMaxLines(1);
  statusLine->addWidget(statusText_, 1);
  statusRow_ = status;

  auto* notice = new BMPanel(14, std::nullopt, this);
  auto* noticeLine = new QHBoxLayout(notice);
  noticeLine->setContentsMargins(16, 12, 16, 12);
  noticeLine->setSpacing(10);
  // Spinner and check share this one 14 by 14 spot through fixed geometry instead of a layout, so
  // swapping them in set() never shifts the text beside them.
  auto* mark = new QWidget(notice);
  mark->setFixedSize(14, 14);
  noticeSpinner_ = new BMSpinner(mark);
  noticeSpinner_->setGeometry(0, 0, 14, 14);
  noticeCheck_ = new BMSymbolView("checkmark.circle.fill", 13, QFont::Normal, BMPalette::accent(), mark);
  noticeCheck_->setGeometry(0, 0, 14, 14);
  noticeLine->addWidget(mark, 0, Qt::AlignVCenter);
  noticeText_ = new BMText({}, BMType::system(12), BMPalette::inkSecondary(), notice);
  noticeText_->setMaxLines(2);
  noticeLine->addWidget(noticeText_, 1);
  noticeRow_ = notice;

  tidy_ = new BMText({}, BMType::system(13), BMPalette::inkSecondary(), this);
  tidy_->setMaxLines(2);
  // None of the three is in column_ yet. Left visible, they would be drawn unplaced at the
  // section's origin until the first set() arranges them.
  for (QWidget* piece : {statusRow_, noticeRow_, static_cast<QWidget*>(tidy_)}) piece->hide();
}

void SweepDecisionSection::set(const State& state) {
  assistant_ = sweepReclaim::assistantPiece(state.assistantChosen, state.resultsHaveEntries, state.aiRunning);
  // Built on first need and then kept. If the maker returns null, suggestions_ stays null and the
  // next set() that wants suggestions asks again.
  if (assistant_ == AssistantPiece::suggestions && !suggestions_ && makeSuggestions_) {
    suggestions_ = makeSuggestions_();
    if (suggestions_) suggestions_->setParent(this);
  }
  statusText_->setText(qs(sweepReclaim::reviewStatusText(state.provider, state.foldersDone, state.foldersTotal)));
  notice_ = sweepReclaim::noticePiece(state.notice);
  noticeText_->setText(qs(sweepReclaim::noticeText(state.fullRunning, state.aiRunning, state.provider)));
  noticeSpinner_->setVisible(state.fullRunning);
  noticeCheck_->setVisible(!state.fullRunning);
  tidy_->setText(qs(sweepReclaim::tidyLine(state.warningsEmpty)));

  // Stays null when no assistant piece applies, and also when suggestions are wanted but none
  // could be made. The column then gets neither the widget nor its 20 pixel gap.
  QWidget* assistant = nullptr;
  if (assistant_ == AssistantPiece::suggestions) assistant = suggestions_;
  if (assistant_ == AssistantPiece::status) assistant = statusRow_;
  if (suggestions_) suggestions_->setVisible(assistant == suggestions_);
  statusRow_->setVisible(assistant == statusRow_);
  noticeRow_->setVisible(notice_ == NoticePiece::notice);
  tidy_->setVisible(notice_ == NoticePiece::tidy);
  // Most refreshes change only texts: the layout is rebuilt only when the
  // pieces shown change.
  if (arranged_ && arranged_->first == assistant && arranged_->second == notice_) return;
  // The widget pointer is stored, not the AssistantPiece, so a suggestions block that was null
  // before and exists now counts as a change and is laid out.
  arranged_.emplace(assistant, notice_);

  // The pieces in order, each at its distance from the one above.
  while (QLayoutItem* item = column_->takeAt(0)) delete item;
  // Deleting the layout items above left the widgets alive, so they can be added again. A status
  // row with a notice gives 20, row, 4, notice; a notice alone starts 4 below the top.
  if (assistant) {
    column_->addSpacing(20);
    column_->addWidget(assistant);
  }
  if (notice_ == NoticePiece::notice) {
    column_->addSpacing(4);
    column_->addWidget(noticeRow_);
  } else if (notice_ == NoticePiece::tidy) {
    column_->addSpacing(12);
    column_->addWidget(tidy_);
  }
  // Tells the parent layout that the size hint may have changed with the pieces.
  updateGeometry();
}

QString SweepDecisionSection::statusText() const {
  return statusText_->text();
}

QString SweepDecisionSection::noticeText() const {
  // set() fills the tidy line and the notice text every time, shown or not, so notice_ has to
  // decide which one counts.
  if (notice_ == NoticePiece::tidy) return tidy_->text();
  if (notice_ == NoticePiece::notice) return noticeText_->text();
  return {};
}

bool SweepDecisionSection::noticeShowsSpinner() const {
  // isHidden() reflects the spinner's own show or hide call, so the answer holds even while the
  // window itself is not on screen; isVisible() would not.
  return notice_ == NoticePiece::notice && !noticeSpinner_->isHidden();
}

}  // namespace bm
