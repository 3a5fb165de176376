/*
 * Shows the Sweep page as a stack of stages and keeps it in step with the models behind it. Model
 * signals lead to scheduleRefresh, and refreshNow then picks a page from the Sweep's stage and
 * showsCatalog_, fills it from the models and updates the floating bar and the confirmation sheet.
 * User actions go the other way, to the models or to callbacks in in_. A reclaim that includes
 * suggestions takes a detour: the scan model plans it, a sheet asks, and only then do the
 * suggestions and the ticked tiles move.
 */
#include "screens/sweep/CleanupView.h"

#include <QGridLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "base/SaturatingAdd.h"
#include "cleanup/qt/CleanerViewModel.h"
#include "kit/BMButton.h"
#include "kit/BMEntryEffect.h"
#include "kit/BMEyebrow.h"
#include "kit/BMPalette.h"
#include "kit/BMScroll.h"
#include "kit/BMSheetHost.h"
#include "kit/BMSweepOrb.h"
#include "kit/BMText.h"
#include "kit/BMToggle.h"
#include "kit/BMType.h"
#include "kit/ConfirmTrashSheet.h"
#include "kit/Explanations.h"
#include "model/ScanModel.h"
#include "model/ScanRules.h"
#include "platform/PreferenceStore.h"
#include "screens/sweep/BMSweepingPanel.h"
#include "screens/sweep/CachesView.h"
#include "screens/sweep/EmptyTrashDialog.h"
#include "screens/sweep/ReclaimTexts.h"
#include "screens/sweep/SweepDecisionSection.h"
#include "screens/sweep/SweepReclaimBar.h"
#include "screens/sweep/SweepTileView.h"
#include "screens/sweep/SweepWords.h"
#include "sweep/SweepCatalog.h"
#include "sweep/qt/SweepModel.h"
#include "sweep/qt/SweepTileWords.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/JournalOnMainThread.h"
#include "vault/qt/PlanWords.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares an external function and does not
// work inside one.
static void initSweepResources() {
  Q_INIT_RESOURCE(sweep);
}

namespace bm {

using Kind = SweepTile::Kind;

namespace {

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

// The idle header's picture, drawn from our own artwork; hidden from
// accessibility.
class CleanupArt : public QWidget {
 public:
  explicit CleanupArt(QWidget* parent) : QWidget(parent) {
    // The static makes the registration run once, at the first picture built, and before the load
    // below needs the resource path.
    static const bool loaded = (initSweepResources(), true);
    (void)loaded;
    renderer_.load(QStringLiteral(":/sweep/ObjectCleanup.svg"));
    setFixedSize(150, 150);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    renderer_.render(&painter, QRectF(rect()));
  }

 private:
  QSvgRenderer renderer_;
};

// A widget that tells when it was resized (to place what floats over it).
class ResizeFollower : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void()> onResize;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The callback is assigned after construction, so it may still be empty when a resize arrives.
    if (onResize) onResize();
  }
};

// Index 0 is Results and 1 is All caches; the handlers and refreshNow rely on that order. The idle
// page and the content header each get their own copy.
BMSegmentedControl* viewSwitch(QWidget* parent) {
  auto* control = new BMSegmentedControl({SweepWords::tr("Results"), SweepWords::tr("All caches")}, 0, parent);
  control->setAccessibleName(SweepWords::tr("View"));
  return control;
}

}  // namespace

// in_.sweep and in_.now are used without a check and must be set. The cleaner, scan, review,
// assistant and journal may be missing, and each use of them is guarded. The pages are built
// before the signals are connected, and the closing refreshNow fills them at once rather than on a
// later request.
CleanupView::CleanupView(SweepPageInputs inputs, QWidget* parent) : QWidget(parent), in_(std::move(inputs)) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  stages_ = new QStackedWidget(this);
  root->addWidget(stages_);
  idle_ = buildIdle();
  content_ = buildContent();
  // A blank page, shown while the Sweep is reclaiming and once it is done.
  empty_ = new QWidget(this);
  stages_->addWidget(idle_);
  stages_->addWidget(content_);
  stages_->addWidget(empty_);
  sheets_ = new BMSheetHost(this);

  SweepModel* sweep = in_.sweep;
  // The pointers in one list must share a type, so a signal with another parameter list needs a
  // loop of its own.
  for (auto signal :
       {&SweepModel::stageChanged, &SweepModel::tilesChanged, &SweepModel::selectionChanged,
        &SweepModel::lastRecordChanged, &SweepModel::reclaimedBytesChanged, &SweepModel::finishedKindsChanged,
        &SweepModel::moduleFractionsChanged, &SweepModel::isEmptyingTrashChanged, &SweepModel::isPuttingBackChanged,
        &SweepModel::emptyTrashRefusalChanged, &SweepModel::catalogPartsChanged})
    connect(sweep, signal, this, &CleanupView::scheduleRefresh);
  if (CleanerViewModel* cleaner = in_.cleaner)
    for (auto signal : {&CleanerViewModel::stepChanged, &CleanerViewModel::measuredAtChanged,
                        &CleanerViewModel::allTargetsChanged, &CleanerViewModel::scanResultChanged})
      connect(cleaner, signal, this, &CleanupView::scheduleRefresh);
  for (auto signal : {&SweepModel::warningsChanged, &SweepModel::movedBytesChanged})
    connect(sweep, signal, this, &CleanupView::scheduleRefresh);
  if (in_.assistant) connect(in_.assistant, &IntelligenceCenter::providerChanged, this, &CleanupView::scheduleRefresh);
  if (in_.scan)
    for (auto signal : {&ScanModel::stageChanged, &ScanModel::confirmItemsChanged, &ScanModel::deniedCountChanged,
                        &ScanModel::isPuttingBackChanged})
      connect(in_.scan, signal, this, &CleanupView::scheduleRefresh);
  if (in_.review)
    for (auto signal :
         {&AIReviewModel::selectionChanged, &AIReviewModel::statesChanged, &AIReviewModel::moveInProgressChanged})
      connect(in_.review, signal, this, &CleanupView::scheduleRefresh);
  // The returned handle is kept so that the destructor can take the observer off again.
  if (in_.journal)
    journalObserver_ = followJournalOnMainThread(*in_.journal, this, [](CleanupView& view) { view.scheduleRefresh(); });
  refreshNow();
}

