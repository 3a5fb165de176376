/*
 * Shows what the window's models are doing: a live sign on each section row, and a legend, a job
 * card and a status card at the foot. Model signals do not touch widgets directly; they ask for a
 * refresh through refreshLater_, and refreshNow then reads the models again and updates the four
 * parts. Each part compares with what it already shows, so frequent refreshes cost little and
 * widgets are rebuilt only when they must be. Clicks and arrow keys take the opposite way: they
 * set the section in WindowState, whose signal leads back to a refresh.
 */
#include "app/Sidebar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/Seams.h"
#include "app/SectionLabels.h"
#include "app/SidebarWords.h"
#include "app/WindowModels.h"
#include "app/WindowState.h"
#include "assistant/IntelligenceProvider.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "base/ByteFormat.h"
#include "companion/qt/CompanionCenter.h"
#include "disk/qt/GrowthHistory.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMSpinner.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/BMWorkStatus.h"
#include "model/ScanModel.h"
#include "sweep/qt/SweepModel.h"
#include "sweep/qt/SweepPipeline.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/JournalFootprint.h"
#include "vault/qt/JournalOnMainThread.h"

namespace bm {

// Depends only on its arguments. Within a section the first matching case wins, so the order of
// the tests is the order of importance.
RowAccessory rowAccessory(BMSection section, const RowAccessoryInputs& in) {
  using Kind = RowAccessory::Kind;
  switch (section) {
    case BMSection::today:
      // Without a Sweep the stage is empty, and an empty optional equals no stage, so the row
      // stays bare.
      if (in.sweepStage == SweepStage::sweeping) return {Kind::spinner, 0, {}};
      return {};
    case BMSection::findings: {
      const BMSweepStages::Phase& full = in.stages.full;
      if (full.isRunning()) {
        // A known fraction gives a ring, an unknown one a spinner: 0.4 draws a ring at 0.4, no
        // value just spins.
        if (full.fraction) return {Kind::ring, *full.fraction, {}};
        return {Kind::spinner, 0, {}};
      }
      using PhaseKind = BMSweepStages::Phase::Kind;
      // Waiting alone is not enough for "queued": the run must have started and its quick phase
      // must have left waiting. Before that the full phase is merely idle, and the row may show
      // the sparkle instead.
      if (full.kind == PhaseKind::waiting && in.stages.startedAt && in.stages.quick.kind != PhaseKind::waiting)
        return {Kind::queued, 0, {}};
      // Suggestions come last, so a running or queued full scan hides the sparkle until it is
      // over.
      if (in.hasSuggestions) return {Kind::sparkle, 0, {}};
      return {};
    }
    case BMSection::cleanup:
      // Both tests matter: bytes counted while the Sweep is still going are not shown, and a
      // result of 0 bytes leaves the row without a sign.
      if (in.sweepStage == SweepStage::results && in.readyBytes > 0)
        return {Kind::amount, 0, QString::fromStdString(formatByteCount(in.readyBytes))};
      return {};
    case BMSection::apps:
      // The count is shown only once the plan exists and has found something, so no "0" badge
      // appears.
      if (in.leftBehindPlanned && in.leftBehindCount > 0) return {Kind::count, 0, QString::number(in.leftBehindCount)};
      return {};
    default:
      return {};
  }
}

namespace {

// The Apps count on its soft capsule.
class CountBadge : public QWidget {
 public:
  explicit CountBadge(const QString& text) : text_(text) {
    const QFont font = BMType::system(11);
    const double width = textLineWidth(text_, font, true) + 10;
    // Adds 5 on each side of the text, rounds up and never goes below the height of 18, so a short
    // count sits on a circle. Text 5.3 wide gives 15.3, then 16, then 18; text 13.2 wide gives 24.
    setFixedSize(std::max(18, static_cast<int>(std::ceil(width))), 18);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    painter.fillPath(capsule(QRectF(rect())), BMPalette::lineNineTenths(0.08).in(environment));
    const QFont font = BMType::system(11);
    // Measured with the same font and the same last argument as in the constructor, so the text
    // fits the width fixed there.
    const double width = textLineWidth(text_, font, true);
    drawTextLine(painter, QPointF((this->width() - width) / 2, (height() - textLineHeight(font)) / 2), text_, font,
                 BMPalette::inkSecondary().in(environment), true);
  }

