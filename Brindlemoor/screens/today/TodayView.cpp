/*
 * Builds the Today page once and then keeps it in step with its models. A model's signal leads to
 * refresh(), which queues refreshNow(); that reads everything into one TodayFacts, and apply()
 * hands it to the widgets only if it differs from what is shown. Sizing runs on a second queue: a
 * resize or a layout request leads to fitToViewport(), which measures the parts and passes a set
 * of gaps and floors to applyRhythm(). Presses go out through the callbacks in inputs_, with a
 * confirmation in between when the rules ask for one before a Reclaim.
 */
#include "screens/today/TodayView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "assistant/qt/IntelligenceCenter.h"
#include "disk/qt/LeftoverAppsSource.h"
#include "kit/BMButton.h"
#include "kit/BMConfirmDialog.h"
#include "kit/BMFrameClock.h"
#include "kit/BMPalette.h"
#include "kit/BMScroll.h"
#include "kit/BMSheetHost.h"
#include "kit/BMSpinner.h"
#include "kit/BMSweepOrb.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMTransitions.h"
#include "kit/BMType.h"
#include "model/ScanModel.h"
#include "screens/assistant/AskLauncherField.h"
#include "screens/sweep/BMStageCards.h"
#include "screens/today/TodayCapacity.h"
#include "screens/today/TodayCards.h"
#include "screens/today/TodaySweepCard.h"
#include "sweep/SweepTotals.h"
#include "sweep/qt/SweepModel.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/JournalOnMainThread.h"

