/*
 * Shows the model's step as one page whose content widget is swapped when the state changes. Model
 * signals lead to refresh(), which works out the state, builds its widget if needed and then
 * updates it in place; the buttons call the model, and their effect comes back through those
 * signals. Two things run beside this: followConfirmSheet() matches the sheet to the model's flag,
 * and refreshReport() reads the storage report on a worker for the result view.
 */
#include "screens/sweep/CachesView.h"

#include <QAbstractButton>
#include <QVBoxLayout>

#include "base/SaturatingAdd.h"
#include "cleanup/qt/CleanWords.h"
#include "cleanup/qt/CleanerViewModel.h"
#include "kit/BMButton.h"
#include "kit/BMCenteredState.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMNoticeRow.h"
#include "kit/BMPalette.h"
#include "kit/BMResultView.h"
#include "kit/BMScroll.h"
#include "kit/BMShadow.h"
#include "kit/BMSheetHost.h"
#include "kit/BMStorageBar.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/ConfirmTrashSheet.h"
#include "platform/PreferenceStore.h"
#include "platform/qt/MainThread.h"
#include "screens/sweep/BMMeasuringView.h"
#include "screens/sweep/CachesActionBar.h"
#include "screens/sweep/CachesGroupTable.h"
#include "screens/sweep/CachesPageTexts.h"
#include "screens/sweep/SweepWords.h"
#include "sweep/SkippedTargets.h"

namespace bm {
namespace {

constexpr int kBarSide = 28;
constexpr int kBarBottom = 18;

// Scanning and cleaning share one view and differ in title. confirmDeep keeps the list, so the
// page does not change under the confirmation. The return after the switch covers a value outside
// the enum.
CachesView::State stateFor(const CleanerViewModel& model) {
  switch (model.step()) {
    case AppStep::idle:
      return CachesView::State::idle;
    case AppStep::scanning:
    case AppStep::cleaning:
      return CachesView::State::measuring;
    case AppStep::scanned:
    case AppStep::confirmDeep:
      return model.targetsWorthClearing().empty() ? CachesView::State::empty : CachesView::State::list;
    case AppStep::done:
      return CachesView::State::result;
  }
  return CachesView::State::idle;
}

QString measuringTitle(AppStep step) {
  return step == AppStep::cleaning ? SweepWords::tr("Moving to your Trash") : SweepWords::tr("Measuring the catalog");
}

}  // namespace

CachesView::CachesView(CleanerViewModel& model, PreferenceStore& preferences, StorageProbe probe, std::string homeTrash,
                       QWidget* parent)
    : QWidget(parent),
      model_(model),
      preferences_(preferences),
      probe_(std::move(probe)),
      homeTrash_(std::move(homeTrash)),
      lastStep_(model.step()),
      layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);

  connect(&model_, &CleanerViewModel::stepChanged, this, [this] {
    // Compares with the step seen last, so a repeated signal at done does not start another probe.
    const bool enteredDone = model_.step() == AppStep::done && lastStep_ != AppStep::done;
    lastStep_ = model_.step();
    if (enteredDone) refreshReport();
    refresh();
  });
  // One slot serves all these signals, since refresh() rebuilds the content when the state differs
  // and otherwise updates what is there.
  for (auto signal : {&CleanerViewModel::progressChanged, &CleanerViewModel::currentMessageChanged,
                      &CleanerViewModel::errorMessageChanged, &CleanerViewModel::allTargetsChanged,
                      &CleanerViewModel::catalogSelectionChanged, &CleanerViewModel::cleanResultChanged})
    connect(&model_, signal, this, &CachesView::refresh);
  connect(&model_, &CleanerViewModel::showConfirmSheetChanged, this, &CachesView::followConfirmSheet);

  // The stored list changes on the thread that wrote it; rows follow on ours.
  preferenceObserver_ = preferences_.addObserver([self = QPointer<CachesView>(this)](const std::string& key) {
    // This part runs on the writer's thread, so it looks at the key and leaves the widgets to the
    // posted call.
    if (key != kSkippedTargetsKey) return;
    postToMainThread(self, [self] {
      // The value is read here, not carried over from the write, so after two quick writes both
      // posted calls show what is stored by then. table_ is null outside the list state.
      if (self->table_) self->table_->setLeftOutRaw(self->preferences_.stringValue(kSkippedTargetsKey).value_or(""));
    });
  });
  // state_ already starts at idle, so it is the null current_ that makes this first call build the
  // content.
  refresh();
  followConfirmSheet();
}