// The journal must not go on holding an observer for a view that is gone. Nothing is removed when
// none was registered.
CleanupView::~CleanupView() {
  if (in_.journal && journalObserver_) in_.journal->removeObserver(journalObserver_);
}

// Text and orb sit in a centred column. The view switch is left out of that layout and placed by
// hand on each resize, so it takes no room from the column.
QWidget* CleanupView::buildIdle() {
  auto* idle = new ResizeFollower(this);
  auto* column = new QVBoxLayout(idle);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(18);
  column->addStretch(1);
  column->addWidget(new CleanupArt(idle), 0, Qt::AlignHCenter);
  // The title spans the column and centres its own lines: the column then
  // asks its height at the width it really gets, so a title that wraps in a
  // narrow window shows every line.
  idleTitle_ = new BMText({}, BMType::display(), BMPalette::ink(), idle);
  idleTitle_->setAlignment(Qt::AlignHCenter);
  column->addWidget(idleTitle_);
  idleDetail_ = new BMText({}, BMType::body(), BMPalette::inkSecondary(), idle);
  idleDetail_->setAlignment(Qt::AlignHCenter);
  idleDetail_->setMaxLines(3);
  idleDetail_->setFixedWidth(440);
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(idleDetail_);
  centred->addStretch(1);
  column->addLayout(centred);
  column->addSpacing(6);
  auto* orb = new BMSweepOrb(tr("Sweep"), 92, std::nullopt, idle);
  connect(orb, &QAbstractButton::clicked, this, [this] {
    if (in_.onSweep) in_.onSweep();
  });
  column->addWidget(orb, 0, Qt::AlignHCenter);
  column->addStretch(1);
  idleSwitch_ = viewSwitch(idle);
  connect(idleSwitch_, &BMSegmentedControl::currentChanged, this, [this](int index) { setShowsCatalog(index == 1); });
  // No layout sizes the switch, so it takes its own size here; the placement below needs its
  // width.
  idleSwitch_->adjustSize();
  // Over the top-trailing corner, 44 points down and 28 in.
  idle->onResize = [this, idle] {
    // With a page 900 wide and a switch 180 wide, x is 900 - 28 - 180 = 692.
    idleSwitch_->move(idle->width() - 28 - idleSwitch_->width(), 44);
    idleSwitch_->raise();
  };
  return idle;
}

