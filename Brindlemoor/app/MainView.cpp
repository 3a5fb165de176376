/*
 * Builds the main window from a sidebar, a stack of pages and overlays, and shows either that
 * split or the onboarding in its place. Signals drive it: opening a section or the System Data
 * sheet only sets window state, and the state's signal then builds what is shown. Pages are made
 * on first visit, kept by section and dropped when the models change. The window's sheets share
 * one host, and sheetKind_ records which kind is up and so which code may close it. The models are
 * set up after the first paint, and again when the onboarding finishes.
 */
#include "app/MainView.h"

#include <QApplication>
#include <QPainter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>

#include "app/LiveReactions.h"
#include "app/Seams.h"
#include "app/SectionLabels.h"
#include "app/Sidebar.h"
#include "app/WindowState.h"
#include "app/onboarding/OnboardingFlow.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/pages/Plugs.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "assistant/qt/SystemDataSource.h"
#include "disk/qt/SystemDataCenter.h"
#include "fs/PathPolicy.h"
#include "kit/BMEnvironment.h"
#include "kit/BMSheetHost.h"
#include "kit/BMSurfaces.h"
#include "model/ScanModel.h"
#include "platform/PreferenceStore.h"
#include "screens/assistant/AskOverlay.h"
#include "screens/assistant/AskPalette.h"
#include "screens/assistant/IntelligenceWindowSupport.h"
#include "screens/systemdata/SystemDataSheet.h"
#include "sweep/qt/SweepModel.h"
#include "sweep/qt/SweepPipeline.h"

