/*
 * Lays out the Sweep card once and then shows, hides and refills its parts as the facts change.
 * Each setFacts call asks TodayRules what the current state calls for, writes the heading and
 * explanation, and switches the progress rows, the reclaim list and the button area on or off. The
 * list's rows are rebuilt by setRows when they differ from those last shown. Whether the note fits
 * depends on the width as well, so fitButtons runs both at the end of setFacts and on every
 * resize.
 */
#include "screens/today/TodaySweepCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/ByteFormat.h"
#include "kit/BMButton.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/today/TodayParts.h"
#include "sweep/SweepTotals.h"

namespace bm {

namespace {

// A holder that puts `child` `top` points below what comes before it and
// takes no room while hidden.
QWidget* spacedHolder(QWidget* parent, int top, QWidget* child) {
  // The gap is the holder's own top margin, so it goes away with the holder. A spacing item in the
  // card's column would stay behind, which is why setFacts toggles the holders.
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, top, 0, 0);
  column->setSpacing(0);
  column->addWidget(child);
  return holder;
}

}  // namespace

// Both callbacks are called without a test for an empty function, so each must hold a target.
// onOpen_ serves the list, the review button and the suggestion line; onReclaim lives on as a copy
// inside the button's connection.
TodaySweepCard::TodaySweepCard(std::function<void(BMSection)> onOpen, std::function<void()> onReclaim, QWidget* parent)
    : QWidget(parent), onOpen_(std::move(onOpen)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  heading_ = new BMText({}, BMType::system(30, QFont::DemiBold), BMPalette::ink(), this);
  heading_->setMaxLines(1);
  heading_->setMinimumScaleFactor(0.75);
  heading_->setTracking(-0.6);
  heading_->setMonospacedDigits(true);
  heading_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  column->addWidget(heading_);
  column->addSpacing(8);
  explanation_ = new BMText({}, BMType::system(14), BMPalette::inkSecondary(), this);
  explanation_->setMaxLines(3);
  explanation_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  column->addWidget(explanation_);

  list_ = new TodayListPanel(this);
  list_->setAccessibleName(tr("Open the Sweep page"));
  list_->setOnActivate([this] { onOpen_(BMSection::cleanup); });
  listRows_ = new QVBoxLayout(list_);
  listRows_->setContentsMargins(0, 0, 0, 0);
  listRows_->setSpacing(0);
  listHolder_ = spacedHolder(this, 20, list_);
  column->addWidget(listHolder_);

  // Borrows the list panel for its border only. With no activate handler a click does nothing, and
  // the two calls below undo the focus and hand cursor that its base class sets.
  auto* progress = new TodayListPanel(this);
  progress->setFocusPolicy(Qt::NoFocus);
  progress->setCursor(Qt::ArrowCursor);
  auto* progressRows = new QVBoxLayout(progress);
  progressRows->setContentsMargins(0, 0, 0, 0);
  progressRows->setSpacing(0);
  const auto& entries = TodayRules::progressEntries();
  for (size_t i = 0; i < entries.size(); ++i) {
    // Row i belongs to entry i, and setFacts relies on that same order when it updates the rows.
    progress_[i] = new TodayProgressRow(entries[i], i > 0, progress);
    progressRows->addWidget(progress_[i]);
  }
  progressHolder_ = spacedHolder(this, 20, progress);
  column->addWidget(progressHolder_);

  area_ = new QWidget(this);
  auto* areaColumn = new QVBoxLayout(area_);
  areaColumn->setContentsMargins(0, 18, 0, 0);
  areaColumn->setSpacing(10);
  buttons_ = new QWidget(area_);
  auto* line = new QHBoxLayout(buttons_);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(10);
  reclaim_ = new BMButton({}, BMButton::Style::reclaim, buttons_);
  // The click goes straight to the callback; whether to ask first is not decided here.
  connect(reclaim_, &QAbstractButton::clicked, this, [onReclaim] { onReclaim(); });
  line->addWidget(reclaim_, 0, Qt::AlignVCenter);
  review_ = new BMButton(tr("Review in Cleanup"), BMButton::Style::bordered, buttons_);
  review_->setFontSize(14);
  review_->setFixedButtonHeight(40);
  review_->setAccessibleName(review_->text());
  connect(review_, &QAbstractButton::clicked, this, [this] { onOpen_(BMSection::cleanup); });
  line->addWidget(review_, 0, Qt::AlignVCenter);
  note_ = new BMText(tr("Goes to the Trash. Put it back from Activity."), BMType::system(12), BMPalette::inkTertiary(),
                     buttons_);
  note_->setMaxLines(1);
  // Shown only where its whole line fits (fitButtons), so it never sets the
  // row's width.
  note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  line->addSpacing(6);
  line->addWidget(note_, 1, Qt::AlignVCenter);
  line->addStretch(0);  // takes the room only while the note is hidden
  areaColumn->addWidget(buttons_);
  suggestion_ = new TodaySuggestionLine(area_);
  suggestion_->setOnActivate([this] { onOpen_(BMSection::cleanup); });
  areaColumn->addWidget(suggestion_);
  column->addWidget(area_);
  column->addStretch(1);
}