// Results and All caches share this header; only body_ below it changes between the two. The
// caches page is not made here but at its first showing, in refreshNow.
QWidget* CleanupView::buildContent() {
  auto* content = new QWidget(this);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(content);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(28, 26, 28, 0);
  row->setSpacing(20);
  auto* left = new QVBoxLayout;
  left->setSpacing(6);
  left->addWidget(new BMSectionEyebrow(tr("Sweep results"), header));
  headerTitle_ = new BMText({}, BMType::system(30, QFont::DemiBold), BMPalette::ink(), header);
  headerTitle_->setMaxLines(1);
  headerTitle_->setTracking(-0.6);
  headerTitle_->setMonospacedDigits(true);
  left->addWidget(headerTitle_);
  headerDetail_ = new BMText({}, BMType::system(14), BMPalette::inkSecondary(), header);
  headerDetail_->setMaxLines(2);
  headerDetail_->setPreferredWidth(520);
  left->addWidget(headerDetail_);
  row->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  right->setContentsMargins(0, 18, 0, 0);
  right->setSpacing(10);
  contentSwitch_ = viewSwitch(header);
  connect(contentSwitch_, &BMSegmentedControl::currentChanged, this,
          [this](int index) { setShowsCatalog(index == 1); });
  right->addWidget(contentSwitch_, 0, Qt::AlignRight);
  auto* measure = new BMButton(tr("Measure again"), BMButton::Style::quiet, header);
  measure->setFontSize(12);
  measure->setAccessibleName(measure->text());
  connect(measure, &QAbstractButton::clicked, this, [this] {
    if (in_.cleaner) in_.cleaner->startScan();
  });
  measureAgain_ = measure;
  right->addWidget(measure, 0, Qt::AlignRight);
  right->addStretch(1);
  row->addLayout(right);
  column->addWidget(header);

  body_ = new QStackedWidget(content);
  auto* columnContent = new QWidget;
  auto* results = new QVBoxLayout(columnContent);
  // The deep bottom margin lets the last line scroll clear of the bar that floats over the column.
  results->setContentsMargins(28, 18, 28, 110);
  results->setSpacing(0);
  auto* gridHolder = new ResizeFollower(columnContent);
  // The number of columns depends on the holder's width, so each resize checks whether the tiles
  // must be dealt out again.
  gridHolder->onResize = [this] { reflowGrid(); };
  gridHolder_ = gridHolder;
  grid_ = new QVBoxLayout(gridHolder);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(12);
  results->addWidget(gridHolder);
  // What the Sweep could not read, so that a cache missing from the tiles
  // is not missing without a word.
  unreadNoteText_ = new BMText({}, BMType::caption(), BMPalette::inkSecondary(), columnContent);
  unreadNoteText_->setMaxLines(0);
  unreadNoteText_->hide();
  results->addSpacing(10);
  results->addWidget(unreadNoteText_);
  decision_ = new SweepDecisionSection(in_.makeSuggestionsBlock, columnContent);
  results->addWidget(decision_);
  trashNoteText_ = new BMText({}, BMType::caption(), BMPalette::inkSecondary(), columnContent);
  trashNoteText_->hide();
  results->addSpacing(8);
  results->addWidget(trashNoteText_);
  if (in_.worthALook) {
    results->addSpacing(26);
    // The block comes from outside; giving it this parent hands its lifetime to the column.
    in_.worthALook->setParent(columnContent);
    results->addWidget(in_.worthALook);
  }
  results->addStretch(1);
  auto* scroll = new BMScroll(columnContent);
  results_ = scroll;
  body_->addWidget(results_);
  column->addWidget(body_, 1);

  // Floats over the bottom of the results column.
  bar_ = new SweepReclaimBar(content);
  bar_->hide();
  connect(bar_, &SweepReclaimBar::reclaim, this, &CleanupView::reclaim);
  return content;
}

// The bar floats outside the layouts, so nothing else would move it when the window changes size.
void CleanupView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBar();
}

// 28 points in from the sides, 18 up from the bottom.
void CleanupView::placeBar() {
  // The widget is larger than the bar one sees, by the shadow margin on each side. In a view 1000
  // wide the visible bar starts at 28 and is 944 wide, while the widget starts m earlier and is 2m
  // wider. Below 56 points the visible width stops at zero instead of turning negative.
  const int m = SweepReclaimBar::shadowMargin;
  bar_->setGeometry(28 - m, height() - 18 - SweepReclaimBar::barHeight - m, std::max(0, width() - 56) + 2 * m,
                    SweepReclaimBar::barHeight + 2 * m);
  bar_->raise();
}

// Both switches end here. The early return keeps a repeated choice from emitting again. Listeners
// hear of the change before the page turns, since the refresh comes after the signal; that refresh
// runs at once, so a click does not wait for a scheduled one.
void CleanupView::setShowsCatalog(bool shows) {
  if (shows == showsCatalog_) return;
  showsCatalog_ = shows;
  emit showsCatalogChanged(shows);
  refreshNow();
}

void CleanupView::scheduleRefresh() {
  refreshLater_.request();
}

void CleanupView::refresh() {
  scheduleRefresh();
}