void CachesView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // followConfirmSheet() does nothing for a page that isn't visible, so a confirmation asked for
  // earlier is picked up here.
  followConfirmSheet();
}

CachesView::~CachesView() {
  preferences_.removeObserver(preferenceObserver_);
  // The host is a child of the window area, not of this page, so it would outlive the page. If the
  // window went first, the pointer is already null.
  if (sheets_) delete sheets_;
}

BMCenteredState* CachesView::centeredState() const {
  return qobject_cast<BMCenteredState*>(current_);
}

bool CachesView::actionBarShown() const {
  // Asks for the slide's target, not its position: true from the start of the way in, false from
  // the start of the way out, while the bar can still be seen.
  return bar_ && barMotion_.target() > 0;
}

void CachesView::refresh() {
  const State next = stateFor(model_);
  if (next != state_ || !current_) {
    // Set before building, because buildList() reads state_ to choose between the table and the
    // empty message.
    state_ = next;
    if (current_) {
      layout_->removeWidget(current_);
      current_->hide();
      // Deferred, because this call can come from a click inside the old content: "Measure now"
      // starts the scan, whose step change leads here.
      current_->deleteLater();
    }
    // The QPointers clear themselves when their object is destroyed, which has not happened yet,
    // so they are reset by hand. noticeText_ goes with notice_, or refreshIdle() would compare
    // against a notice that left with the old content.
    current_ = nullptr;
    notice_ = nullptr;
    noticeText_.reset();
    measure_ = nullptr;
    measuring_ = nullptr;
    table_ = nullptr;
    bar_ = nullptr;
    result_ = nullptr;
    worthShown_.reset();
    switch (state_) {
      case State::idle:
        current_ = buildIdle();
        break;
      case State::measuring:
        measuring_ = new BMMeasuringView(measuringTitle(model_.step()), model_.currentMessage(), model_.progress());
        current_ = measuring_;
        break;
      case State::list:
      case State::empty:
        current_ = buildList();
        break;
      case State::result:
        result_ = new BMResultView({});
        current_ = result_;
        break;
    }
    layout_->addWidget(current_);
    current_->show();
    if (sheets_) sheets_->raise();
  }
  // Runs after a fresh build too, so the bar's texts, the error notice and the result's figures
  // are set in the refresh functions alone.
  switch (state_) {
    case State::idle:
      refreshIdle();
      break;
    case State::measuring:
      measuring_->setInputs(measuringTitle(model_.step()), model_.currentMessage(), model_.progress());
      break;
    case State::list:
    case State::empty:
      refreshList();
      break;
    case State::result:
      refreshResult();
      break;
  }
}

QWidget* CachesView::buildIdle() {
  auto* actions = new QWidget;
  // refreshIdle() adds the error notice to this column and casts the layout to QVBoxLayout, so its
  // type must stay the same.
  auto* column = new QVBoxLayout(actions);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* measure = new BMButton(tr("Measure now"), BMButton::Style::filled, actions);
  measure->setFontSize(13);
  connect(measure, &QAbstractButton::clicked, this, [this] { model_.startScan(); });
  column->addWidget(measure, 0, Qt::AlignHCenter);
  measure_ = measure;
  return new BMCenteredState(QStringLiteral("shippingbox"), tr("Every Sweep measures these."),
                             cachesPage::idleMessage(model_.allTargets().size()), actions);
}

void CachesView::refreshIdle() {
  auto* state = centeredState();
  state->setMessage(cachesPage::idleMessage(model_.allTargets().size()));
  const std::optional<QString> error = model_.errorMessage();
  // The same error keeps its notice, so the other signals that lead here don't recreate it. A
  // changed or cleared error removes the old one first.
  if (notice_ && noticeText_ == error) return;
  if (notice_) {
    notice_->hide();
    notice_->deleteLater();
  }
  notice_ = nullptr;
  noticeText_ = error;
  if (!error) return;
  auto* notice = new BMNoticeRow(
      cachesPage::failureSentence(*error), tr("Dismiss"), [this] { model_.dismissError(); }, false);
  // At its full width, with the height its lines take there: the centred
  // column would give it the height of a shorter, wider line.
  notice->setFixedWidth(420);
  notice->setFixedHeight(notice->heightForWidth(420));
  static_cast<QVBoxLayout*>(state->action()->layout())->addWidget(notice, 0, Qt::AlignHCenter);
  notice_ = notice;
}