namespace bm {

// A missing onboarding preference reads as not completed, so a first start opens with the
// onboarding. The state needs the models for that preference, and the reactions need both.
MainView::MainView(AppState& appState, WindowModels::Dependencies dependencies, QWidget* parent)
    : QWidget(parent),
      models_(new WindowModels(appState, std::move(dependencies), this)),
      state_(new WindowState(!models_->preferences().boolValue(onboardingCompletedKey).value_or(false), this)),
      reactions_(new LiveReactions(*models_, *state_, this)),
      faces_(new QStackedLayout),
      split_(new QWidget),
      sidebar_(new BMSidebar(*models_, *state_)),
      pages_(new QStackedWidget),
      askSystemData_(new SystemDataCenterSource(models_->systemData(), models_->systemDataSource(), this)) {
  setObjectName("main-view");
  setAccessibleName("Brindlemoor");
  auto* row = new QHBoxLayout(split_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(sidebar_);
  row->addWidget(pages_, 1);
  faces_->addWidget(split_);
  setLayout(faces_);
  sheetHost_ = new BMSheetHost(this);
  sheetHost_->hide();

  connect(state_, &WindowState::sectionChanged, this, &MainView::showSection);
  connect(state_, &WindowState::showOnboardingChanged, this, &MainView::showFace);
  connect(state_, &WindowState::showSystemDataChanged, this, &MainView::refreshSystemDataSheet);
  // Forgetting comes first, or showSection would find the cached page, perhaps the empty one made
  // before its models existed. The Sweep model may be new too, so it is followed again before the
  // overlays are matched to it.
  connect(models_, &WindowModels::modelsChanged, this, [this] {
    forgetPages();
    showSection();
    followSweep();
    refreshOverlays();
  });
  connect(models_, &WindowModels::stagesChanged, this, &MainView::refreshOverlays);
  connect(&models_->assistantReview(), &AssistantReviewSeam::sheetsChanged, this, &MainView::refreshAssistantSheets);
  // No signal announces the starting state, so the first Sweep hook-up, face and page are done by
  // hand.
  followSweep();
  showFace();
  showSection();
}

MainView::~MainView() {
  // The support's sheet lives in the window's host, which would go first.
  sheetHost_->dismiss();
  delete assistant_;
  // The reactions watch the models, which as the older child would go first.
  delete reactions_;
}

// The actions capture this view, so a page or overlay must not call them after the view is gone.
PageContext MainView::pageContext() {
  PageActions actions;
  actions.open = [this](BMSection section) { open(section); };
  actions.startSweep = [this] { startSweep(); };
  actions.reclaim = [this] { reclaim(); };
  actions.stopAll = [this] { stopAll(); };
  actions.scanFromMap = [this] { scanFromMap(); };
  actions.openStorage = [this] { openStorage(); };
  actions.presentSheet = [this](QWidget* sheet, std::function<void()> onDismissed) {
    presentSheet(sheet, std::move(onDismissed));
  };
  actions.dismissSheet = [this] { dismissSheet(); };
  return PageContext{*models_, *state_, std::move(actions)};
}

QSize MainView::minimumContentSize() const {
  return state_->showOnboarding() ? QSize(900, 620) : QSize(1024, 600);
}

void MainView::showFace() {
  if (state_->showOnboarding()) {
    // Every showing starts a fresh flow.
    delete onboarding_;
    onboarding_ = new OnboardingFlow(
        models_->scan(), [this](bool sweep) { finishOnboarding(sweep); }, onboardingDependencies());
    faces_->addWidget(onboarding_);
    faces_->setCurrentWidget(onboarding_);
    // The assistant's part belongs to the sidebar and pages.
    delete assistant_;
    // This cannot bring the System Data sheet back, because refreshSystemDataSheet does not want
    // it while the onboarding shows.
    if (sheetHost_->isPresenting()) dismissSheet();
  } else {
    // Before the split shows: the support's check runs when it does.
    if (!assistant_) installAssistant();
    faces_->setCurrentWidget(split_);
    // The flow's own finish callback leads here through finishOnboarding and the state's signal,
    // so deleting the flow at once would destroy it while its code is still running.
    if (onboarding_) onboarding_->deleteLater();
    onboarding_ = nullptr;
  }
  setMinimumSize(minimumContentSize());
  refreshOverlays();
}

IntelligenceWindowSupport* MainView::assistantSupport() const {
  return assistant_;
}

void MainView::installAssistant() {
  WindowModels* models = models_;
  SystemDataSource* systemData = askSystemData_;
  AskSources sources = askSources(&models->scan(), nullptr, systemData, models->intelligence());
  // The Sweep model comes with the set-up, after the window first shows.
  sources.sweep = [models]() -> std::optional<std::vector<SweepTile>> {
    if (SweepModel* sweep = models->sweep()) return sweep->tiles();
    return std::nullopt;
  };
  IntelligenceWindowSupport::Follow follow = [models, systemData](QObject* context, std::function<void()> changed) {
    // The Sweep model may still be null here, which is why modelsChanged below counts as a change
    // as well.
    followAskSources(&models->scan(), models->sweep(), systemData, context, changed);
    connect(models, &WindowModels::modelsChanged, context, changed);
  };
  IntelligenceWindowSupport::SheetSlot sheets;
  sheets.isPresenting = [this] { return sheetHost_->isPresenting(); };
  sheets.present = [this](QWidget* sheet, std::function<void()> onEscape) {
    presentWindowSheet(SheetKind::assistantOnboarding, sheet, nullptr, std::move(onEscape));
  };
  // Another sheet may have taken the host since; only the sheet the support names may be closed,
  // not its successor.
  sheets.dismiss = [this](QWidget* sheet) {
    if (sheetHost_->sheet() == sheet) dismissSheet();
  };
  assistant_ = new IntelligenceWindowSupport(
      this, split_, std::move(sources), std::move(follow),
      [this](const AskChipAction& action) { followAskChip(action); }, std::move(sheets),
      IntelligenceWindowSupport::Environment::system(models->preferences()));
  // The assistant is the context object, so the connection ends when the onboarding deletes it,
  // and a later install does not leave two.
  connect(&models->intelligence(), &IntelligenceCenter::isAskPresentedChanged, assistant_, [this] { placeOverlays(); });
  placeOverlays();
}

QWidget* MainView::currentPage() const {
  return pages_->currentWidget();
}

// Pages are cached under the section restingSection returns, so sections it maps to the same one
// share a page.
void MainView::showSection() {
  const BMSection section = restingSection(state_->section());
  auto found = pageViews_.find(section);
  if (found == pageViews_.end()) {
    const PagePlug plug = pagePlug(section);
    QWidget* page = nullptr;
    // A plug without a maker falls back to makePage. A maker that returns null gives a blank
    // widget, which stays cached until modelsChanged clears the pages.
    if (!plug.make) {
      page = makePage(section, pageContext());
    } else {
      // A page whose models are not there yet is empty until they are.
      page = plug.make(pageContext());
      if (!page) page = new QWidget;
    }
    page->setObjectName(page->objectName().isEmpty() ? sectionLabel(section).title : page->objectName());
    pages_->addWidget(page);
    found = pageViews_.emplace(section, page).first;
  }
  pages_->setCurrentWidget(found->second);
}

// Removing a widget from the stack does not delete it, so that is done separately, and later, in
// case a page's own handler led here.
void MainView::forgetPages() {
  for (auto& [section, page] : pageViews_) {
    pages_->removeWidget(page);
    page->deleteLater();
  }
  pageViews_.clear();
}

// Reached after the first paint and again from the end of the onboarding, so WindowModels::setUp
// has to cope with being called more than once.
void MainView::setUp() {
  models_->setUp();
}

// The order matters: the split is shown first, then the models are set up, and the Sweep starts a
// turn later, since startSweep does nothing without a Sweep model.
void MainView::finishOnboarding(bool sweepNow) {
  emit fitRequested(QSize(1240, 800), true, true);
  state_->setShowOnboarding(false);
  setUp();
  if (sweepNow) QTimer::singleShot(0, this, &MainView::startSweep);
}

void MainView::showOnboardingAgain() {
  // The first start's onboarding fills the window: it starts over in place.
  if (state_->showOnboarding()) {
    showFace();
    return;
  }
  // Otherwise its own window, so this one keeps its size and place.
  if (!onboardingWindow_) {
    onboardingWindow_ = new OnboardingWindow(
        models_->scan(), onboardingDependencies(),
        [self = QPointer<MainView>(this)](bool sweepNow) {
          // This window may close before the onboarding window does, hence the guarded pointer.
          // Only the wish to sweep comes back; face, size and set-up are left alone.
          if (self && sweepNow) QTimer::singleShot(0, self, &MainView::startSweep);
        },
        window());
  }
  onboardingWindow_->present();
}

OnboardingWindow* MainView::onboardingWindow() const {
  return onboardingWindow_;
}

OnboardingFlow::Dependencies MainView::onboardingDependencies() {
  const HomePaths& paths = models_->scan().homeContext().paths->paths();
  OnboardingFlow::Dependencies dependencies{
      &models_->preferences(), &models_->intelligence(),
      DiskAccessProbe(models_->workers(), DiskAccessProbe::homeFolderCanBeListed(paths.home)),
      OnbCompanionStep::Services::live(models_->companion(), models_->notifier(), paths),
      SystemAccessModel::Probes::live(paths, models_->workers(), models_->preferences())};
  return dependencies;
}

void MainView::open(BMSection section) {
  state_->setSection(section);
}

void MainView::followAskChip(const AskChipAction& action) {
  open(action.section);
  if (action.kind == AskChipAction::Kind::snapshots) openSnapshots();
}

// Setting the flag normally puts the sheet up at once, through showSystemDataChanged and
// refreshSystemDataSheet, so the check below already finds it. If the sheet was open before, the
// same check finds that one.
void MainView::openSnapshots() {
  state_->setShowSystemData(true);
  // Another sheet shows: the System Data sheet waits for it, without the review.
  if (sheetKind_ != SheetKind::systemData) return;
  if (auto* sheet = qobject_cast<SystemDataSheet*>(sheetHost_->sheet())) sheet->showSnapshotsIfOffered();
}

void MainView::openStorage() {
  state_->setShowSystemData(true);
}

void MainView::openFromSystemData(BMSection section) {
  state_->setShowSystemData(false);
  state_->setSection(section);
}

void MainView::scanFromMap() {
  ScanModel& scan = models_->scan();
  if (scan.isScanning()) return;
  state_->setSection(BMSection::findings);
  // The last argument is the scan's time budget in seconds, the one LiveReactions::startHomeScan
  // passes on.
  scan.startScan(DistributionMode::direct, true, 30);
}

void MainView::startSweep() {
  SweepModel* sweep = models_->sweep();
  if (!sweep) return;
  if (sweep->stage() == SweepStage::sweeping || sweep->stage() == SweepStage::reclaiming) return;
  // Today and Cleanup keep the user where they are; from other sections the window moves to Today.
  if (state_->section() != BMSection::today && state_->section() != BMSection::cleanup)
    state_->setSection(BMSection::today);
  sweep->start();
}

void MainView::stopAll() {
  // Set before anything is stopped, so reactions to the stop that ask LiveReactions::stopped
  // already get true. After that one of three things ends: a running Sweep alone, the automatic
  // review when the full stage is not running, or else the scan and the worth-a-look work.
  models_->pipeline().setStopped(true);
  SweepModel* sweep = models_->sweep();
  if (sweep && sweep->stage() == SweepStage::sweeping) {
    sweep->stop();
    return;
  }
  if (!models_->stages().full.isRunning()) {
    models_->assistantReview().cancelAutomaticReview();
    return;
  }
  models_->scan().stopScan();
  models_->worth().cancel();
}

void MainView::reclaim() {
  if (SweepModel* sweep = models_->sweep()) sweep->reclaim(models_->journal());
}

// The sheet on show is dismissed first because presentWindowSheet would overwrite its callback
// without running it. A System Data sheet pushed aside this way keeps its flag, so dismissSheet
// shows it again once the page's sheet closes.
void MainView::presentSheet(QWidget* sheet, std::function<void()> onDismissed) {
  if (sheetHost_->isPresenting()) dismissSheet();
  presentWindowSheet(SheetKind::page, sheet, std::move(onDismissed));
}

void MainView::presentWindowSheet(SheetKind kind, QWidget* sheet, std::function<void()> onDismissed,
                                  std::function<void()> onEscape) {
  sheetKind_ = kind;
  sheetDismissed_ = std::move(onDismissed);
  // By default Escape simply dismisses. The System Data sheet passes a handler that clears its
  // flag instead, and the flag's signal then closes the sheet, so flag and sheet stay in step.
  if (!onEscape) onEscape = [this] { dismissSheet(); };
  sheetHost_->present(sheet, std::move(onEscape));
  placeOverlays();
}

void MainView::dismissSheet() {
  if (!sheetHost_->isPresenting()) return;
  sheetHost_->dismiss();
  const SheetKind kind = sheetKind_;
  sheetKind_ = SheetKind::none;
  // The kind is reset and the callback moved out before it is called, so it runs once and may
  // itself present a new sheet without that sheet's records being wiped afterwards.
  std::function<void()> dismissed = std::move(sheetDismissed_);
  sheetDismissed_ = nullptr;
  if (dismissed) dismissed();
  // A window sheet whose flag is still set comes back (another sheet had
  // taken its place).
  if (kind != SheetKind::systemData) refreshSystemDataSheet();
}

// Compares the wish with what is up. Wanted with the host free builds the sheet; no longer wanted
// with this sheet up dismisses it; wanted behind another sheet does nothing until dismissSheet
// calls here again.
void MainView::refreshSystemDataSheet() {
  const bool wanted = state_->showSystemData() && !state_->showOnboarding();
  if (wanted && sheetKind_ == SheetKind::none) {
    auto* sheet = new SystemDataSheet(
        &models_->systemDataSource(), [this] { state_->setShowSystemData(false); }, &models_->systemData(),
        models_->worth().snapshotsModel(), &models_->files());
    presentWindowSheet(SheetKind::systemData, sheet, [this] { state_->setShowSystemData(false); });
  } else if (!wanted && sheetKind_ == SheetKind::systemData) {
    dismissSheet();
  }
}

void MainView::refreshAssistantSheets() {
  AssistantReviewSeam& review = models_->assistantReview();
  // Consent goes before the sent facts when both are wanted. A maker that returns null presents
  // nothing, and sheetKind_ stays none.
  if (sheetKind_ == SheetKind::none && review.wantsConsentSheet()) {
    if (QWidget* sheet = review.makeConsentSheet(models_->scan().spaceTree())) {
      // The request is withdrawn by the dismissal callback, so closing the sheet also clears what
      // raised it.
      presentWindowSheet(SheetKind::consent, sheet, [&review] { review.clearConsentRequest(); });
    }
  } else if (sheetKind_ == SheetKind::none && review.wantsSentFactsSheet()) {
    if (QWidget* sheet = review.makeSentFactsSheet()) {
      presentWindowSheet(SheetKind::sentFacts, sheet, [&review] { review.clearShowingFacts(); });
    }
  } else if ((sheetKind_ == SheetKind::consent && !review.wantsConsentSheet()) ||
             (sheetKind_ == SheetKind::sentFacts && !review.wantsSentFactsSheet())) {
    // Here the review has already dropped its request, so the callback that would clear it is
    // discarded first.
    sheetDismissed_ = nullptr;
    dismissSheet();
  }
}

// The reclaim moment follows the Sweep's own stage: leaving done for results
// changes none of the three stages the window is told about.
void MainView::followSweep() {
  // Runs at construction and at each modelsChanged, often for the same model; the unique
  // connection keeps one stage change from refreshing twice.
  if (SweepModel* sweep = models_->sweep())
    connect(sweep, &SweepModel::stageChanged, this, &MainView::refreshOverlays, Qt::UniqueConnection);
}

// Matches both overlays to the current stages and can be called at any time. Over one reclaim, the
// stage reclaiming builds the moment with done false, the stage done flips its property to true,
// and the next stage removes it.
void MainView::refreshOverlays() {
  SweepModel* sweep = models_->sweep();
  const bool split = !state_->showOnboarding();
  const bool reclaiming =
      split && sweep && (sweep->stage() == SweepStage::reclaiming || sweep->stage() == SweepStage::done);
  const bool done = sweep && sweep->stage() == SweepStage::done;
  if (!reclaiming) {
    if (reclaimOverlay_) {
      // Done runs inside the moment's own button: it goes once that returns.
      const bool hadFocus = reclaimOverlay_->isAncestorOf(QApplication::focusWidget());
      reclaimOverlay_->hide();
      reclaimOverlay_->deleteLater();
      reclaimOverlay_ = nullptr;
      if (hadFocus) sidebar_->setFocus(Qt::OtherFocusReason);
    }
  } else if (reclaimOverlay_ && done != reclaimOverlayDone_) {
    // The same moment turns finished, so it can mark the change.
    reclaimOverlayDone_ = done;
    reclaimOverlay_->setProperty("done", done);
  }
  if (reclaiming && !reclaimOverlay_) {
    reclaimOverlayDone_ = done;
    reclaimOverlay_ = makeReclaimMoment(pageContext(), done);
    if (reclaimOverlay_) {
      // Qt hides a widget when its parent is set, so show has to follow.
      reclaimOverlay_->setParent(this);
      reclaimOverlay_->show();
    }
  }
  const BMSweepStages stages = models_->stages();
  // The bar lives from the moment a start time is set until the stages are complete, and not over
  // the onboarding.
  const bool showsStageBar = split && stages.startedAt && !stages.isComplete();
  if (!showsStageBar) {
    delete stageBar_;
    stageBar_ = nullptr;
  } else if (!stageBar_) {
    stageBar_ = makeStageBar(pageContext());
    if (stageBar_) {
      stageBar_->setParent(this);
      stageBar_->show();
    }
  }
  placeOverlays();
}

// The overlays are in no layout, so their geometry is set here again on each resize. Each raise
// puts its widget above the earlier ones, so the order of the calls is the stacking order: reclaim
// moment, stage bar, Ask, sheet.
void MainView::placeOverlays() {
  if (reclaimOverlay_) {
    reclaimOverlay_->setGeometry(rect());
    reclaimOverlay_->raise();
  }
  if (stageBar_) {
    stageBar_->setGeometry(0, 0, width(), stageBar_->sizeHint().height());
    stageBar_->raise();
  }
  // Ask lies over the window's own overlays; a sheet over everything.
  if (assistant_ && assistant_->overlay() && assistant_->overlay()->isVisible()) assistant_->overlay()->raise();
  if (sheetHost_->isPresenting()) sheetHost_->raise();
}

void MainView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  BMAuroraBackground::paint(painter, QRectF(rect()), renderContext::of(this));
  // The whole window is drawn in this pass; the set-up runs on the next turn.
  if (firstSetUp_ == FirstSetUp::waitingForPaint) QTimer::singleShot(0, this, &MainView::firstSetUp);
}

void MainView::resizeEvent(QResizeEvent* event) {
  placeOverlays();
  QWidget::resizeEvent(event);
}

void MainView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show starts the set-up; hiding and showing the window again does not.
  if (firstSetUp_ != FirstSetUp::waitingForShow) return;
  // After the first paint: the models' set-up reads storage, the journal and
  // the Sweep's last record. A window that is not drawn soon (not exposed)
  // is set up all the same.
  firstSetUp_ = FirstSetUp::waitingForPaint;
  QTimer::singleShot(kFirstPaintWaitMs, this, &MainView::firstSetUp);
}

void MainView::firstSetUp() {
  // Several paints and the fallback timer can each queue a call; the first one does the work and
  // the rest end here.
  if (firstSetUp_ == FirstSetUp::done) return;
  firstSetUp_ = FirstSetUp::done;
  setUp();
}

}  // namespace bm