// Works in a fixed order: choose the page, record it in shown_, drop a sweeping panel no longer
// wanted, set the switches, then fill the chosen page before bringing it to the front. It may be
// called at any time and as often as wanted, since pages and cells that already exist are reused.
void CleanupView::refreshNow() {
  SweepModel& sweep = *in_.sweep;
  Shown next = Shown::nothing;
  switch (sweep.stage()) {
    case SweepStage::idle:
      next = showsCatalog_ ? Shown::catalog : Shown::idle;
      break;
    case SweepStage::sweeping:
      next = Shown::sweeping;
      break;
    case SweepStage::results:
      next = showsCatalog_ ? Shown::catalog : Shown::results;
      break;
    // The choice of All caches has no effect in these two stages, nor while sweeping.
    case SweepStage::reclaiming:
    case SweepStage::done:
      next = Shown::nothing;
      break;
  }
  const Shown previous = shown_;
  // Recorded before any page is filled, because refreshBar reads it. It also means that a later
  // refresh finds Results as the previous page and does not apply the skipped targets a second
  // time.
  shown_ = next;
  if (next != Shown::sweeping && sweeping_) {
    // Deleted later, not here, since the panel may still be the current page or be handling an
    // event. Clearing the pointer makes the next Sweep start with a new panel.
    sweeping_->deleteLater();
    sweeping_ = nullptr;
  }
  // Only one switch is visible at a time, but both must agree when the stage changes. Signals are
  // held back so that setShowsCatalog hears only of a user's choice.
  for (BMSegmentedControl* control : {idleSwitch_, contentSwitch_}) {
    const QSignalBlocker quiet(control);
    control->setCurrent(showsCatalog_ ? 1 : 0);
  }
  switch (next) {
    case Shown::idle:
      refreshIdle();
      stages_->setCurrentWidget(idle_);
      break;
    case Shown::sweeping:
      // Built at the first refresh of a Sweep and kept for the ones that follow, so progress
      // signals do not restart it.
      if (!sweeping_) {
        sweeping_ = new BMSweepingPanel(sweep, in_.now, this);
        stages_->addWidget(sweeping_);
      }
      stages_->setCurrentWidget(sweeping_);
      break;
    case Shown::results:
      // Targets left out on All caches since the tiles were last shown.
      if (previous != Shown::results) sweep.applySkippedTargets();
      refreshHeader();
      refreshGrid();
      refreshDecision();
      body_->setCurrentWidget(results_);
      stages_->setCurrentWidget(content_);
      break;
    case Shown::catalog:
      refreshHeader();
      // Built on the first visit and kept from then on. A factory in in_ goes before the standard
      // view, which needs the cleaner, the scan and the preferences. If nothing can be built,
      // caches_ stays null, body_ keeps its current page and the next refresh tries again.
      if (!caches_ && (in_.makeCachesView || (in_.cleaner && in_.scan && in_.preferences))) {
        caches_ = in_.makeCachesView
                      ? in_.makeCachesView()
                      : new CachesView(
                            *in_.cleaner, *in_.preferences, [read = in_.scan->storageReader()] { return read(true); },
                            in_.scan->homeContext().paths->paths().trash);
        if (caches_) {
          auto* holder = new QWidget;
          auto* layout = new QVBoxLayout(holder);
          layout->setContentsMargins(0, 18, 0, 0);
          layout->addWidget(caches_);
          // From here on caches_ means the holder, because that is the widget body_ knows; the
          // view itself sits inside it, below an 18 point gap.
          caches_ = holder;
          body_->addWidget(holder);
        }
      }
      if (caches_) body_->setCurrentWidget(caches_);
      stages_->setCurrentWidget(content_);
      break;
    case Shown::nothing:
      stages_->setCurrentWidget(empty_);
      break;
  }
  // Run for every page, since the bar must hide and the sheet may have to close when the page they
  // belong to is gone.
  refreshBar();
  refreshSuggestedSheet();
}

void CleanupView::refreshIdle() {
  const sweepPage::TitleAndDetail text = sweepPage::idleHeader(in_.sweep->lastRecord(), in_.now());
  idleTitle_->setText(qs(text.title));
  idleDetail_->setText(qs(text.detail));
}