void TodaySweepCard::setFacts(const TodayFacts& facts) {
  heading_->setText(TodayRules::sweepCardHeading(facts));
  explanation_->setText(TodayRules::sweepCardExplanation(facts));
  setAccessibleName(heading_->text());

  const bool measuring = TodayRules::sweepCardState(facts) == TodaySweepCardState::measuring;
  progressHolder_->setVisible(measuring);
  if (measuring) {
    const auto& entries = TodayRules::progressEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
      const TodayProgressPhase phase = TodayRules::progressPhase(facts, entries[i].kind);
      // at throws for a kind that is not in the map, so progressPhase may answer done only for
      // kinds that finished holds. The phase is tested first so that the other kinds are never
      // looked up.
      const bool hasBytes = phase == TodayProgressPhase::done && facts.finished.at(entries[i].kind) > 0;
      progress_[i]->set(phase, TodayRules::progressValue(facts, entries[i].kind), hasBytes);
    }
  }

  const bool list = TodayRules::showsList(facts);
  listHolder_->setVisible(list);
  if (list) setRows(TodayRules::sweepCardRows(facts));

  const bool area = TodayRules::showsReclaimArea(facts);
  area_->setVisible(area);
  buttons_->setVisible(area && TodayRules::showsReclaimButtons(facts));
  // With nothing selected there is nothing to reclaim, so the button and its note go while the
  // review button stays.
  const bool selected = !SweepTotals::selectedTiles(facts.tiles, facts.selection).empty();
  reclaim_->setVisible(selected);
  if (selected) {
    reclaim_->setText(TodayRules::reclaimButtonTitle(facts));
    reclaim_->setAccessibleName(reclaim_->text());
  }
  // The wish is kept on the note itself because a resize has no facts at hand; fitButtons combines
  // it with the width.
  note_->setProperty("wanted", selected);
  suggestion_->setVisible(area && facts.movableSuggestionBytes > 0);
  if (facts.movableSuggestionBytes > 0) suggestion_->set(facts.movableSuggestionBytes, facts.provider);
  // Has to come last: it reads the wish, the reclaim button's visibility and the width of its new
  // title.
  fitButtons();
}

void TodaySweepCard::setRows(const std::vector<TodayRow>& rows) {
  // An unchanged list keeps its widgets. rowsSet_ lets the first call through even when rows is
  // empty, since that would equal the still empty shownRows_ and the panel would never be hidden.
  if (rowsSet_ && rows == shownRows_) return;
  rowsSet_ = true;
  shownRows_ = rows;
  // Taking an item out of the layout frees neither it nor its widget, so both are deleted, the
  // widget first because it is reached through the item.
  while (QLayoutItem* item = listRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const TodayReclaimList cut = TodayRules::reclaimList(rows);
  // A separator belongs to the row below it: with two top rows and a summary, the first row has
  // none and the other two have one.
  for (size_t i = 0; i < cut.top.size(); ++i)
    listRows_->addWidget(new TodayListRow(false, QString::fromStdString(cut.top[i].title),
                                          QString::fromStdString(formatByteCount(cut.top[i].bytes)), i > 0, list_));
  if (cut.summary)
    listRows_->addWidget(new TodayListRow(true, TodayRules::summaryTitle(cut.summary->count),
                                          QString::fromStdString(formatByteCount(cut.summary->bytes)), !cut.top.empty(),
                                          list_));
  // Nothing left to list (every row empty or the Trash): no panel at all.
  list_->setVisible(!cut.top.empty() || cut.summary);
}

void TodaySweepCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitButtons();
}

// The wide form carries the note beside the buttons; the narrow form drops
// it when the width cannot hold it.
void TodaySweepCard::fitButtons() {
  const bool wanted = note_->property("wanted").toBool();
  // Adds up the row as laid out: 10 is the layout's spacing and 6 the extra space before the note.
  // If review were 160 wide, the note 260 and reclaim 180, the sum would be 436 plus 190, so the
  // note would show from a card width of 626. The natural width is used because the note's size
  // policy ignores its hint.
  int needed = review_->sizeHint().width() + 10 + 6 + static_cast<int>(note_->naturalWidth());
  // isVisibleTo gives the button's own setting even while the card is not on screen, where
  // isVisible would be false and the sum too small.
  if (reclaim_->isVisibleTo(buttons_)) needed += reclaim_->sizeHint().width() + 10;
  note_->setVisible(wanted && needed <= width());
}

QString TodaySweepCard::heading() const {
  return heading_->text();
}

QString TodaySweepCard::explanation() const {
  return explanation_->text();
}

// Returns the rows from top to bottom, the summary included. The pointers last only until setRows
// next rebuilds the list, which deletes these widgets.
std::vector<TodayListRow*> TodaySweepCard::listRows() const {
  std::vector<TodayListRow*> rows;
  for (int i = 0; i < listRows_->count(); ++i)
    if (auto* row = qobject_cast<TodayListRow*>(listRows_->itemAt(i)->widget())) rows.push_back(row);
  return rows;
}

// The holder can be visible while setRows has hidden the panel inside it, so both count.
bool TodaySweepCard::showsList() const {
  return listHolder_->isVisibleTo(this) && list_->isVisibleTo(this);
}

bool TodaySweepCard::showsProgress() const {
  return progressHolder_->isVisibleTo(this);
}

bool TodaySweepCard::showsButtons() const {
  return area_->isVisibleTo(this) && buttons_->isVisibleTo(this);
}

// The answer can change on a resize alone, without new facts.
bool TodaySweepCard::showsNote() const {
  return showsButtons() && note_->isVisibleTo(this);
}

bool TodaySweepCard::showsSuggestion() const {
  return area_->isVisibleTo(this) && suggestion_->isVisibleTo(this);
}

}  // namespace bm