 private:
  QString text_;
};

// Builds the widget for a sign, or null for none. It has no parent yet; the caller must adopt or
// delete it. SidebarRow::setAccessory relies on the ring kind being a BMMiniRing.
QWidget* accessoryView(const RowAccessory& accessory) {
  using Kind = RowAccessory::Kind;
  switch (accessory.kind) {
    case Kind::none:
      return nullptr;
    case Kind::spinner: {
      auto* spinner = new BMSpinner;
      spinner->setFixedSize(13, 13);
      return spinner;
    }
    case Kind::ring: {
      auto* ring = new BMMiniRing(accessory.fraction);
      ring->setFixedSize(14, 14);
      // The ring has no text of its own, so the percentage goes into its accessible name.
      // setAccessory must renew it whenever the fraction changes.
      ring->setAccessibleName(
          SidebarWords::tr("Full scan %1").arg(QString::fromStdString(progressPercentText(accessory.fraction))));
      return ring;
    }
    case Kind::amount: {
      auto* box = new QWidget;
      auto* line = new QHBoxLayout(box);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(6);
      line->addWidget(new BMDot(6), 0, Qt::AlignVCenter);
      auto* text = new BMText(accessory.text, BMType::system(12), BMPalette::inkSecondary());
      text->setMonospacedDigits(true);
      text->setMaxLines(1);
      line->addWidget(text);
      box->adjustSize();
      return box;
    }
    case Kind::count:
      return new CountBadge(accessory.text);
    case Kind::queued: {
      auto* text = new BMText(SidebarWords::tr("queued"), BMType::system(12), BMPalette::inkTertiary());
      text->setMaxLines(1);
      return text;
    }
    case Kind::sparkle: {
      auto* symbol = new BMSymbolView("sparkle", 11, QFont::DemiBold, BMPalette::assistant());
      symbol->setAccessibleName(SidebarWords::tr("Suggestions from your assistant"));
      return symbol;
    }
  }
  // Each kind returns inside the switch; this line only serves a value outside the enumerators.
  return nullptr;
}

}  // namespace

SidebarRow::SidebarRow(BMSection section, QWidget* parent) : QAbstractButton(parent), section_(section) {
  // Rows never take the focus. It stays on the sidebar as a whole, which handles the arrow keys
  // and tells the rows when to draw the ring.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(34);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(sectionLabel(section).title);
}

void SidebarRow::setSelected(bool selected) {
  // Each refresh calls this for every row; leaving early avoids repainting those that did not
  // change.
  if (selected_ == selected) return;
  selected_ = selected;
  setAccessibleDescription(selected ? SidebarWords::tr("Selected") : QString());
  update();
}

// Takes the cheapest way to the new sign: nothing for an equal one, an update in place for a
// moving ring, and a new widget otherwise. accessory_ and accessoryView_ change together, so the
// kind tells which widget type is there.
void SidebarRow::setAccessory(const RowAccessory& accessory) {
  if (accessory_ == accessory) return;
  // Must be worked out before accessory_ is overwritten on the next line.
  const bool sameKind = accessory_.kind == accessory.kind;
  accessory_ = accessory;
  // A ring going from 0.40 to 0.41 keeps its widget. The cast holds because the old kind was also
  // ring, so accessoryView() made a BMMiniRing.
  if (sameKind && accessory.kind == RowAccessory::Kind::ring) {
    static_cast<BMMiniRing*>(accessoryView_)->setFraction(accessory.fraction);
    accessoryView_->setAccessibleName(
        SidebarWords::tr("Full scan %1").arg(QString::fromStdString(progressPercentText(accessory.fraction))));
    return;
  }
  // These kinds draw nothing from fraction or text, so the existing widget is still right, and a
  // spinner is not restarted. A changed amount or count goes on and is rebuilt with its new text.
  if (sameKind && (accessory.kind == RowAccessory::Kind::none || accessory.kind == RowAccessory::Kind::spinner ||
                   accessory.kind == RowAccessory::Kind::queued || accessory.kind == RowAccessory::Kind::sparkle))
    return;
  delete accessoryView_;
  accessoryView_ = accessoryView(accessory);
  if (accessoryView_) {
    accessoryView_->setParent(this);
    // Without this, a click on the sign would go to the sign's widget and not select the row.
    accessoryView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeAccessory();
    // A child added to a parent that is already visible stays hidden until it is shown.
    accessoryView_->show();
  }
}

// The sign is not in a layout, so it is placed by hand, both when it is made and when the row
// changes size.
void SidebarRow::placeAccessory() {
  if (!accessoryView_) return;
  QSize size = accessoryView_->sizeHint().expandedTo(accessoryView_->minimumSize());
  // Equal minimum and maximum mean the widget was given a fixed size, which then wins over its
  // size hint.
  if (accessoryView_->maximumSize() == accessoryView_->minimumSize()) size = accessoryView_->minimumSize();
  // Ends 10 short of the row's right edge, centred in height. In a row of 214 by 34, an 18 by 18
  // badge lands at x = 186, y = 8.
  accessoryView_->setGeometry(width() - 10 - size.width(), (height() - size.height()) / 2, size.width(), size.height());
}

void SidebarRow::resizeEvent(QResizeEvent* event) {
  placeAccessory();
  QAbstractButton::resizeEvent(event);
}

void SidebarRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  if (selected_)
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 10), BMPalette::accent().opacity(0.16).in(environment));
  const SectionLabel label = sectionLabel(section_);
  const QColor ink = selected_ ? BMPalette::ink().in(environment) : BMPalette::inkAt(0.78).in(environment);
  const QColor symbolColor = selected_ ? BMPalette::accent().in(environment) : ink;
  BMSymbols::paint(painter, QRectF(10, 0, 20, height()), label.symbol, 14, QFont::Medium, symbolColor);
  const QFont font = BMType::system(14, selected_ ? QFont::DemiBold : QFont::Normal);
  // The title starts at x = 40: a margin of 10, the symbol's 20 and a gap of 10.
  drawTextLine(painter, QPointF(10 + 20 + 10, (height() - textLineHeight(font)) / 2), label.title, font, ink);
  if (selected_ && keyboardFocus_) {
    painter.setPen(QPen(withOpacity(BMPalette::accent().in(environment), 0.8), 2));
    painter.setBrush(Qt::NoBrush);
    // Drawn 1 inside the edge, so the 2 wide pen is not clipped. The radius shrinks by the same 1,
    // from 10 to 9, to stay parallel with the wash.
    painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9));
  }
}