// One title and one detail line serve both pages. All caches takes them from the cleaner's state,
// or from an idle step with no targets when there is no cleaner. Results joins what was reclaimed,
// what is ready and what is left for the user to decide.
void CleanupView::refreshHeader() {
  const SweepModel& sweep = *in_.sweep;
  sweepPage::TitleAndDetail text;
  if (showsCatalog_) {
    const CleanerViewModel* cleaner = in_.cleaner;
    text = cleaner ? sweepPage::catalogSummary(cleaner->step(), cleaner->targetsWorthClearing(), cleaner->measuredAt(),
                                               in_.now(), cleaner->smallTargetsLeftOut())
                   : sweepPage::catalogSummary(AppStep::idle, {}, std::nullopt, in_.now());
    // The title may shrink to four fifths here; the other branch sets the factor back to 1, as
    // both pages use the same label.
    headerTitle_->setMinimumScaleFactor(0.8);
  } else {
    uint64_t suggested = 0;
    std::optional<std::string> folder;
    if (const AIReviewModel* review = in_.review) {
      suggested = review->movableBytes();
      std::vector<std::string> roots;
      for (const VerifiedSuggestion& suggestion : review->allSuggestions()) roots.push_back(suggestion.root);
      folder = sweepPage::suggestedFolderName(roots);
    }
    // The last reclaim's entry, read once.
    std::optional<JournalEntry> lastReclaim;
    if (in_.journal && sweep.journalEntryID()) lastReclaim = in_.journal->entry(*sweep.journalEntryID());
    // The paths of the tiles and of the last reclaim go to worthBytes along with the question, so
    // its answer can take account of them. Without that callback the amount is 0.
    const std::set<std::string> sweepTakes = sweepPage::sweepOwnPaths(sweep.tiles(), lastReclaim);
    const uint64_t yours =
        sweepPage::yoursToLookAtBytes(sweep.tiles(), in_.worthBytes ? in_.worthBytes(sweepTakes) : 0);
    const std::optional<IntelligenceProvider> provider =
        in_.assistant ? in_.assistant->provider() : std::optional<IntelligenceProvider>();
    std::optional<SweepTotals::LastReclaimPutBack> putBack;
    // Tests the ID, not the entry: a reclaim whose entry is not found is still passed on, with an
    // empty entry, while no ID at all leaves putBack unset.
    if (in_.journal && sweep.journalEntryID())
      putBack = SweepTotals::lastReclaimPutBack(lastReclaim, sweep.reclaimedBytes());
    text = sweepPage::sweepSummary(sweep.reclaimedBytes(), sweep.readyBytes(),
                                   sweepPage::neverTickedText(suggested, yours, provider, folder), putBack,
                                   sweep.unreadKinds());
    headerTitle_->setMinimumScaleFactor(1);
  }
  headerTitle_->setText(qs(text.title));
  headerDetail_->setText(qs(text.detail));
  // Offered only on All caches, and only once a measurement has finished.
  measureAgain_->setVisible(showsCatalog_ && in_.cleaner && in_.cleaner->step() == AppStep::scanned);
}