namespace bm {

namespace {

// A vertical gap of at least `minimum` points that shares the page's spare
// height with the others.
QSpacerItem* flexibleGap(int minimum) {
  return new QSpacerItem(0, minimum, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// The gaps and floors of a page with room.
constexpr int kHeaderGap = 16, kTopGap = 24, kBottomGap = 24, kTrailGap = 20, kRightFloor = 344, kBandFloor = 126;
// Between the capacity ring and the Sweep card.
constexpr int kTopRowSpacing = 44;
// No gap of a short page is tighter than this.
constexpr int kTightestGap = 8;

// The fraction is copied into the painter, so a glyph keeps the value it was made with. apply()
// makes a new one for each set of facts that shows Stop.
BMButtonGlyph stopGlyph(std::optional<double> fraction) {
  return {QSizeF(18, 18),
          [fraction](QPainter& painter, const QRectF& box, const BMEnvironment& environment, bool) {
            return BMStopGlyph::paint(painter, box, fraction, environment, BMFrameClock::shared().now());
          },
          9};
}

BMButtonGlyph againGlyph() {
  return {QSizeF(18, 18),
          [](QPainter& painter, const QRectF& box, const BMEnvironment& environment, bool) {
            BMSymbols::paint(painter, box, "arrow.clockwise", 12, QFont::DemiBold, BMPalette::ink().in(environment));
            return false;
          },
          8};
}

}  // namespace

TodayView::TodayView(TodayInputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
  setObjectName("today-page");
  setAccessibleName(tr("Today"));
  content_ = new QWidget;
  content_->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(32, 22, 30, 0);
  column->setSpacing(0);

  // Each builder appends to the end of the column, so the order of these calls is the order on the
  // page from top to bottom.
  buildHeader(column);
  buildTop(column);
  buildBand(column);
  buildBottom(column);

  scroll_ = new BMScroll(content_);
  content_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);

  followModels();
  // Applied directly and not through refreshNow(), which would return early if the models gave
  // facts equal to the empty ones and leave the widgets unset.
  facts_ = readFacts();
  apply();
}

// Looks up inputs_.onOpen at the time of the call, so a missing action is simply ignored. The
// function holds `this` and must not be called after the page is gone.
std::function<void(BMSection)> TodayView::opener() {
  return [this](BMSection section) {
    if (inputs_.onOpen) inputs_.onOpen(section);
  };
}

void TodayView::buildHeader(QVBoxLayout* column) {
  auto* header = new QWidget(content_);
  header->setMinimumHeight(36);
  auto* headerLine = new QHBoxLayout(header);
  headerLine->setContentsMargins(0, 0, 0, 0);
  header_ = new BMText({}, BMType::system(13), BMPalette::inkSecondary(), header);
  header_->setMaxLines(1);
  // With its width hint ignored, a long summary cannot widen the page; the label takes whatever
  // the launcher leaves.
  header_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  headerLine->addWidget(header_, 1, Qt::AlignVCenter);
  if (inputs_.assistant) {
    launcher_ = new AskLauncherField(tr("Ask why something is big\u2026"), 326, *inputs_.assistant, header);
    headerLine->addWidget(launcher_, 0, Qt::AlignVCenter);
  }
  column->addWidget(header);
  headerGap_ = flexibleGap(kHeaderGap);
  column->addItem(headerGap_);
}

// The capacity ring beside the Sweep card.
void TodayView::buildTop(QVBoxLayout* column) {
  auto* top = new QHBoxLayout;
  top->setSpacing(kTopRowSpacing);
  capacity_ = new TodayCapacity(content_);
  top->addWidget(capacity_, 0, Qt::AlignTop);
  auto* right = new QWidget(content_);
  right_ = right;
  right->setMinimumHeight(kRightFloor);
  auto* rightColumn = new QVBoxLayout(right);
  rightColumn->setContentsMargins(0, 18, 0, 0);
  card_ = new TodaySweepCard(
      opener(), [this] { reclaimPressed(); }, right);
  rightColumn->addWidget(card_);
  // Takes up what the card leaves of the column's minimum height, so the card stays at the top and
  // can grow without pushing the band down until it passes the floor.
  rightColumn->addStretch(1);
  top->addWidget(right, 1, Qt::AlignTop);
  column->addLayout(top);
  // Fixed, unlike the other three gaps: it takes no share of a tall window's spare height.
  topGap_ = new QSpacerItem(0, kTopGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
  column->addItem(topGap_);
}

// The stages and the cards below them.
void TodayView::buildBand(QVBoxLayout* column) {
  auto* band = new QWidget(content_);
  band_ = band;
  band->setMinimumHeight(kBandFloor);
  auto* bandColumn = new QVBoxLayout(band);
  bandColumn->setContentsMargins(0, 0, 0, 0);
  BMStageCards::Fields fields;
  fields.stages = inputs_.stages;
  fields.onOpen = opener();
  fields.onAllowAI = [this] {
    if (inputs_.onAllowAI) inputs_.onAllowAI();
  };
  // The same choice of clock as in readFacts(), so the stage cards and the facts agree on the time
  // when one is injected.
  auto clock = [this] { return inputs_.now ? inputs_.now() : Date::now(); };
  stageCards_ = new BMStageCards(fields, inputs_.assistant, clock, band);
  bandColumn->addWidget(stageCards_);
  // The extra cards are moved out here, so inputs_.extraCards must not be relied on afterwards and
  // this builder can run only once.
  cards_ = new TodayCardsRow(std::move(inputs_.extraCards), inputs_.departed, opener(), band);
  bandColumn->addWidget(cards_);
  bandColumn->addStretch(1);
  column->addWidget(band);
  bottomGap_ = flexibleGap(kBottomGap);
  column->addItem(bottomGap_);
}

// Stop, Sweep again or the orb, one at a time.
void TodayView::buildBottom(QVBoxLayout* column) {
  auto* bottom = new QWidget;
  bottomBox_ = new BMCrossFadeBox(bottom, content_);
  // One height for all three controls, so changing from a 36-point button to the orb moves nothing
  // else. fitToViewport() reads it back as the box's minimum height.
  bottomBox_->setFixedHeight(108);
  auto* bottomLine = new QVBoxLayout(bottom);
  bottomLine->setContentsMargins(0, 0, 0, 0);
  stop_ = new BMButton({}, BMButton::Style::pill, bottom);
  stop_->setFixedButtonHeight(36);
  stop_->setToolTip(TodayRules::stopHelp());
  stop_->setAccessibleDescription(TodayRules::stopHelp());
  stop_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(stop_, &QAbstractButton::clicked, this, [this] {
    if (inputs_.onStop) inputs_.onStop();
  });
  again_ = new BMButton(tr("Sweep again"), BMButton::Style::pill, bottom);
  again_->setFixedButtonHeight(36);
  again_->setGlyph(againGlyph());
  again_->setAccessibleName(again_->text());
  again_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  orb_ = new BMSweepOrb(tr("Sweep"), 92, std::nullopt, bottom);
  orb_->setAccessibleName(tr("Sweep"));
  // The casts give the list one element type, which the loop needs to deduce it from two different
  // classes.
  for (QAbstractButton* sweep : {static_cast<QAbstractButton*>(again_), static_cast<QAbstractButton*>(orb_)})
    connect(sweep, &QAbstractButton::clicked, this, [this] {
      if (inputs_.onSweep) inputs_.onSweep();
    });
  bottomLine->addWidget(stop_, 0, Qt::AlignVCenter);
  bottomLine->addWidget(again_, 0, Qt::AlignVCenter);
  bottomLine->addWidget(orb_, 0, Qt::AlignCenter);
  column->addWidget(bottomBox_);
  trailGap_ = flexibleGap(kTrailGap);
  column->addItem(trailGap_);
}

// Every change of what the page reads refreshes it.
void TodayView::followModels() {
  // The loop works because the listed signals share one member pointer type; a signal with other
  // parameters needs its own connect. Several may fire for one change, and refresh() folds them
  // into a single reading.
  if (inputs_.sweep)
    for (auto signal :
         {&SweepModel::stageChanged, &SweepModel::tilesChanged, &SweepModel::lastRecordChanged,
          &SweepModel::selectionChanged, &SweepModel::reclaimedBytesChanged, &SweepModel::fractionChanged,
          &SweepModel::lastDurationChanged, &SweepModel::startedAtChanged, &SweepModel::moduleFractionsChanged,
          &SweepModel::finishedKindsChanged, &SweepModel::moduleBytesChanged})
      connect(inputs_.sweep, signal, this, &TodayView::refresh);
  if (inputs_.scan)
    for (auto signal : {&ScanModel::storageChanged, &ScanModel::homeBytesChanged, &ScanModel::homeFootprintBytesChanged,
                        &ScanModel::cloneFiguresPendingChanged, &ScanModel::outsideHomeChanged,
                        &ScanModel::lastHomeChanged, &ScanModel::hasScannedChanged, &ScanModel::wasTruncatedChanged})
      connect(inputs_.scan, signal, this, &TodayView::refresh);
  if (inputs_.assistant) connect(inputs_.assistant, &IntelligenceCenter::providerChanged, this, &TodayView::refresh);
  if (inputs_.departed) connect(inputs_.departed, &LeftoverAppsSource::changed, this, &TodayView::refresh);
  if (inputs_.journal)
    journalObserver_ = followJournalOnMainThread(*inputs_.journal, this, [](TodayView& view) { view.refresh(); });
}

TodayView::~TodayView() {
  // The journal is held by a plain pointer, unlike the other models, so it has to outlive the
  // page. An observer id of 0 means that none was registered.
  if (inputs_.journal && journalObserver_) inputs_.journal->removeObserver(journalObserver_);
}

// The stages have no signal to follow: they are kept in inputs_, where readFacts() picks them up.
// facts() still gives the old ones until the queued refresh has run.
void TodayView::setStages(const BMSweepStages& stages) {
  if (inputs_.stages == stages) return;
  inputs_.stages = stages;
  refresh();
}

void TodayView::refresh() {
  refreshLater_.request();
}

// facts_ is replaced before apply(), which takes no argument and reads only that member.
void TodayView::refreshNow() {
  TodayFacts facts = readFacts();
  if (facts == facts_) return;
  facts_ = std::move(facts);
  apply();
}

// Leaves inputs_ alone, so a refresh that is already queued still runs and puts the models' values
// back.
void TodayView::showFacts(const TodayFacts& facts) {
  facts_ = facts;
  apply();
}

// A missing model leaves its fields at their defaults. The result also depends on the facts shown
// before, whose time may be carried over at the end.
TodayFacts TodayView::readFacts() const {
  TodayFacts facts;
  facts.now = inputs_.now ? inputs_.now() : Date::now();
  facts.stages = inputs_.stages;
  if (inputs_.sweep) {
    const SweepModel& sweep = *inputs_.sweep;
    facts.stage = sweep.stage();
    facts.tiles = sweep.tiles();
    facts.lastRecord = sweep.lastRecord();
    facts.selection = sweep.selection();
    facts.reclaimedBytes = sweep.reclaimedBytes();
    facts.fraction = sweep.fraction();
    facts.lastDuration = sweep.lastDuration();
    facts.startedAt = sweep.startedAt();
    facts.moduleFractions = sweep.moduleFractions();
    // A kind with no measurement gets no entry at all, which keeps "not measured" apart from
    // "measured as 0 bytes".
    for (SweepTile::Kind kind : SweepTile::allKinds)
      if (const std::optional<uint64_t> bytes = sweep.measuredBytesForKind(kind)) facts.finished[kind] = *bytes;
  }
  if (inputs_.scan) {
    facts.storage = inputs_.scan->storage();
    facts.segments = inputs_.scan->storageSegments();
    facts.homeSummary = inputs_.scan->homeSummary();
  }
  if (inputs_.movableSuggestionBytes) facts.movableSuggestionBytes = inputs_.movableSuggestionBytes();
  if (inputs_.assistant) facts.provider = inputs_.assistant->provider();
  if (inputs_.departed) facts.hasDepartedApp = inputs_.departed->leftoverApp().has_value();
  if (inputs_.journal) {
    // Read once, so the three recent figures below describe the same entries at the same moment.
    const std::vector<JournalEntry> entries = inputs_.journal->nonEmptyEntries();
    facts.recentMovedBytes = TodayRules::recentMovedBytes(entries, facts.now);
    facts.recentInTrashBytes = TodayRules::recentInTrashBytes(entries, facts.now);
    facts.recentMoves = TodayRules::recentMoveCount(entries, facts.now);
    if (inputs_.sweep && inputs_.sweep->journalEntryID())
      facts.allPutBackBytes =
          TodayRules::allPutBackBytes(inputs_.journal->entry(*inputs_.sweep->journalEntryID()), facts.reclaimedBytes);
  }
  // The relative time of the last sweep reads the clock; nothing else does,
  // so a page that only ages is not redrawn for it.
  if (facts_.lastRecord == facts.lastRecord && TodayRules::sweepCardState(facts) != TodaySweepCardState::lastSweep)
    facts.now = facts_.now;
  // The journal figures were worked out with the fresh time before `now` could be put back. If
  // passing time changes one of them, the facts still differ and the page is redrawn.
  return facts;
}

void TodayView::apply() {
  const TodayFacts& facts = facts_;
  header_->setText(QString::fromStdString(facts.homeSummary));
  capacity_->setFacts(facts);
  card_->setFacts(facts);

  // Exactly one of the two is visible, but both receive their values below, so the hidden one is
  // up to date when its turn comes.
  const bool stages = TodayRules::showsStageCards(facts);
  stageCards_->setVisible(stages);
  cards_->setVisible(!stages);
  stageCards_->setStages(facts.stages);
  stageCards_->setQuickDuration(TodayRules::quickDuration(facts));
  stageCards_->setQuickStarted(facts.startedAt);
  stageCards_->setQuickSummary(TodayRules::quickSummary(facts));
  cards_->setFacts(facts);

  const TodayBottomKind kind = TodayRules::bottomKind(facts);
  // Captures `kind` by value, since the cross-fade box is handed this function and a reference
  // would dangle if it ran after apply() returned.
  const auto showKind = [this, kind] {
    stop_->setVisible(kind == TodayBottomKind::stop);
    again_->setVisible(kind == TodayBottomKind::again);
    orb_->setVisible(kind == TodayBottomKind::orb);
  };
  // A new control scales up from 0.96 as it fades in; the old one the reverse.
  if (shownBottom_ && *shownBottom_ != kind)
    bottomBox_->change(showKind, BMMotion::quick(), 0.96);
  else
    showKind();
  // Empty until the first apply(), which therefore shows its control at once without a fade.
  shownBottom_ = kind;
  // Updated only while Stop is the current control, so a Stop that is fading out keeps its last
  // label and progress.
  if (kind == TodayBottomKind::stop) {
    stop_->setText(TodayRules::stopLabel(facts));
    stop_->setAccessibleName(stop_->text());
    stop_->setGlyph(stopGlyph(TodayRules::stopFraction(facts)));
  }
  orb_->setEnabled(TodayRules::orbEnabled(facts));
}

// Asks the rule and not the widget, whose isVisible() would be false whenever the window itself is
// hidden.
bool TodayView::showsStageCards() const {
  return TodayRules::showsStageCards(facts_);
}

QString TodayView::headerText() const {
  return header_->text();
}

void TodayView::reclaimPressed() {
  if (!TodayRules::reclaimAsksFirst(SweepTotals::selectedBytes(facts_.tiles, facts_.selection))) {
    if (inputs_.onReclaim) inputs_.onReclaim();
    return;
  }
  // A second press while the dialog is up must not build another one.
  if (confirm_) return;
  confirm_ = makeConfirmDialog(
      TodayRules::confirmTitle(facts_), TodayRules::confirmMessage(facts_), tr("Move to the Trash"),
      tr("Everything can go back from Activity until the Trash is emptied."), [this] { confirmMove(); },
      [this] { cancelConfirm(); });
  if (inputs_.presentSheet) {
    // The window may close the sheet by itself, so confirm_ is cleared here too; otherwise the
    // next press would be taken for a repeat. The guarded pointer covers a page deleted before
    // that happens.
    inputs_.presentSheet(confirm_, [self = QPointer<TodayView>(this)] {
      if (self) self->confirm_ = nullptr;
    });
    return;
  }
  // Made the first time it is needed, then kept for later dialogs.
  if (!confirmHost_) confirmHost_ = new BMSheetHost(this);
  static_cast<BMSheetHost*>(confirmHost_)->present(confirm_, [this] { cancelConfirm(); });
}

void TodayView::confirmMove() {
  // Closed first, so the action already finds confirmShowing() false.
  closeConfirm();
  if (inputs_.onReclaim) inputs_.onReclaim();
}

void TodayView::cancelConfirm() {
  closeConfirm();
}

void TodayView::closeConfirm() {
  if (!confirm_) return;
  // Cleared before the dismissal, because dismissing may call back into cancelConfirm(); the test
  // above then ends that second pass.
  confirm_ = nullptr;
  if (inputs_.presentSheet) {
    if (inputs_.dismissSheet) inputs_.dismissSheet();
  } else if (confirmHost_) {
    static_cast<BMSheetHost*>(confirmHost_)->dismiss();
  }
}

void TodayView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // At least the page's height, so the Sweep button sits at the bottom of a
  // tall window.
  content_->setMinimumHeight(scroll_->viewport()->height());
  // Queued, so a run of resizes within one turn is fitted once.
  fitLater_.request();
}

bool TodayView::eventFilter(QObject* watched, QEvent* event) {
  // What the page shows changed its height: fit again. Fitting changes the
  // layout only when the rhythm changes, so this settles at once.
  if (watched == content_ && event->type() == QEvent::LayoutRequest) fitLater_.request();
  return QWidget::eventFilter(watched, event);
}

void TodayView::applyRhythm(const Rhythm& rhythm) {
  // Ends the cycle in which new floors cause a layout request, which the event filter answers with
  // another fit: the second fit arrives at the same rhythm and stops here.
  if (rhythm_ && *rhythm_ == rhythm) return;
  rhythm_ = rhythm;
  headerGap_->changeSize(0, rhythm.headerGap, QSizePolicy::Minimum, QSizePolicy::Expanding);
  topGap_->changeSize(0, rhythm.topGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
  bottomGap_->changeSize(0, rhythm.bottomGap, QSizePolicy::Minimum, QSizePolicy::Expanding);
  trailGap_->changeSize(0, rhythm.trailGap, QSizePolicy::Minimum, QSizePolicy::Expanding);
  right_->setMinimumHeight(rhythm.rightFloor);
  band_->setMinimumHeight(rhythm.bandFloor);
  // changeSize() does not tell the layout, which would go on using its cached sizes.
  content_->layout()->invalidate();
}

namespace {

// The height a part's own content asks for at `width`, whatever its floor.
int contentHeight(QLayout* layout, int width) {
  // Asks the layout and not its widget, whose minimum height is the very floor that
  // fitToViewport() may drop.
  return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
}

int widgetHeight(const QWidget* widget, int width) {
  return std::max(widget->minimumHeight(),
                  widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height());
}

}  // namespace

// Where the page is shorter than its content, the floors that keep the band
// still while the Sweep card grows give way first, then the gaps shrink
// together, none below kTightestGap; what still does not fit scrolls. The
// parts are measured as they are, without trying a rhythm on the page.
void TodayView::fitToViewport() {
  const QMargins margins = content_->layout()->contentsMargins();
  const int width = scroll_->viewport()->width() - margins.left() - margins.right();
  const int room = scroll_->viewport()->height() - margins.top() - margins.bottom();
  const int leftWidth = capacity_->sizeHint().width();
  const int header = widgetHeight(header_->parentWidget(), width);
  const int left = widgetHeight(capacity_, leftWidth);
  // The width left for the card's column. With 938 points inside the margins and a ring 300 wide,
  // it is 938 - 300 - 44 = 594.
  const int right = contentHeight(right_->layout(), width - leftWidth - kTopRowSpacing);
  const int band = contentHeight(band_->layout(), width);
  const int bottom = bottomBox_->minimumHeight();
  // Adds up the column in page order, the top row counting as its tallest part. A part or gap
  // added to the page has to be added here as well.
  const auto pageHeight = [&](const Rhythm& r) {
    return header + r.headerGap + std::max(left, std::max(r.rightFloor, right)) + r.topGap +
           std::max(r.bandFloor, band) + r.bottomGap + bottom + r.trailGap;
  };
  // Starts from the roomy values each time and not from the current rhythm, so a window that grows
  // gets its gaps and floors back.
  Rhythm rhythm{kHeaderGap, kTopGap, kBottomGap, kTrailGap, kRightFloor, kBandFloor};
  int excess = pageHeight(rhythm) - room;
  if (excess > 0) {
    // Both floors go at once; the card's column and the band then count with the height of their
    // content.
    rhythm.rightFloor = rhythm.bandFloor = 0;
    excess = pageHeight(rhythm) - room;
  }
  if (excess > 0) {
    int* gaps[] = {&rhythm.headerGap, &rhythm.topGap, &rhythm.bottomGap, &rhythm.trailGap};
    int spare = 0;
    for (int* gap : gaps) spare += *gap - kTightestGap;
    // The gaps can give 8 + 16 + 16 + 12 = 52 points. For an excess of 20, `kept` is about 0.615
    // and the gaps become 12, 17, 17 and 15, which frees 23. From an excess of 52 on, `kept` is 0
    // and each gap is 8.
    const double kept = std::max(0.0, 1.0 - static_cast<double>(excess) / spare);
    // Rounded down, so the gaps together give at least what is missing.
    for (int* gap : gaps) *gap = kTightestGap + static_cast<int>((*gap - kTightestGap) * kept);
  }
  applyRhythm(rhythm);
}

}  // namespace bm