void SidebarRow::setKeyboardFocus(bool focused) {
  if (keyboardFocus_ == focused) return;
  keyboardFocus_ = focused;
  update();
}

// Lays out the rows at the top and three hidden slots at the foot, then connects the models. The
// slots keep their order whatever comes and goes in them: legend, job card, status card.
BMSidebar::BMSidebar(WindowModels& models, WindowState& state, QWidget* parent)
    : QWidget(parent),
      models_(models),
      state_(state),
      bottom_(new QWidget),
      legendSlot_(new QWidget),
      jobSlot_(new QWidget),
      cardSlot_(new QWidget),
      journalFootprint_(new JournalFootprint(this, models.workers().runner())) {
  connect(journalFootprint_, &JournalFootprint::bytesChanged, this, [this] { scheduleRefresh(); });
  setObjectName("sidebar");
  setFixedWidth(234);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(SidebarWords::tr("Sections"));
  // The job card's panel is drawn under it in the sidebar, not under the whole window's ground.
  setProperty(BMShadowUnderlay::hostProperty, true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* list = new QVBoxLayout;
  list->setContentsMargins(10, 8, 10, 0);
  list->setSpacing(0);
  for (BMSection section : sidebarSections) {
    auto* row = new SidebarRow(section);
    connect(row, &QAbstractButton::clicked, this, [this, section] {
      state_.setSection(section);
      // The rows refuse focus, so a click hands it to the sidebar and the arrow keys work from
      // there. The mouse reason keeps focusInEvent from showing the ring.
      setFocus(Qt::MouseFocusReason);
    });
    rows_.push_back(row);
    list->addWidget(row);
  }
  column->addLayout(list);
  column->addStretch(1);

  for (QWidget* slot : {legendSlot_, jobSlot_, cardSlot_}) {
    auto* slotLayout = new QVBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    // Hidden slots take no room and no spacing; the refresh functions show a slot when it has
    // content.
    slot->hide();
  }
  jobSlot_->layout()->setContentsMargins(4, 0, 4, 0);  // the job card reaches 4 past its slot
  auto* bottom = new QVBoxLayout(bottom_);
  bottom->setContentsMargins(10, 8, 10, 14);
  bottom->setSpacing(8);
  bottom->addWidget(legendSlot_);
  bottom->addWidget(jobSlot_);
  bottom->addWidget(cardSlot_);
  column->addWidget(bottom_);

  connect(&state_, &WindowState::sectionChanged, this, [this] {
    // The journal's size is taken on entering Activity, the only section whose card shows it.
    if (state_.section() == BMSection::activity) measureJournal();
    scheduleRefresh();
  });
  connect(&models_, &WindowModels::stagesChanged, this, &BMSidebar::scheduleRefresh);
  connect(&models_, &WindowModels::modelsChanged, this, [this] {
    // Sweep, apps and map may be missing or replaced, so they are looked up again each time the
    // set of models changes.
    watchModels();
    scheduleRefresh();
  });
  connect(&models_.scan(), &ScanModel::scannedCountChanged, this, &BMSidebar::scheduleRefresh);
  connect(&models_.workCenter(), &WorkCenter::jobsChanged, this, &BMSidebar::scheduleRefresh);
  connect(&models_.companion(), &CompanionCenter::isWatchingChanged, this, &BMSidebar::scheduleRefresh);
  connect(&models_.intelligence(), &IntelligenceCenter::providerChanged, this, &BMSidebar::scheduleRefresh);
  connect(&models_.assistantReview(), &AssistantReviewSeam::changed, this, &BMSidebar::scheduleRefresh);
  // Some models may exist already and would send no modelsChanged, so they are hooked up here. The
  // direct refresh then fills the sidebar without waiting for a signal.
  watchModels();
  refreshNow();
}

// journal_ is set together with the observer's id, so a null pointer means that nothing was
// registered.
BMSidebar::~BMSidebar() {
  // The journal outlives the window; its models may already be gone.
  if (journal_) journal_->removeObserver(journalObserver_);
}

// May run many times. The watched pointers remember which object is connected, so the same one is
// not connected twice, which would double its signals. They are QPointers and become null when
// their object dies, so a new object at the old address is still noticed.
void BMSidebar::watchModels() {
  if (SweepModel* sweep = models_.sweep(); sweep && sweep != watchedSweep_) {
    watchedSweep_ = sweep;
    for (auto changed :
         {&SweepModel::stageChanged, &SweepModel::tilesChanged, &SweepModel::itemsSeenChanged,
          &SweepModel::lastDurationChanged, &SweepModel::reclaimedBytesChanged, &SweepModel::reclaimedAtChanged})
      connect(sweep, changed, this, &BMSidebar::scheduleRefresh);
    // A Put Back from Activity changes what the Sweep's card says is in the Trash.
    if (!journal_) {
      // Observed once for the sidebar's whole life, even if the Sweep model is replaced later; the
      // destructor removes this one observer.
      journal_ = &models_.journal();
      journalObserver_ =
          followJournalOnMainThread(*journal_, this, [](BMSidebar& sidebar) { sidebar.scheduleRefresh(); });
    }
  }
  if (AppsSeam* apps = models_.uninstall(); apps && apps != watchedApps_) {
    watchedApps_ = apps;
    connect(apps, &AppsSeam::changed, this, &BMSidebar::scheduleRefresh);
  }
  if (SpaceMapSeam* map = models_.spaceMap(); map && map != watchedMap_) {
    watchedMap_ = map;
    connect(map, &SpaceMapSeam::changed, this, [this] {
      // The legend was built for the map as it was. It is dropped here, and refreshLegend makes a
      // new one if it is still needed.
      delete legend_;
      legend_ = nullptr;
      scheduleRefresh();
    });
  }
}

// Null when no row stands for the section, so callers must check.
SidebarRow* BMSidebar::row(BMSection section) const {
  for (SidebarRow* row : rows_)
    if (row->section() == section) return row;
  return nullptr;
}

void BMSidebar::scheduleRefresh() {
  refreshLater_.request();
}

void BMSidebar::refreshNow() {
  // A request still pending would only repeat the work done here, so it is withdrawn first.
  refreshLater_.cancel();
  refreshRows();
  refreshLegend();
  refreshJobCard();
  refreshStatusCard();
}

void BMSidebar::refreshRows() {
  // Collected once for all rows. A missing model leaves the defaults, such as no stage or 0 bytes,
  // and rowAccessory turns these into no sign.
  RowAccessoryInputs inputs;
  if (SweepModel* sweep = models_.sweep()) {
    inputs.sweepStage = sweep->stage();
    inputs.readyBytes = sweep->readyBytes();
  }
  if (AppsSeam* apps = models_.uninstall()) {
    inputs.leftBehindPlanned = apps->leftBehindPlanned();
    inputs.leftBehindCount = apps->leftBehindCount();
  }
  inputs.stages = models_.stages();
  inputs.hasSuggestions = models_.assistantReview().hasSuggestions();
  for (SidebarRow* row : rows_) {
    row->setSelected(row->section() == state_.section());
    row->setAccessory(rowAccessory(row->section(), inputs));
  }
}

void BMSidebar::refreshLegend() {
  SpaceMapSeam* map = models_.spaceMap();
  // Wanted only on the findings page and only while the map itself is showing.
  const bool shows = map && state_.section() == BMSection::findings && map->showsMap();
  if (shows && !legend_) {
    // Made on first need and then kept: leaving the page hides the slot, and coming back shows the
    // same widget. If makeLegend gives null, the slot stays hidden and the next refresh tries
    // again.
    legend_ = map->makeLegend();
    if (legend_) legendSlot_->layout()->addWidget(legend_);
  }
  legendSlot_->setVisible(shows && legend_);
}

void BMSidebar::refreshJobCard() {
  const std::optional<WorkCenter::Job> job = models_.workCenter().currentJob();
  if (!job) {
    delete jobCard_;
    jobCard_ = nullptr;
    jobSlot_->hide();
    return;
  }
  // Kept in a member because the card outlives a single job. Its callback is set once, while
  // setJob swaps the job under it, so the callback must read the current origin.
  jobOrigin_ = job->origin;
  if (!jobCard_) {
    // The card opens the page that started the job; a job without one opens nothing.
    jobCard_ = new BMWorkCard(*job, [this] {
      if (jobOrigin_) state_.setSection(*jobOrigin_);
    });
    WorkCenter& center = models_.workCenter();
    // The card passes the id of the job concerned, so the action does not hold on to the job the
    // card was created with.
    jobCard_->setStopAction([&center](const Uuid& id) { center.stop(id); });
    jobCard_->setDismissAction([&center](const Uuid& id) { center.dismiss(id); });
    jobSlot_->layout()->addWidget(jobCard_);
  } else {
    jobCard_->setJob(*job);
  }
  jobSlot_->show();
}

// Takes a snapshot of the models as plain values, so that chooseStatusCard can decide without
// touching them. Without a Sweep model, in.sweep stays empty.
StatusCardInputs BMSidebar::cardInputs() const {
  StatusCardInputs in;
  in.section = state_.section();
  if (SweepModel* sweep = models_.sweep()) {
    // The card speaks of the Sweep it names: a reclaim's Put Back only while
    // that reclaim ended in this Sweep (a new Sweep has moved nothing yet).
    std::optional<SweepTotals::LastReclaimPutBack> putBack;
    if (sweep->journalEntryID() && sweep->reclaimedAt())
      putBack =
          SweepTotals::lastReclaimPutBack(models_.journal().entry(*sweep->journalEntryID()), sweep->reclaimedBytes());
    in.sweep = StatusCardInputs::Sweep{sweep->stage(),
                                       sweep->itemsSeen(),
                                       sweep->readyBytes(),
                                       sweep->lastDuration(),
                                       sweep->tiles().size(),
                                       sweep->reclaimedBytes(),
                                       putBack};
  }
  in.stages = models_.stages();
  in.scannedCount = models_.scan().scannedCount();
  // The result of the last measurement; nothing is measured during a refresh.
  in.journalBytes = journalFootprint_->bytes();
  in.isWatching = models_.companion().isWatching();
  const std::optional<IntelligenceProvider> provider = models_.intelligence().provider();
  in.assistantName = provider ? QString::fromUtf8(displayName(*provider).data()) : SidebarWords::tr("Your assistant");
  return in;
}

void BMSidebar::refreshStatusCard() {
  const std::optional<StatusCard> card = chooseStatusCard(cardInputs());
  if (card == card_) return;
  // Must be computed before card_ is replaced. It needs a card both before and after, so the first
  // card is always built.
  const bool sameKind = card && card_ && card->kind == card_->kind;
  card_ = card;
  if (!card) {
    delete cardView_;
    cardView_ = nullptr;
    cardSlot_->hide();
    return;
  }
  // Every kind but watching is shown by a BMStatusCard, so the cast holds and only the texts
  // change. During a Sweep the item count moves on without a new widget each time.
  if (sameKind && card->kind != StatusCard::Kind::watching) {
    static_cast<BMStatusCard*>(cardView_)->setTexts(card->title, card->detail, card->dot);
    return;
  }
  delete cardView_;
  if (card->kind == StatusCard::Kind::watching) {
    // This card follows the growth history by itself and needs no texts from here.
    cardView_ = new BMWatchingCard(models_.growth());
  } else {
    auto* view = new BMStatusCard(card->title, card->detail, card->dot);
    connect(view, &BMStatusCard::clicked, this, [this] {
      // Reads card_ at the time of the click, not the card known when the view was made, because
      // the view is reused with new texts.
      if (card_ && card_->opens) state_.setSection(*card_->opens);
    });
    // Set only on creation. That is enough, since each kind has either a fixed target or none, and
    // a change of kind builds a new view.
    if (card->opens) view->setCursor(Qt::PointingHandCursor);
    cardView_ = view;
  }
  cardSlot_->layout()->addWidget(cardView_);
  cardSlot_->show();
}

void BMSidebar::measureJournal() {
  const std::optional<std::string>& path = models_.journal().filePath();
  // A journal without a file has nothing to measure.
  if (!path) return;
  // The new size comes back through bytesChanged, which asks for a refresh.
  journalFootprint_->measure(*path);
}

void BMSidebar::keyPressEvent(QKeyEvent* event) {
  const int step = event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
  // Other keys go to the base class, which lets them travel on to the parent.
  if (step == 0) return QWidget::keyPressEvent(event);
  // When there is no section to step to, the selection stays. The key is still accepted, so it
  // does nothing elsewhere in the window.
  if (std::optional<BMSection> next = sidebarStep(state_.section(), step)) state_.setSection(*next);
  event->accept();
}

void BMSidebar::focusInEvent(QFocusEvent* event) {
  // A click, or a sheet closing, focuses the list too; the ring is for the
  // keyboard's way in.
  const Qt::FocusReason reason = event->reason();
  const bool keyboard =
      reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
  // All rows are told, but only the selected one draws the ring. It therefore follows the
  // selection as the arrow keys move it.
  for (SidebarRow* row : rows_) row->setKeyboardFocus(keyboard);
  QWidget::focusInEvent(event);
}

void BMSidebar::focusOutEvent(QFocusEvent* event) {
  for (SidebarRow* row : rows_) row->setKeyboardFocus(false);
  QWidget::focusOutEvent(event);
}

void BMSidebar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const BMEnvironment environment = renderContext::of(this);
  // Draws just the dividing line at the right edge, at x = 233 of the fixed width 234. The ground
  // is not filled here.
  painter.fillRect(QRectF(width() - 1, 0, 1, height()), BMPalette::hairlineFaint().in(environment));
}

}  // namespace bm