// First matches the wanted cells with the widgets already there, updating or creating as needed.
// Then it sends off cells no longer wanted, lets new ones enter, and deals the rows out again if
// the order or the column count changed. The notes under the tiles come last and are set on each
// call.
void CleanupView::refreshGrid() {
  SweepModel& sweep = *in_.sweep;
  const std::optional<DepartedApp> departed = in_.leftoverApps ? in_.leftoverApps() : std::nullopt;
  const std::vector<sweepPage::Cell> cells = sweepPage::gridCells(sweep.tiles(), sweep.stillMeasuringKinds());

  // Cells are kept by kind, so an open review stays with its tile when
  // others come and go.
  std::map<Kind, QWidget*> keptTiles, keptMeasuring;
  std::vector<QWidget*> order;
  for (const sweepPage::Cell& cell : cells) {
    if (cell.tile) {
      const bool selected = sweep.selection().contains(cell.kind);
      const std::string detail = sweepPage::tileDetailLine(*cell.tile, departed, in_.now());
      auto found = tiles_.find(cell.kind);
      // The cast holds because tiles_ receives nothing but BMSweepTileView objects; measuring
      // cards are kept in a map of their own.
      BMSweepTileView* view = found != tiles_.end() ? static_cast<BMSweepTileView*>(found->second) : nullptr;
      if (view) {
        view->setTile(*cell.tile, selected, detail);
      } else {
        BMSweepTileView::Actions actions;
        const Kind kind = cell.kind;
        // The tile's actions can outlive the model; the guarded pointer then turns a click into
        // nothing.
        QPointer<SweepModel> model(&sweep);
        actions.toggle = [model, kind] {
          if (model) model->toggleKind(kind);
        };
        actions.include = [model](const std::string& id, bool included) {
          if (model) model->setTargetIncluded(id, included);
        };
        if (kind == Kind::leftovers)
          actions.review = [this] {
            if (in_.onOpen) in_.onOpen(BMSection::apps);
          };
        if (kind == Kind::trash) actions.empty = [this] { confirmEmptyTrash(); };
        view = new BMSweepTileView(*cell.tile, selected, detail, std::move(actions));
      }
      // Done for new and reused tiles alike, so the button follows the model throughout the tile's
      // life.
      if (cell.kind == Kind::trash && view->trailingButton()) {
        // A Put Back of any page holds it back; the note under the tiles says why.
        view->trailingButton()->setEnabled(!sweep.isEmptyingTrash() && !sweep.emptyTrashRefusal());
        view->trailingButton()->setToolTip(sweep.emptyTrashRefusal().value_or(QString()));
      }
      keptTiles[cell.kind] = view;
      order.push_back(view);
    } else {
      // A kind still being measured has a card instead of a tile. Once its tile arrives, the kind
      // is missing from keptMeasuring and the card is taken away below.
      auto found = measuring_.find(cell.kind);
      QWidget* card = found != measuring_.end() ? found->second : new SweepQuickLookCard(cell.kind);
      keptMeasuring[cell.kind] = card;
      order.push_back(card);
    }
  }
  // Cells that go leave as they entered, backwards.
  for (auto& [kind, widget] : tiles_)
    if (!keptTiles.contains(kind)) BMEntryEffect::takeAway(widget);
  for (auto& [kind, widget] : measuring_)
    if (!keptMeasuring.contains(kind)) BMEntryEffect::takeAway(widget);
  // Replaced only now, because the loops above compare the old maps with the kept ones to find
  // what leaves.
  tiles_ = std::move(keptTiles);
  measuring_ = std::move(keptMeasuring);

  // Compares counts, not contents: a cell that takes another's place in the same refresh appears
  // without the entrance. A hidden view skips it too.
  if (order.size() != cellOrder_.size() && isVisible()) {
    // New cells rise into place, each a little after the one before.
    for (size_t i = 0; i < order.size(); ++i) {
      if (std::find(cellOrder_.begin(), cellOrder_.end(), order[i]) != cellOrder_.end()) continue;
      auto* entry = qobject_cast<BMEntryEffect*>(order[i]->graphicsEffect());
      if (!entry) {
        // A widget holds one graphics effect, and setting another deletes the first, so a cell
        // with some other effect goes without the entrance.
        if (order[i]->graphicsEffect()) continue;
        entry = new BMEntryEffect(1, order[i]);
        order[i]->setGraphicsEffect(entry);
      }
      // The delay grows with the place in the grid: the first cell gets 0, the third 0.12.
      entry->enter(0.06 * static_cast<double>(i));
    }
  }
  const int columns = gridColumns(order);
  // A refresh that changes only figures or ticks leaves the rows alone.
  if (order != cellOrder_ || columns != gridColumns_) {
    gridColumns_ = columns;
    // Rows of three (fewer where a third of the width would cut a title);
    // a short last row keeps the width of a full one.
    while (QLayoutItem* item = grid_->takeAt(0)) {
      if (QLayout* rowLayout = item->layout())
        while (QLayoutItem* cell = rowLayout->takeAt(0)) {
          // Deleting a layout item leaves its widget alive, which is what keeps the tiles for the
          // new rows. The fillers are made anew each time, so the old ones go here.
          if (cell->widget() && cell->widget()->objectName() == "filler") delete cell->widget();
          delete cell;
        }
      delete item;
    }
    const auto perRow = static_cast<size_t>(columns);
    // Four cells in three columns give one full row and a second with one tile and two fillers.
    // All have stretch 1, so the lone tile keeps a third of the width.
    for (size_t start = 0; start < order.size(); start += perRow) {
      auto* rowLayout = new QHBoxLayout;
      rowLayout->setSpacing(12);
      for (size_t i = start; i < start + perRow; ++i) {
        QWidget* cell = nullptr;
        if (i < order.size()) {
          cell = order[i];
        } else {
          cell = new QWidget;
          cell->setFixedHeight(1);
          cell->setObjectName("filler");
        }
        // With the width hint ignored, the equal stretch alone shares out the row, and a long
        // title cannot widen its own tile.
        cell->setSizePolicy(QSizePolicy::Ignored, cell->sizePolicy().verticalPolicy());
        // Tiles take the row's height, so a tile with a longer detail never
        // stands taller than its neighbours; the filler stays a line.
        rowLayout->addWidget(cell, 1, cell->objectName() == "filler" ? Qt::AlignTop : Qt::Alignment());
      }
      grid_->addLayout(rowLayout);
    }
    cellOrder_ = order;
  }
  std::vector<UnreadRoot> unread;
  // No joined result leaves the list of unread places empty; the line shows only if the text made
  // from it is not.
  if (const std::optional<ScanResult> measured = joinCatalogParts(sweep.catalogParts())) unread = measured->unreadRoots;
  const std::string unreadText = sweepPage::unreadCachesText(unread, sweep.allTargets(), sweep.home());
  unreadNoteText_->setVisible(!unreadText.empty());
  unreadNoteText_->setText(qs(unreadText));
  // While the Trash may not be emptied, why, beside its tile's Empty button.
  const std::optional<QString> note =
      sweep.emptyTrashRefusal() && sweep.tileForKind(Kind::trash) ? sweep.emptyTrashRefusal() : trashNote_;
  // A refusal goes before trashNote_, but only while the Trash has a tile. With neither, the line
  // hides and keeps its old text unseen.
  trashNoteText_->setVisible(note.has_value());
  if (note) trashNoteText_->setText(*note);
}

// Finds the largest column count, from three down, at which the widest title still fits; measuring
// cards do not count. For a holder 900 wide and a title of 300, three columns give (900 - 24) / 3
// = 292, too narrow, and two give (900 - 12) / 2 = 444, so the answer is 2. One column is the
// floor, even if the title does not fit.
int CleanupView::gridColumns(const std::vector<QWidget*>& cells) const {
  int widest = 0;
  for (QWidget* cell : cells)
    if (auto* tile = qobject_cast<BMSweepTileView*>(cell)) widest = std::max(widest, tile->wholeTitleWidth());
  const int width = gridHolder_->width();
  for (int columns = 3; columns > 1; --columns)
    if ((width - 12 * (columns - 1)) / columns >= widest) return columns;
  return 1;
}