QWidget* CachesView::buildList() {
  if (state_ == State::empty)
    return new BMCenteredState(
        QStringLiteral("checkmark"), tr("None of these are worth clearing."),
        tr("Every cache Brindlemoor knows about is under 10 MB on this computer. There's nothing here to "
           "reclaim."));
  auto* state = new QWidget;
  state->setProperty(BMShadowUnderlay::hostProperty, true);
  auto* layout = new QVBoxLayout(state);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* column = new QWidget;
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(kBarSide, 0, kBarSide, 20);
  stack->setSpacing(0);
  table_ = new CachesGroupTable(model_, preferences_, column);
  stack->addWidget(table_);
  stack->addSpacing(16);
  auto* explanation =
      new BMText(tr("Sizes are what these caches occupy on disk right now \u2014 measured, never estimated. "
                    "Clearing one never signs you out of anything the row doesn't say it will."),
                 BMType::system(11), BMPalette::inkTertiary(), column);
  explanation->setLineSpacing(2);
  stack->addWidget(explanation);
  stack->addSpacing(16);
  stack->addStretch(1);
  listColumn_ = column;
  layout->addWidget(new BMScroll(column));
  // Noted here so that the refreshList() right after the build finds the list unchanged and does
  // not build the rows a second time.
  worthShown_ = model_.targetsWorthClearing();

  // Not added to the layout: the bar floats over the scroll area and placeBar() sets its geometry.
  // It is hidden so that it doesn't appear with its parent before it is placed.
  bar_ = new CachesActionBar(state);
  bar_->hide();
  connect(bar_->clearButton(), &QAbstractButton::clicked, this, [this] { model_.clearCatalogSelection(); });
  connect(bar_->moveButton(), &QAbstractButton::clicked, this, [this] { model_.setShowConfirmSheet(true); });
  // Starts from hidden again, as the value may still be at 1 from an earlier list.
  barMotion_ = BMAnimatedValue(0);
  listState_ = state;
  // No layout moves the bar, so eventFilter() places it again when this widget is resized.
  state->installEventFilter(this);
  return state;
}

void CachesView::refreshList() {
  // The empty state comes through here too, but it has no table, column or bar to update.
  if (state_ != State::list) return;
  const std::vector<Target> worth = model_.targetsWorthClearing();
  if (!worthShown_ || *worthShown_ != worth) {
    worthShown_ = worth;
    table_->rebuild();
  } else {
    table_->refreshTicks();
  }
  // Room for the bar only while it shows.
  const bool ticked = !model_.catalogSelection().empty();
  // With ticks, 96 covers the bar's 64 and the 18 below it and leaves 14 free, so the last lines
  // can be scrolled clear of the bar.
  static_cast<QVBoxLayout*>(listColumn_->layout())->setContentsMargins(kBarSide, 0, kBarSide, ticked ? 96 : 20);
  bar_->setTexts(cachesPage::tickedLine(model_.selectedTargets().size(), model_.selectedBytes()),
                 model_.confirmationLead());
  moveBar(ticked);
}

void CachesView::moveBar(bool shown) {
  const double target = shown ? 1 : 0;
  const BMEnvironment environment = renderContext::of(this);
  // A page that is not visible moves the bar without a slide, as do reduced motion and snapshot
  // mode.
  const bool animated = !environment.reduceMotion && !environment.snapshotMode && isVisible();
  barMotion_.setTarget(target, BMMotion::quick(), animated);
  placeBar();
}

void CachesView::placeBar() {
  // A tick booked during a slide can arrive after the page has left the list.
  if (!bar_ || !listState_) return;
  const double shown = barMotion_.value();
  const QRect area = listState_->rect();
  const int travel = CachesActionBar::barHeight + kBarBottom;
  // In an area 600 high the bar rests at 600 - 18 - 64 = 518. Hidden, it is lower by the whole
  // travel of 82, at 600, just past the bottom edge; halfway it is at 559.
  const int y = area.height() - kBarBottom - CachesActionBar::barHeight + static_cast<int>((1 - shown) * travel);
  // An area narrower than both side margins would give a negative width: 40 - 56 = -16 becomes 0.
  bar_->setGeometry(kBarSide, y, std::max(0, area.width() - 2 * kBarSide), CachesActionBar::barHeight);
  const bool sliding = barMotion_.isMoving();
  // On its way in the bar may still be at 0 in the first step, so movement alone also counts as
  // visible.
  bar_->setVisible(shown > 0 || sliding);
  bar_->raise();
  // Each frame clock tick steps the slide; moving the bar repaints it.
  if (sliding) BMFrameClock::shared().callOnNextTick(this, [this] { placeBar(); });
}