void CleanupView::reflowGrid() {
  // Compared with the count last laid out, so dragging the window edge rebuilds the rows only when
  // a threshold is crossed.
  if (gridColumns(cellOrder_) != gridColumns_) refreshGrid();
}

std::optional<IntelligenceProvider> CleanupView::provider() const {
  return in_.assistant ? in_.assistant->provider() : std::nullopt;
}

// Gathers a fresh state on each call and hands it over whole, so the section never mixes old and
// new values. Missing inputs count as nothing running and nothing suggested.
void CleanupView::refreshDecision() {
  const SweepModel& sweep = *in_.sweep;
  const BMSweepStages stages = in_.stages ? in_.stages() : BMSweepStages{};
  SweepDecisionSection::State state;
  state.provider = provider();
  state.assistantChosen = state.provider.has_value();
  if (in_.review)
    for (const AIFolderResult& result : in_.review->results())
      if (!result.suggestions.empty() || !result.kept.empty()) state.resultsHaveEntries = true;
  state.fullRunning = stages.full.isRunning();
  state.aiRunning = stages.ai.isRunning();
  state.foldersDone = stages.aiFolders.done;
  state.foldersTotal = stages.aiFolders.total;
  state.notice.reclaimedBytes = sweep.reclaimedBytes();
  state.notice.tilesEmpty = sweep.tiles().empty();
  state.notice.measuringEmpty = sweep.stillMeasuringKinds().empty();
  state.notice.suggestionsEmpty = !in_.review || in_.review->allSuggestions().empty();
  state.notice.fullRunning = state.fullRunning;
  state.notice.aiRunning = state.aiRunning;
  state.warningsEmpty = sweep.warnings().empty();
  decision_->set(state);
}

// Both showsReclaimBar and refreshBar decide from these inputs, so the two cannot disagree about
// the selection. Without a review model no suggestion counts as selected and no move as under way.
sweepReclaim::BarInputs CleanupView::barInputs() const {
  const SweepModel& sweep = *in_.sweep;
  sweepReclaim::BarInputs bar;
  bar.moveInProgress = in_.review && in_.review->moveInProgress();
  bar.selectedSuggestions = in_.review ? in_.review->selectedSuggestions().size() : 0;
  bar.hasSweepableBytes = sweep.hasSweepableBytes();
  bar.reclaimedBytes = sweep.reclaimedBytes();
  bar.selectedTiles = sweep.selectedTiles().size();
  return bar;
}

// Answers for the selection alone; refreshBar also asks that Results be the page shown.
bool CleanupView::showsReclaimBar() const {
  return sweepReclaim::showsBar(barInputs());
}

void CleanupView::refreshBar() {
  const sweepReclaim::BarInputs inputs = barInputs();
  const bool shows = shown_ == Shown::results && sweepReclaim::showsBar(inputs);
  bar_->setVisible(shows);
  if (!shows) return;
  const SweepModel& sweep = *in_.sweep;
  const size_t suggestions = inputs.selectedSuggestions;
  // Tiles and suggestions are summed with a cap, so a huge total cannot wrap round to a small one.
  const uint64_t sum = saturatingAdd(sweep.selectedBytes(), in_.review ? in_.review->selectedBytes() : 0);
  // Without a scan model nothing stands in the way. Otherwise its stage, and a Put Back under way,
  // decide whether it can take the suggestions.
  const bool scanFree = !in_.scan || sweepReclaim::scanTakesSuggestions(in_.scan->stage(), in_.scan->isPuttingBack());
  // When there is something to wait for, this text takes the place of the usual footnote.
  const std::string waits = sweepReclaim::reclaimWaitNote(sum, suggestions > 0, scanFree);
  bar_->set(sum, qs(sweepReclaim::selectionSummary(inputs.selectedTiles, suggestions, sweep.itemsToMove())),
            qs(waits.empty() ? sweepReclaim::barFootnote(suggestions > 0) : waits),
            sweepReclaim::reclaimEnabled(sum, suggestions > 0, scanFree));
  placeBar();
}

// With no suggestion ticked, the tiles go straight to onReclaim. Otherwise the scan plans the
// suggested paths first; when it reaches its confirming stage, refreshSuggestedSheet asks the
// user, and confirmSuggestedMove starts both the suggestions and the tiles.
void CleanupView::reclaim() {
  const bool suggestions = in_.review && !in_.review->selectedSuggestions().empty();
  if (!suggestions) {
    if (in_.onReclaim) in_.onReclaim();
    return;
  }
  if (!in_.scan) return;
  // The result of an earlier move from Findings or the map gives way; its
  // Put Back stays in Activity.
  if (in_.scan->stage() == ScanStage::result) in_.scan->returnToBrowsing();
  // A scan busy with something else ends the attempt before the review is marked, so no move is
  // left looking as if it had begun.
  if (in_.scan->stage() != ScanStage::browsing) return;
  // Set before the planning starts: refreshSuggestedSheet shows the sheet only for a move marked
  // this way.
  in_.review->setMoveInProgress(true);
  in_.review->setMovedWithSweep(false);
  in_.scan->planReclaim(in_.review->selectedPaths(), sweepReclaim::suggestedByTitle(provider()), BMSection::cleanup);
}

void CleanupView::dismissSuggestedSheet() {
  if (!suggestedSheetShown_) return;
  // Cleared before the sheet is dismissed, so a nested call returns at the check above.
  suggestedSheetShown_ = false;
  sheets_->dismiss();
}

// Keeps the sheet in step with the scan's stage instead of opening it from the click. The review's
// flag tells this page's move from one that another page brought to the same confirming stage.
// When either condition ends, the sheet closes by itself.
void CleanupView::refreshSuggestedSheet() {
  const bool wanted =
      in_.review && in_.scan && in_.review->moveInProgress() && in_.scan->stage() == ScanStage::confirming;
  if (!wanted) {
    dismissSuggestedSheet();
    return;
  }
  // An open sheet is not rebuilt on each refresh. If the host is showing another one, this one
  // waits, and a later refresh tries again.
  if (suggestedSheetShown_ || sheets_->isPresenting()) return;
  SuggestedMoveSheet content = suggestedMoveSheet();
  suggestedSheetShown_ = true;
  // The same cancel goes to the sheet and to the host, so either way of leaving stops the plan and
  // resets the review.
  sheets_->present(new ConfirmTrashSheet(
                       std::move(content.items), content.lead, content.deniedNote, [this] { cancelSuggestedMove(); },
                       [this] { confirmSuggestedMove(); }),
                   [this] { cancelSuggestedMove(); });
}

// Lists the ticked tiles first and the planned suggestions after them, so the user confirms both
// in one question. The lead sentence depends on whether tiles are included, and a note is added
// when the scan had to leave items out.
CleanupView::SuggestedMoveSheet CleanupView::suggestedMoveSheet() const {
  const SweepModel& sweep = *in_.sweep;
  const ScanModel& scan = *in_.scan;
  const std::vector<SweepTile> tiles = sweep.selectedTiles();
  SuggestedMoveSheet sheet;
  for (const SweepTile& tile : tiles)
    sheet.items.push_back({QUuid::createUuid(), SweepTileWords::title(tile), tile.bytes});
  // If the review cannot supply lines for the planned items, the plan itself is listed, each item
  // by the last part of its path.
  if (const auto lines = in_.review->confirmTrashItems(scan.confirmItems())) {
    for (const AIConfirmLine& line : *lines) sheet.items.push_back({QUuid::createUuid(), qs(line.name), line.bytes});
  } else {
    for (const VaultPlanItem& item : scan.confirmItems())
      sheet.items.push_back({QUuid::createUuid(), qs(lastPathComponent(item.resolvedPath)), item.physicalBytes});
  }
  sheet.lead = qs(tiles.empty() ? in_.review->confirmationNote() : sweepReclaim::sweepAndSuggestionsNote(provider()));
  if (scan.deniedCount() > 0) sheet.deniedNote = leftOutNote(scan.deniedCount(), scan.deniedReasons());
  return sheet;
}

// Closes the sheet, stops the scan's plan and clears the review's marks, so that the next reclaim
// starts afresh. The ticked tiles have not been handed to onReclaim at this point.
void CleanupView::cancelSuggestedMove() {
  dismissSuggestedSheet();
  if (in_.scan) in_.scan->stopWork();
  if (in_.review) in_.review->resetMoveState();
}

void CleanupView::confirmSuggestedMove() {
  dismissSuggestedSheet();
  if (!in_.review || !in_.scan) return;
  // Counted before the scan is told to go ahead, so the answer does not depend on what that
  // changes. The review learns of it first, and the tiles follow last, only if some are ticked.
  const size_t tiles = in_.sweep->selectedTiles().size();
  in_.review->setMovedWithSweep(tiles > 0);
  in_.scan->confirmReclaim(sweepReclaim::suggestedByLabel(provider()));
  if (tiles > 0 && in_.onReclaim) in_.onReclaim();
}

// Null for a kind that has no tile, also while its measuring card is shown.
QWidget* CleanupView::tileView(Kind kind) const {
  auto found = tiles_.find(kind);
  return found == tiles_.end() ? nullptr : found->second;
}

QString CleanupView::headerTitle() const {
  return headerTitle_->text();
}

QString CleanupView::headerDetail() const {
  return headerDetail_->text();
}

// Uses the same sheet host as the suggested move, whose refresh holds back while the host is
// presenting.
void CleanupView::confirmEmptyTrash() {
  emptyTrashFlow_.confirm(*sheets_);
}

void CleanupView::emptyTrash() {
  emptyTrashFlow_.empty();
}

}  // namespace bm