bool CachesView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == listState_ && event->type() == QEvent::Resize) placeBar();
  // The event is passed on, so the watched widget still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

// Runs on entering the result state and again when the probe's report arrives. Until then the
// figures come from the last report held, or are 0 without one.
void CachesView::refreshResult() {
  BMResultInputs inputs;
  const std::optional<CleanResult>& clean = model_.cleanResult();
  inputs.movedBytes = clean ? clean->bytesRemoved : 0;
  inputs.freeNow = cachesPage::freeNow(report_);
  // The sum stops at the largest value instead of wrapping round: 40 GB free and 3 GB freeable
  // give 43 GB.
  inputs.freeAfterEmptyingTrash = saturatingAdd(inputs.freeNow, clean ? clean->freeableBytes : 0);
  inputs.segments = bmStorageSegments(cachesPage::storagePieces(report_));
  inputs.onDone = [this] { model_.reset(); };
  inputs.homeTrash = homeTrash_;
  // What was ticked and stayed says why, beside what moved.
  if (clean)
    if (const QStringList stayed = cleanProblemLines(*clean); !stayed.isEmpty()) inputs.notice = stayed.join(" ");
  result_->setInputs(std::move(inputs));
}

// Called from the constructor, on show and when the flag changes. presenting_ records that a sheet
// is up, so repeated calls don't open a second one.
void CachesView::followConfirmSheet() {
  if (!model_.showConfirmSheet()) {
    if (presenting_ && sheets_) sheets_->dismiss();
    presenting_ = false;
    return;
  }
  // A host that went with its window asks again in the next one.
  if (presenting_ && !sheets_) presenting_ = false;
  if (presenting_) return;
  // The scrim covers the whole window the page shows in: a page not on
  // screen yet (still to be placed in its window) presents when it shows.
  if (!isVisible()) return;
  QWidget* area = BMSheetHost::windowArea(this);
  // A host covers the window area it was made in. If the page has moved to another window,
  // deleting the host clears the pointer, and the next line makes a new one.
  if (sheets_ && sheets_->parentWidget() != area) delete sheets_;
  if (!sheets_) sheets_ = new BMSheetHost(area);
  std::vector<ConfirmTrashSheet::Item> items;
  const std::vector<Target> selected = model_.selectedTargets();
  for (const Target& t : selected) {
    ConfirmTrashSheet::Item item;
    item.name = QString::fromStdString(t.title);
    item.bytes = t.estimatedBytes;
    items.push_back(item);
  }
  // The sheet hangs from the window area and may outlast the page, so its callbacks check this
  // pointer before they reach for the model.
  QPointer<CachesView> self(this);
  auto* sheet = new ConfirmTrashSheet(
      std::move(items), std::nullopt, cachesPage::feltNote(selected),
      [self] {
        if (self) self->model_.dismissConfirmation();
      },
      [self] {
        if (self) self->model_.confirmClean();
      });
  // Set before present(), so that a call arriving while the sheet opens returns early.
  presenting_ = true;
  // Closed without an answer: only the flag goes down.
  sheets_->present(sheet, [self] {
    // presenting_ is not touched here: the model's signal leads back to followConfirmSheet(),
    // which lowers it.
    if (self) self->model_.setShowConfirmSheet(false);
  });
}

void CachesView::refreshReport() {
  // An older probe that finishes late never replaces a newer report.
  reportJob_.start<std::optional<StorageReport>>([probe = probe_](const BMJob::Context&) { return probe(); },
                                                 [this](BMJob::Result<std::optional<StorageReport>> result) {
                                                   // Two layers: the job may end without a value, and
                                                   // the probe may return none. Either way the earlier
                                                   // report stays.
                                                   if (!result.value || !*result.value) return;
                                                   report_ = **result.value;
                                                   // Outside the result state the report is just
                                                   // stored; the next refreshResult() reads it.
                                                   if (state_ == State::result && result_) refreshResult();
                                                 });
}

}  // namespace bm
