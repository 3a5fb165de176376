#include "tour/ShellTour.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/AppContext.h"
#include "app/MainView.h"
#include "app/MainWindow.h"
#include "app/PageContext.h"
#include "app/PermissionsPane.h"
#include "app/Seams.h"
#include "app/SectionLabels.h"
#include "app/SettingsWindow.h"
#include "app/WindowState.h"
#include "app/onboarding/DiskAccessStep.h"
#include "app/onboarding/OnboardingFlow.h"
#include "app/onboarding/OnboardingProgress.h"
#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "companion/CompanionPreferences.h"
#include "companion/qt/CompanionCenter.h"
#include "companion/qt/CompanionNotifier.h"
#include "disk/StorageReport.h"
#include "disk/SystemDataMeasurement.h"
#include "disk/qt/GrowthHistory.h"
#include "disk/qt/SystemDataCenter.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMSheetHost.h"
#include "kit/BMSpinner.h"
#include "kit/BMSurfaces.h"
#include "model/ScanModel.h"
#include "platform/PreferenceStore.h"
#include "scan/SpaceTree.h"
#include "screens/apps/AppsIconCache.h"
#include "screens/apps/AppsView.h"
#include "screens/assistant/IntelligenceWindowSupport.h"
#include "screens/companion/CompanionPopover.h"
#include "screens/home/ActivityView.h"
#include "screens/home/FindingsView.h"
#include "screens/map/SpaceMapStage.h"
#include "screens/map/SpaceMapToolbar.h"
#include "screens/map/SpaceMapView.h"
#include "screens/map/SunburstGeometry.h"
#include "screens/map/SunburstView.h"
#include "screens/sweep/BMReclaimMoment.h"
#include "screens/sweep/CleanupView.h"
#include "screens/today/TodayView.h"
#include "sweep/qt/SweepModel.h"
#include "tour/AccessTour.h"
#include "tour/AskTour.h"
#include "tour/FixtureDisk.h"
#include "tour/Gallery.h"
#include "tour/SettingsStatesTour.h"
#include "tour/SpaceMapTour.h"
#include "tour/Still.h"
#include "tour/TourHolds.h"
#include "vault/JournalLabels.h"
#include "vault/ReclaimJournal.h"

namespace bm {

namespace {

QString sectionName(BMSection section) {
  switch (section) {
    case BMSection::today:
      return "today";
    case BMSection::findings:
      return "findings";
    case BMSection::cleanup:
      return "cleanup";
    case BMSection::apps:
      return "apps";
    case BMSection::activity:
      return "activity";
    case BMSection::overview:
      return "overview";
    case BMSection::caches:
      return "caches";
  }
  return {};
}

// The onboarding at one step over the window's background; without a step
// it opens where the saved step says. `notifier`: the one that answers the
// companion step's question about notifications.
class OnboardingStill : public BMAuroraBackground {
 public:
  // Without a probe, the app's: whether the window's home can be listed.
  // `homeListable`: what the access rows find of the home folder itself,
  // the same answer as the probe's.
  OnboardingStill(MainView& view, std::optional<OnboardingStep> step,
                  std::optional<DiskAccessProbe> probe = std::nullopt, CompanionNotifier* notifier = nullptr,
                  bool homeListable = true, const std::function<void(OnbCompanionStep::Services&)>& companion = {}) {
    WindowModels& models = view.models();
    const HomePaths& paths = models.scan().homeContext().paths->paths();
    OnboardingFlow::Dependencies dependencies{
        &models.preferences(), &models.intelligence(),
        probe ? std::move(*probe)
              : DiskAccessProbe(models.workers(), DiskAccessProbe::homeFolderCanBeListed(paths.home)),
        OnbCompanionStep::Services::live(models.companion(), models.notifier(), paths),
        tourAccessProbes(paths, models.workers(), models.preferences(), homeListable)};
    if (notifier) dependencies.companion.notifier = notifier;
    if (companion) companion(dependencies.companion);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    flow_ = new OnboardingFlow(models.scan(), {}, std::move(dependencies), step);
    layout->addWidget(flow_);
  }

  OnboardingFlow& flow() const { return *flow_; }

 private:
  OnboardingFlow* flow_;
};

// What Linux gates on this computer, beside the access step, once it is known.
void settleAccess(OnboardingStill& still) {
  if (auto* step = still.findChild<OnbDiskAccessStep*>()) runEventsUntil([step] { return step->access().isSettled(); });
}

void writeOnboardingStates(QStringList& written, const QString& directory, MainView& view) {
  constexpr QSize size(960, 660);
  // The home folder cannot be read.
  {
    OnboardingStill still(view, OnboardingStep::access, DiskAccessProbe(view.models().workers(), [] { return false; }),
                          nullptr, false);
    settleAccess(still);
    written += writeStill(directory, "onboarding", "access-off", still, size);
  }
  // Opened again after the access step, now that the folder can be read.
  {
    PreferenceStore& preferences = view.models().preferences();
    saveOnboardingStep(preferences, OnboardingStep::access);
    OnboardingStill still(view, std::nullopt, DiskAccessProbe(view.models().workers(), [] { return true; }));
    settleAccess(still);
    written += writeStill(directory, "onboarding", "resumed", still, size);
    preferences.remove(onboardingKeys::step);
  }
  // A notification switch turned on and no service answers. (While the
  // service is looked for nothing asks the user: that moment looks as the
  // switch turned on does, so it has no picture of its own.)
  const std::pair<const char*, std::optional<bool>> answers[] = {{"notifications-refused", false}};
  for (const auto& [name, answer] : answers) {
    CompanionNotifier notifier([answer = answer](std::function<void(bool)> reply) {
      if (answer) reply(*answer);
    });
    OnboardingStill still(view, OnboardingStep::companion, std::nullopt, &notifier);
    // The notification switches wait for the tray to be on. The desktop is
    // asked before the picture is still: a still picture asks nobody.
    if (auto* step = still.findChild<OnbCompanionStep*>()) {
      step->setTray(true);
      step->setNotification(companionKeys::notifyLowDisk, true);
    }
    settleEvents();
    written += writeStill(directory, "onboarding", name, still, size);
    view.models().preferences().setBool(companionKeys::notifyLowDisk, false);
    view.models().preferences().setBool(companionKeys::tray, false);
    view.models().companion().applyTraySetting();
  }
  // An assistant found on this computer, ready to connect.
  {
    IntelligenceCenter& intelligence = view.models().intelligence();
    using Phase = IntelligenceProviderStatus::Phase;
    intelligence.showStatusesForPreview(
        {{IntelligenceProvider::claudeCode,
          {Phase::installed, std::string("/usr/local/bin/claude"), std::string("2.1.4"),
           IntelligenceLogin::signedIn("Claude account")}},
         {IntelligenceProvider::codex,
          {Phase::notInstalled, std::nullopt, std::nullopt, IntelligenceLogin::unknown()}}});
    OnboardingStill still(view, OnboardingStep::ai);
    still.flow().model().setAiChoice(IntelligenceProvider::claudeCode);
    settleEvents();
    written += writeStill(directory, "onboarding", "connect", still, size);
  }
}

// The assistant step while the programs are looked for and with the
// assistant turned off, the companion step when Linux refuses the login
// item, and the ready step with every chip on and with disk access off.
void writeOnboardingMoreStates(QStringList& written, const QString& directory, MainView& view) {
  constexpr QSize size(960, 660);
  IntelligenceCenter& intelligence = view.models().intelligence();
  using Phase = IntelligenceProviderStatus::Phase;
  const IntelligenceProviderStatus checking{Phase::checking, std::nullopt, std::nullopt, IntelligenceLogin::unknown()};
  intelligence.showStatusesForPreview(
      {{IntelligenceProvider::claudeCode, checking}, {IntelligenceProvider::codex, checking}});
  {
    OnboardingStill still(view, OnboardingStep::ai);
    settleEvents();
    written += writeStill(directory, "onboarding", "assistant-looking", still, size);
  }
  // Neither program is on this computer: the assistant stays off.
  const IntelligenceProviderStatus missing{Phase::notInstalled, std::nullopt, std::nullopt,
                                           IntelligenceLogin::unknown()};
  intelligence.showStatusesForPreview(
      {{IntelligenceProvider::claudeCode, missing}, {IntelligenceProvider::codex, missing}});
  {
    OnboardingStill still(view, OnboardingStep::ai);
    settleEvents();
    written += writeStill(directory, "onboarding", "assistant-off", still, size);
  }
  {
    // A notification switch turned on, and the desktop shows notifications.
    CompanionNotifier notifier([](std::function<void(bool)> reply) { reply(true); });
    OnboardingStill still(view, OnboardingStep::companion, std::nullopt, &notifier);
    if (auto* step = still.findChild<OnbCompanionStep*>()) {
      step->setTray(true);
      step->setNotification(companionKeys::notifyLowDisk, true);
    }
    settleEvents();
    written += writeStill(directory, "onboarding", "notifications-allowed", still, size);
    view.models().preferences().setBool(companionKeys::notifyLowDisk, false);
    view.models().preferences().setBool(companionKeys::tray, false);
    view.models().companion().applyTraySetting();
  }
  {
    const std::string refusal = tourLoginItemRefusal(view.models().scan().homeContext().paths->paths());
    OnboardingStill still(view, OnboardingStep::companion, std::nullopt, nullptr, true,
                          [refusal](OnbCompanionStep::Services& services) {
                            services.loginItemEnabled = [] { return false; };
                            services.setOpenAtLogin = [refusal](bool) -> std::optional<std::string> { return refusal; };
                          });
    // Open at login asks for the tray first.
    if (auto* step = still.findChild<OnbCompanionStep*>()) {
      step->setTray(true);
      step->setLoginItem(true);
    }
    settleEvents();
    written += writeStill(directory, "onboarding", "login-item-failed", still, size);
    view.models().preferences().setBool(companionKeys::tray, false);
    view.models().companion().applyTraySetting();
  }
  // The ready step with every chip on, and with disk access off (the home
  // folder cannot be listed) beside the others on.
  for (const auto& [name, listable] : {std::pair{"ready-chips-on", true}, std::pair{"ready-disk-access-off", false}}) {
    PreferenceStore& preferences = view.models().preferences();
    preferences.setBool(companionKeys::tray, true);
    const std::optional<IntelligenceProvider> provider = intelligence.provider();
    intelligence.setProvider(IntelligenceProvider::claudeCode);
    OnboardingStill still(view, OnboardingStep::ready,
                          DiskAccessProbe(view.models().workers(), [listable = listable] { return listable; }));
    settleEvents();
    written += writeStill(directory, "onboarding", name, still, size);
    intelligence.setProvider(provider);
    preferences.setBool(companionKeys::tray, false);
    view.models().companion().applyTraySetting();
  }
  // The statuses the pictures after these were drawn with: Claude Code found.
  intelligence.showStatusesForPreview({{IntelligenceProvider::claudeCode,
                                        {Phase::installed, std::string("/usr/local/bin/claude"), std::string("2.1.4"),
                                         IntelligenceLogin::signedIn("Claude account")}},
                                       {IntelligenceProvider::codex, missing}});
}

QStringList writeOnboardingTour(const QString& directory, MainView& view) {
  QStringList written;
  // Claude Code found where the rest of the tour finds it, not in the
  // fixture's folder of the moment.
  using Phase = IntelligenceProviderStatus::Phase;
  view.models().intelligence().showStatusesForPreview(
      {{IntelligenceProvider::claudeCode,
        {Phase::installed, std::string("/usr/local/bin/claude"), std::string("2.1.4"),
         IntelligenceLogin::signedIn("Claude account")}},
       {IntelligenceProvider::codex, {Phase::notInstalled, std::nullopt, std::nullopt, IntelligenceLogin::unknown()}}});
  for (int i = 0; i < kOnboardingStepCount; ++i) {
    OnboardingStill still(view, static_cast<OnboardingStep>(i));
    settleAccess(still);
    written += writeStill(directory, "onboarding", QString("step-%1").arg(i + 1), still, QSize(960, 660));
  }
  writeOnboardingStates(written, directory, view);
  writeOnboardingMoreStates(written, directory, view);
  return written;
}

}  // namespace

// The pane checks its folders on a worker: a picture waits for the answer.
static void checkPermissions(QWidget& root) {
  QList<PermissionStatusView*> panes = root.findChildren<PermissionStatusView*>();
  if (auto* self = qobject_cast<PermissionStatusView*>(&root)) panes << self;
  for (PermissionStatusView* pane : panes) {
    QEventLoop loop;
    QObject::connect(pane, &PermissionStatusView::refreshed, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    pane->refresh();
    loop.exec();
  }
}

// The height `window` needs to show its current tab whole at its width: a
// scrolling tab counts its content's full height.
static int wholeHeight(QWidget& window) {
  window.resize(SettingsWindow::kDefaultSize);
  if (QLayout* layout = window.layout()) layout->activate();
  auto* stack = window.findChild<QStackedWidget*>();
  QWidget* page = stack ? stack->currentWidget() : nullptr;
  if (!page) return 0;
  QWidget* content = page;
  if (auto* scroll = qobject_cast<QScrollArea*>(page); scroll && scroll->widget()) content = scroll->widget();
  const int width = stack->width();
  const int needed = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
  return stack->geometry().top() + std::max(needed, page->minimumSizeHint().height()) +
         (window.height() - stack->geometry().bottom() - 1) + 2;
}

// How much of the current tab its scroll area hides below the window.
static int hiddenHeight(QWidget& window) {
  auto* stack = window.findChild<QStackedWidget*>();
  QWidget* page = stack ? stack->currentWidget() : nullptr;
  if (!page) return 0;
  auto* scroll = qobject_cast<QScrollArea*>(page);
  if (!scroll) scroll = page->findChild<QScrollArea*>();
  return scroll && scroll->verticalScrollBar() ? scroll->verticalScrollBar()->maximum() : 0;
}

QStringList writeStill(const QString& directory, const QString& area, const QString& name, QWidget& window, QSize size,
                       const std::function<void()>& prepare) {
  return writeStills(QDir(directory).filePath(area), name, [&](bool dark) {
    if (prepare) prepare();
    StoppedClock clock;
    return drawStill(window, dark, {.size = size});
  });
}

namespace {

// Runs the main thread's events until `done` holds; false when `limitMs`
// passed first.
bool waitFor(const std::function<bool()>& done, qint64 limitMs = 120'000) {
  if (!runEventsUntil(done, limitMs)) return false;
  // What the models just published reaches the views on the next turns.
  settleEvents();
  return true;
}

// The window drawn through the app's own models over the fixture home, one
// moment after the other: the first start, a Sweep held part-way, the full
// scan held before it starts, everything measured, the map by owner app and
// with the assistant's suggestions, the reclaim over the whole window, the
// page after it, Put Back from Activity, and the confirmation of a big
// reclaim. Every picture waits for its moment and starts from a window
// without a sheet or the Ask palette open.
class ShellTour {
 public:
  ShellTour(const QString& directory, AppState& appState, AppContext& context)
      : directory_(directory),
        appState_(appState),
        context_(context),
        holds_(context),
        window_(appState, holds_.dependencies()),
        view_(*window_.mainView()) {
    view_.state().setShowOnboarding(false);
    view_.setUp();
    // Shown once, still, before the first picture: its first showing fits
    // the window to the screen, which would make the first picture smaller
    // than the others. Hidden again, it changes no figure while nobody looks.
    renderContext::set(&window_, {BMScheme::light, false, false, true});
    window_.setAttribute(Qt::WA_DontShowOnScreen);
    window_.show();
    settleEvents();
    window_.hide();
    settleEvents();
  }
  ~ShellTour() { holds_.release(); }

  QStringList run() {
    walk();
    written_ += writeOnboardingTour(directory_, view_);
    return written_;
  }

 private:
  static constexpr QSize kSize{1240, 800};

  QStringList walk() {
    WindowModels& models = view_.models();
    SweepModel* sweep = models.sweep();
    if (!sweep) return written_;
    SystemDataCenter& systemData = models.systemData();
    systemData.refreshIfStale(SystemDataCenter::maxAgeSeconds);
    // The app's first free-space reading, as its launch takes one.
    models.growth().takeReading();
    if (!waitFor([&] {
          return models.scan().storage() && systemData.measurement() && !systemData.isMeasuring() &&
                 (models.growth().latest() || !models.growth().filePath());
        }))
      note("the storage report, the System Data measurement or the first free-space reading");
    take("today", "first-start", BMSection::today);
    writeDiskFigures();

    view_.startSweep();
    holds_.advance(9);
    if (!waitFor([&] { return holds_.parked().waiting() == 2 && sweep->finishedKinds().size() == 4; }))
      return note("the quick look's other kinds");
    holds_.parked().open();
    const auto quickLookHeld = [&] {
      return sweep->stage() == SweepStage::sweeping && holds_.quickLook().waiting() == 2 && sweep->currentPath();
    };
    if (!waitFor(quickLookHeld)) return note("the quick look held part-way");
    letClocksTick();
    take("today", "measuring", BMSection::today);
    take("main", "cleanup-sweeping", BMSection::cleanup);

    holds_.advance(32);
    holds_.quickLook().open();
    const auto fullScanHeld = [&] {
      return sweep->stage() == SweepStage::results && sweep->stillMeasuringKinds().empty() &&
             holds_.fullScan().waiting() == 1 && !models.worth().isRunning() && appsSettled(models);
    };
    if (!waitFor(fullScanHeld)) return note("the full scan held before it starts");
    take("today", "sweeping", BMSection::today);

    holds_.advance(20);
    holds_.fullScan().open();
    if (!waitFor([&] { return everythingMeasured(models); })) return note("every measurement finished");
    take("today", "results", BMSection::today);
    writeDiskFigures();
    for (BMSection section : sidebarSections) take("main", sectionName(section), section);
    // Each page in the smallest window the app allows: nothing is cut off
    // or hidden under a bar.
    for (BMSection section : sidebarSections)
      take("main", sectionName(section) + "-smallest", section, view_.minimumContentSize());
    takeOtherViews();
    written_ += writeStill(directory_, "main", "system-data", window_, kSize, [this] {
      clean();
      view_.state().setSection(BMSection::today);
      view_.openStorage();
    });
    takeAssistant();
    takeDepartedApp();
    takeOwners();
    takeAssistantReview();

    reclaimAndPutBack(*sweep);
    takeFindingsStates();
    takeStoppedShort();
    // Last but for the large confirmation, so no picture after it meets the
    // Sweep it stopped.
    takeStoppedPartWay(*sweep);
    takeRelaunched();
    takeSweptAgain(*sweep);
    // Drawn only where the disk has room for its model: last, so whether it
    // was drawn changes no other picture.
    takeLargeConfirm(*sweep);
    return written_;
  }

  // The app opened again a day later: its Sweep reads back the record the
  // last one left, and Today shows it until a new Sweep runs. The same
  // journal holds the moves made before.
  void takeRelaunched() {
    TourHolds later(context_, &holds_.journal());
    later.advance(holds_.now().secondsSince1970 - later.now().secondsSince1970 + 26 * 3600.0);
    MainWindow window(appState_, later.dependencies());
    MainView& view = *window.mainView();
    view.state().setShowOnboarding(false);
    view.setUp();
    renderContext::set(&window, {BMScheme::light, false, false, true});
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    settleEvents();
    window.hide();
    WindowModels& models = view.models();
    SweepModel* sweep = models.sweep();
    if (!sweep || !sweep->lastRecord()) return static_cast<void>(note("the last Sweep's record, read back"));
    // Nothing measures the home or the apps until a Sweep: only the disk.
    AppsSeam* apps = models.uninstall();
    if (!waitFor([&] { return models.scan().storage() && (!apps || !apps->isScanning()); }))
      return static_cast<void>(note("the window opened again"));
    clearFinishedJobs();
    written_ += writeStill(directory_, "today", "idle-last", window, kSize, [&view] {
      view.state().setSection(BMSection::today);
      settleEvents();
    });
    later.release();
  }

  // A Sweep started again from `section`, held while the quick look still
  // reads two kinds; false, said, when it never got there.
  bool sweepHeldPartWay(SweepModel& sweep, BMSection section, const std::string& again) {
    holds_.parked().close();
    holds_.quickLook().close();
    clearFinishedJobs();
    view_.state().setSection(section);
    view_.startSweep();
    if (!waitFor([&] { return holds_.parked().waiting() == 2 && sweep.finishedKinds().size() == 4; })) {
      note(("the quick look's other kinds, " + again).c_str());
      return false;
    }
    holds_.parked().open();
    if (!waitFor([&] {
          return sweep.stage() == SweepStage::sweeping && holds_.quickLook().waiting() == 2 && sweep.currentPath();
        })) {
      note(("the quick look held part-way, " + again).c_str());
      return false;
    }
    return true;
  }

  // A whole Sweep run again once all the Sweep's reclaim had come back: the
  // Sweep page's card speaks of the new Sweep, which moved nothing.
  void takeSweptAgain(SweepModel& sweep) {
    if (!sweepHeldPartWay(sweep, BMSection::cleanup, "a third time")) return;
    // Time passes while the quick look reads, as it did the first time.
    holds_.advance(41);
    holds_.quickLook().open();
    WindowModels& models = view_.models();
    if (!waitFor([&] { return sweep.stage() == SweepStage::results && everythingMeasured(models); }))
      return static_cast<void>(note("the Sweep run again"));
    clearFinishedJobs();
    take("main", "cleanup-swept-again", BMSection::cleanup);
  }

  // Today after the window's Stop, while the quick look still read two
  // kinds: what it measured stays, and the card names what went unread.
  void takeStoppedPartWay(SweepModel& sweep) {
    // The home measured whole as it is now (the large model, where one was
    // made, has gone again), so Today's figures are true of it.
    ScanModel& scan = view_.models().scan();
    holds_.stopScansAtTheLimit(false);
    scan.startScan(DistributionMode::direct, true, 30);
    if (!waitFor([&] { return !scan.isScanning(); })) return static_cast<void>(note("the home measured again"));
    if (!sweepHeldPartWay(sweep, BMSection::today, "a second time")) return;
    view_.stopAll();
    holds_.quickLook().open();
    WindowModels& models = view_.models();
    if (!waitFor([&] {
          return sweep.stage() == SweepStage::results && !models.scan().isScanning() && !models.worth().isRunning() &&
                 !models.systemData().isMeasuring();
        }))
      return static_cast<void>(note("the Sweep stopped part-way"));
    clearFinishedJobs();
    take("today", "stopped-part-way", BMSection::today);
  }

  // The live figures that the pictures show, beside them: the hour the
  // window's clock stands on and the real disk's figures, byte for byte. Two
  // runs whose figures agree draw the same pictures.
  void writeDiskFigures() {
    WindowModels& models = view_.models();
    QFile file(QDir(directory_).filePath("disk-figures.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QTextStream out(&file);
    out << "clock " << static_cast<qint64>(holds_.now().secondsSince1970) << "\n";
    if (const std::optional<StorageReport>& storage = models.scan().storage())
      out << "capacity " << storage->totalCapacity << "\navailable " << storage->available << "\nreserved "
          << storage->reservedBytes << "\n";
    if (const std::optional<SystemDataMeasurement>& measured = models.systemData().measurement()) {
      for (const auto& [kind, bytes] : measured->locations)
        out << "system " << static_cast<int>(kind) << " " << bytes << "\n";
    }
    if (const std::optional<GrowthSample>& latest = models.growth().latest())
      out << "reading " << latest->free << " " << latest->available << "\n";
    // The fixture home's own blocks move by a few kilobytes from one tree to
    // the next (the file system's bookkeeping), which reorders the map's
    // rings.
    if (const std::shared_ptr<const SpaceTree>& tree = models.scan().spaceTree())
      out << "home " << spaceTreeFigure(*tree) << "\n";
  }

  // Views that read the clock once a second show the tour's clock moved on.
  static void letClocksTick() {
    QElapsedTimer timer;
    timer.start();
    waitFor([&] { return timer.elapsed() > 1100; });
  }

  // A picture the tour leaves out on purpose, and why; the tour goes on.
  static void leftOut(const char* picture, const char* why) {
    std::fprintf(stderr, "The shell tour left out %s: %s.\n", picture, why);
  }

  QStringList note(const char* what) {
    std::fprintf(stderr, "The shell tour stopped: it waited in vain for %s.\n", what);
    return written_;
  }

  static bool appsSettled(WindowModels& models) {
    AppsSeam* apps = models.uninstall();
    return !apps || (apps->hasScanned() && !apps->isScanning());
  }

  static bool everythingMeasured(WindowModels& models) {
    const ScanModel& scan = models.scan();
    return !scan.isScanning() && scan.hasScanned() && scan.spaceTree() && !models.worth().isRunning() &&
           appsSettled(models) && appsSizeRecorded(models) && models.stages().isComplete() &&
           !models.systemData().isMeasuring() && sweepCounted(models);
  }

  // Every Sweep tile knows the items its reclaim would move (planned after
  // it lands), which the bar and Today's confirmation say.
  static bool sweepCounted(WindowModels& models) {
    const SweepModel* sweep = models.sweep();
    return !sweep || std::none_of(sweep->tiles().begin(), sweep->tiles().end(),
                                  [](const SweepTile& tile) { return tile.awaitsItemCount(); });
  }

  // The apps' measured size reaches the scan model a moment after it
  // settles (the window saves it once it stops changing): the Ask
  // palette's facts name it.
  static bool appsSizeRecorded(WindowModels& models) {
    AppsSeam* apps = models.uninstall();
    const std::optional<uint64_t> total = apps ? apps->totalAppSize() : std::nullopt;
    return !total || *total == 0 || models.scan().applicationsBytes() == total;
  }

  TodayView* todayView() const {
    QWidget* page = view_.currentPage();
    if (auto* today = qobject_cast<TodayView*>(page)) return today;
    return page ? page->findChild<TodayView*>() : nullptr;
  }

  // No sheet, no Ask palette, no confirmation left from the picture before.
  void clean() {
    if (TodayView* today = todayView()) today->cancelConfirm();
    view_.state().setShowSystemData(false);
    view_.state().setCleanupShowsCatalog(false);
    view_.dismissSheet();
    for (BMSheetHost* host : view_.findChildren<BMSheetHost*>())
      if (host->isPresenting()) host->dismiss();
    view_.models().intelligence().setAskPresented(false);
    settleEvents();
  }

  void take(const QString& area, const QString& name, BMSection section, QSize size = kSize) {
    written_ += writeStill(directory_, area, name, window_, size, [this, section, size] {
      clean();
      view_.state().setSection(section);
      // The Apps rows ask for their icons as they first paint, and a worker
      // decodes them: the picture waits for every icon asked for.
      if (section == BMSection::apps) {
        StoppedClock clock;
        drawStill(window_, false, {.size = size});
        AppsView* apps = window_.findChild<AppsView*>();
        waitFor([apps] { return !apps || apps->icons().idle(); }, 10'000);
      }
    });
  }

  // Presses the button of the page that is named `name`, as a click would.
  void press(const QString& name) {
    QWidget* page = view_.currentPage();
    if (!page) return;
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
      if (button->accessibleName() == name && button->isVisibleTo(page)) return button->click();
  }

  // The same window in its other views: the map as a list, All caches, and
  // the Sweep page asking before it empties the Trash.
  void takeOtherViews() {
    written_ += writeStill(directory_, "main", "findings-list", window_, kSize, [this] {
      clean();
      view_.state().setSection(BMSection::findings);
      press("List");
    });
    press("Map");
    written_ += writeStill(directory_, "main", "caches", window_, kSize, [this] {
      clean();
      view_.state().setSection(BMSection::caches);
    });
    written_ += writeStill(directory_, "main", "cleanup-empty-trash", window_, kSize, [this] {
      clean();
      view_.state().setSection(BMSection::cleanup);
      QWidget* page = view_.currentPage();
      auto* cleanup = qobject_cast<CleanupView*>(page);
      if (!cleanup && page) cleanup = page->findChild<CleanupView*>();
      if (cleanup) cleanup->confirmEmptyTrash();
    });
    clean();
  }

  // The offer of an assistant found on this computer, then Ask open over the
  // Today page.
  void takeAssistant() {
    IntelligenceCenter& intelligence = view_.models().intelligence();
    const std::optional<IntelligenceProvider> chosen = intelligence.provider();
    written_ += writeStill(directory_, "main", "assistant-offer", window_, kSize, [this, &intelligence] {
      clean();
      view_.state().setSection(BMSection::today);
      using Phase = IntelligenceProviderStatus::Phase;
      intelligence.showStatusesForPreview(
          {{IntelligenceProvider::claudeCode,
            {Phase::installed, std::string("/usr/local/bin/claude"), std::string("2.1.4"),
             IntelligenceLogin::signedIn("Claude account")}},
           {IntelligenceProvider::codex,
            {Phase::notInstalled, std::nullopt, std::nullopt, IntelligenceLogin::unknown()}}});
      if (IntelligenceWindowSupport* support = view_.assistantSupport()) support->offer();
    });
    written_ += writeStill(directory_, "main", "ask-open", window_, kSize, [this, &intelligence] {
      clean();
      intelligence.setProvider(IntelligenceProvider::claudeCode);
      intelligence.presentAsk(std::nullopt);
    });
    clean();
    // The palette's phases over the same window.
    written_ += writeAskStates(view_, [this](const QString& state, const std::function<void()>& prepare) {
      return writeStill(directory_, "ask", state, window_, kSize, [this, prepare] {
        clean();
        prepare();
      });
    });
    clean();
    intelligence.setProvider(chosen);
    settleEvents();
  }

  // The companion's popover while the Sweep has something to bring back,
  // with the departed app's leftovers and the Trash as its other pictures
  // show them.
  void takeCompanion() {
    WindowModels& models = view_.models();
    CompanionCenter& companion = models.companion();
    companion.refreshTrash();
    if (!waitFor([&] { return companion.trashBytes().has_value(); })) note("the Trash measured for the companion");
    // The popover exists only while the tray is on, and then the companion
    // watches; only for this picture, so the later ones see no batches.
    companion.startWatching();
    // On the popup's own surface, as the companion's other pictures are.
    written_ += writeGalleryEntries(QDir(directory_).filePath("companion"),
                                    {{"popover-sweep-ready", 0, [this, &models] {
                                        return new CompanionPopover(models.companion(), models.growth(),
                                                                    [this] { return holds_.now(); }, {});
                                      }}});
    companion.stopWatching();
    settleEvents();
  }

  // Today once the companion has found what an app removed ten days ago
  // left in the fixture home: the departed-app card joins the cards row.
  void takeDepartedApp() {
    CompanionCenter& companion = view_.models().companion();
    companion.checkDepartedApps(holds_.now());
    if (!waitFor([&] { return companion.leftoverApps().has_value(); }, 30'000)) {
      note("the leftovers of the departed app");
      return;
    }
    take("today", "departed-app", BMSection::today);
    takeCompanion();
    // The later pictures show the row without it.
    companion.dismissDeparted(companion.leftoverApps()->id());
    settleEvents();
  }

  // Claude Code chosen once the full scan is in, and the review of big
  // folders after every scan switched on: Today while the assistant reviews
  // the fixture home's big folder (held before it reads the folder), then
  // with the review done and the Sweep page with what it suggested. The
  // fixture home's Claude Code is a stand-in program. Then the assistant is
  // switched off again; what it suggested stays, as it does in the app.
  void takeAssistantReview() {
    WindowModels& models = view_.models();
    IntelligenceCenter& intelligence = models.intelligence();
    AIReviewModel* reviews = models.assistantReview().reviews();
    if (!reviews) return;
    const std::optional<IntelligenceProvider> chosen = intelligence.provider();
    intelligence.setProvider(IntelligenceProvider::claudeCode);
    reviews->setMode(AIReviewMode::automatic);
    const auto held = [&] {
      const int64_t asking = std::min<int64_t>(reviews->automaticTotal(), AIReviewModel::maxConcurrentReviews);
      return reviews->isAutomaticRunning() && asking > 0 && holds_.folderReview().waiting() == asking;
    };
    if (!waitFor(held)) {
      note("the assistant's review of big folders held part-way");
    } else {
      take("today", "ai-reviewing", BMSection::today);
      holds_.folderReview().open();
      if (!waitFor([&] { return !reviews->isAutomaticRunning() && models.stages().isComplete(); })) {
        note("the assistant's review of big folders to finish");
      } else {
        take("today", "ai-reviewed", BMSection::today);
        take("main", "cleanup-ai-reviewed", BMSection::cleanup);
        if (!reviews->results().empty()) takeReviewedOnMap(reviews->results().front().root);
      }
    }
    reviews->setMode(std::nullopt);
    intelligence.setProvider(chosen);
    // The later pictures are of a home no assistant looked at: with the
    // provider gone again, its suggestions go too, or Today would offer
    // them from "your assistant".
    if (!chosen) reviews->dropMovedPaths(reviews->suggestedPaths());
    settleEvents();
  }

  // The map on the window's findings page, once it is drawn.
  SpaceMapView* mapView() {
    view_.state().setSection(BMSection::findings);
    settleEvents();
    QWidget* page = view_.currentPage();
    auto* map = qobject_cast<SpaceMapView*>(page);
    return map || !page ? map : page->findChild<SpaceMapView*>();
  }

  // The map grouped by the apps that keep its folders, as the toolbar's
  // "Owner app" does it; the sidebar's legend names the owner colours.
  void takeOwners() {
    const auto pick = [this](int grouping) {
      SpaceMapView* map = mapView();
      SpaceMapToolbar* toolbar = map ? map->toolbar() : nullptr;
      QAbstractButton* segment = toolbar ? toolbar->groupingPicker()->segmentButton(grouping) : nullptr;
      if (!segment) return false;
      segment->click();
      // The click queues the refresh that shows the spinner: waiting before
      // it ran would take the map before its owners were matched.
      settleEvents();
      return waitFor([toolbar] { return !toolbar->spinner()->isVisibleTo(toolbar); });
    };
    if (!pick(1)) return static_cast<void>(note("the map grouped by owner app"));
    take("main", "findings-owners", BMSection::findings);
    pick(0);
  }

  // The folder the assistant reviewed, clicked on the map: the inspector
  // offers its suggestions, and the legend names who made them.
  void takeReviewedOnMap(const std::string& root) {
    SpaceMapView* map = mapView();
    SunburstView* rings = map && map->stage() ? map->stage()->view() : nullptr;
    const std::shared_ptr<const SpaceMapGraph> graph = rings ? rings->graph() : nullptr;
    if (!graph) return static_cast<void>(note("the map of the reviewed home"));
    const auto found = graph->byKey.find("p:" + root);
    const std::optional<QPointF> point =
        found == graph->byKey.end()
            ? std::nullopt
            : sunburst::previewAnchor(*graph, found->second, rings->shownWindow(), rings->diameter());
    if (!point) return static_cast<void>(note("the reviewed folder on the map"));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent click(type, *point, rings->mapToGlobal(*point), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(rings, &click);
    }
    settleEvents();
    written_ += writeStill(directory_, "main", "findings-ai-reviewed", window_, kSize, [this] {
      clean();
      view_.state().setSection(BMSection::findings);
    });
  }

  // Today asking before it moves more than 20 GB. The fixture home's model
  // folder is small: for this picture it holds one model more, 20.2 GB of
  // allocated blocks (never written), which goes again after. Only where the
  // disk keeps room to spare.
  void takeLargeConfirm(SweepModel& sweep) {
    const char* fixture = std::getenv("BM_HOME");
    if (!fixture || !*fixture) return;
    // Runs beside others on one disk (the tests' shards) must not take 20 GB
    // of it from under them.
    if (std::getenv("BM_TOUR_NO_LARGE_FILES")) return leftOut("today/confirm", "this run makes no large files");
    constexpr uint64_t kModelBytes = 20'200'000'000ULL;
    constexpr uint64_t kLeftOver = 6'000'000'000ULL;
    const std::string folder = std::string(fixture) + "/.ollama/models/blobs";
    const std::string model = folder + "/sha256-9b1c47e2";
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0 ||
        static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < kModelBytes + kLeftOver)
      return leftOut("today/confirm", "the disk has less than 26.2 GB free");
    const int fd = ::open(model.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return leftOut("today/confirm", "no model of 20.2 GB could be made in the fixture home");
    const bool made = ::posix_fallocate(fd, 0, static_cast<off_t>(kModelBytes)) == 0;
    // Pulled a week ago, like the fixture's other model.
    const auto week = static_cast<time_t>(holds_.now().secondsSince1970 - 7 * 86400.0);
    const timespec times[2] = {{week, 0}, {week, 0}};
    ::futimens(fd, times);
    ::close(fd);
    if (!made) {
      leftOut("today/confirm", "the disk could not give a model of 20.2 GB its blocks");
    } else {
      holds_.stopScansAtTheLimit(false);
      // Put Back from Activity may still be bringing the last items home.
      WorkCenter& center = view_.models().workCenter();
      waitFor([&center] {
        const std::vector<WorkCenter::Job> jobs = center.jobs();
        return std::none_of(jobs.begin(), jobs.end(), [](const WorkCenter::Job& job) { return job.isRunning(); });
      });
      clearFinishedJobs();
      WindowModels& models = view_.models();
      // The disk holds the model too, the home is measured whole again with
      // it, and System Data read against both: the page's figures agree
      // with what is ticked.
      setFixtureDiskTaken(kModelBytes);
      ScanModel& scan = models.scan();
      scan.refreshStorage(true);
      scan.startScan(DistributionMode::direct, true, 30);
      waitFor([&] { return !scan.isScanning(); });
      SystemDataCenter& systemData = models.systemData();
      waitFor([&] { return !systemData.isMeasuring(); });
      systemData.refreshIfStale(0);
      waitFor([&] { return !systemData.isMeasuring(); });
      clearFinishedJobs();
      view_.state().setSection(BMSection::today);
      view_.startSweep();
      if (waitFor([&] {
            return sweep.stage() == SweepStage::results && sweep.stillMeasuringKinds().empty() &&
                   everythingMeasured(models);
          })) {
        for (const SweepTile& tile : sweep.tiles())
          if (SweepTile::isTickable(tile.kind) && tile.bytes > 0 && !sweep.selection().contains(tile.kind))
            sweep.toggleKind(tile.kind);
        settleEvents();
        if (sweep.selectedBytes() > 20'000'000'000ULL) {
          written_ += writeStill(directory_, "today", "confirm", window_, kSize, [this] {
            clean();
            view_.state().setSection(BMSection::today);
            settleEvents();
            if (TodayView* today = todayView()) today->reclaimPressed();
            settleEvents();
          });
          // "Move to the Trash": the moment says what the free space will be
          // once the Trash is emptied; then everything is put back.
          clean();
          takeLargeMoved(sweep);
        } else {
          note("a selection of more than 20 GB");
        }
      } else {
        note("the Sweep with a model of 20.2 GB");
      }
      clean();
    }
    ::unlink(model.c_str());
    setFixtureDiskTaken(0);
    if (made) {
      // The disk and the home as they are again, for the pictures after these.
      ScanModel& scan = view_.models().scan();
      scan.refreshStorage(true);
      scan.startScan(DistributionMode::direct, true, 30);
      waitFor([&] { return !scan.isScanning(); });
      clearFinishedJobs();
    }
  }

  // The confirmed reclaim of the large selection, as the dialog's "Move to
  // the Trash" starts it, and its moment; then Put Back brings it all home.
  void takeLargeMoved(SweepModel& sweep) {
    view_.reclaim();
    if (!waitFor([&] { return sweep.stage() == SweepStage::done && moment() && moment()->done(); }))
      return static_cast<void>(note("the large reclaim to finish"));
    written_ += writeStill(directory_, "main", "reclaim-moment-large", window_, kSize, freshFontFaces);
    BMReclaimMoment* shown = moment();
    shown->putBackAll();
    if (!waitFor([&] { return shown->message().has_value() && !shown->isPuttingBack(); }))
      note("Put Back of the large reclaim");
    shown->close();
    waitFor([&] { return sweep.stage() == SweepStage::results && !moment(); });
    clearFinishedJobs();
  }

  // A finished job's card goes on a timer that a slow run may not reach:
  // gone before the next picture in every run.
  void clearFinishedJobs() {
    WorkCenter& center = view_.models().workCenter();
    std::vector<Uuid> finished;
    for (const WorkCenter::Job& job : center.jobs())
      if (!job.isRunning()) finished.push_back(job.id);
    for (const Uuid& id : finished) center.remove(id);
    settleEvents();
  }

  // A home scan that stops at its time limit: the ring's legend marks the
  // home folder's size as a lower bound and the rest as partly unread.
  void takeStoppedShort() {
    ScanModel& scan = view_.models().scan();
    clearFinishedJobs();
    holds_.stopScansAtTheLimit();
    view_.state().setSection(BMSection::today);
    scan.startScan(DistributionMode::direct, true, 30);
    if (!waitFor([&] { return !scan.isScanning() && scan.wasTruncated(); }))
      return static_cast<void>(note("a home scan stopped at its time limit"));
    take("today", "home-at-least", BMSection::today);
  }

  // The moment on screen (one that left waits to be deleted, hidden).
  BMReclaimMoment* moment() const {
    for (BMReclaimMoment* shown : view_.findChildren<BMReclaimMoment*>())
      if (!shown->isHidden()) return shown;
    return nullptr;
  }

  // The reclaim moves the fixture home's ticked kinds to its own Trash;
  // never run over a real home folder.
  void reclaimAndPutBack(SweepModel& sweep) {
    const char* fixture = std::getenv("BM_HOME");
    if (!fixture || !*fixture) return;
    // What Today offers ticked, as its Reclaim button moves it: the pictures
    // before show that selection.
    if (sweep.selectedTiles().empty()) return;
    view_.state().setSection(BMSection::today);
    // At the moment Activity's pictures date the Sweep.
    holds_.advance(tourMoment().addingSeconds(fixtureReclaimAfter).secondsSince(holds_.now()));
    view_.reclaim();
    if (!waitFor([&] { return sweep.stage() == SweepStage::done && moment() && moment()->done(); }))
      return static_cast<void>(note("the reclaim to finish"));
    // Which amounts the moment showed on the way depends on timing; its
    // figure is drawn from fresh font faces.
    written_ += writeStill(directory_, "main", "reclaim-moment", window_, kSize, freshFontFaces);
    written_ += writeStill(directory_, "main", "reclaim-empty-trash", window_, kSize, [this] {
      freshFontFaces();
      if (BMReclaimMoment* shown = moment()) shown->confirmEmptyTrash();
    });
    if (BMReclaimMoment* shown = moment()) {
      if (BMSheetHost* sheets = shown->sheetHost()) sheets->dismiss();
      shown->close();
    }
    WindowModels& models = view_.models();
    if (!waitFor([&] { return sweep.stage() == SweepStage::results && !moment() && everythingMeasured(models); }))
      return static_cast<void>(note("the page after the reclaim"));
    clearFinishedJobs();
    take("today", "done", BMSection::today);
    take("activity", "reclaimed", BMSection::activity);

    auto* activity = qobject_cast<ActivityView*>(view_.currentPage());
    if (!activity) activity = view_.findChild<ActivityView*>();
    const std::optional<JournalEntry> entry = models.journal().entries().empty()
                                                  ? std::nullopt
                                                  : std::optional<JournalEntry>(models.journal().entries().front());
    if (!activity || !entry) return;
    activity->startPutBack(entry->id, std::nullopt);
    if (!waitFor([&] { return activity->note(entry->id).has_value(); }))
      return static_cast<void>(note("Put Back from Activity"));
    take("activity", "put-back", BMSection::activity);
  }

  // A fresh scan of the home, with everything that follows it measured.
  bool rescan() {
    WindowModels& models = view_.models();
    ScanModel& scan = models.scan();
    scan.startScan(DistributionMode::direct, true, 30);
    return waitFor([&] { return !scan.isScanning() && everythingMeasured(models); });
  }

  // No running job is left, and no finished job's card.
  void finishJobs() {
    WorkCenter& center = view_.models().workCenter();
    waitFor([&center] {
      const std::vector<WorkCenter::Job> jobs = center.jobs();
      return std::none_of(jobs.begin(), jobs.end(), [](const WorkCenter::Job& job) { return job.isRunning(); });
    });
    clearFinishedJobs();
  }

  // The listed finding at `path`, once the list holds it.
  std::optional<Finding> listed(const std::string& path) const {
    for (const Finding& finding : view_.models().scan().rankedFindings())
      if (finding.url == path) return finding;
    return std::nullopt;
  }

  // The findings in the window as a list, through the window's own scan:
  // the fixture home's VMs folder ticked; refused once it became a Git
  // working tree; checked (the check held before it starts); asked for; the
  // move held before it starts; its outcome, offering Put Back; put back;
  // then moved again, and the Trash's own row opened. Put Back brings the
  // folder home after, and the folders' times are set back, so the pictures
  // after these find the home as it was. Never over a real home folder.
  void takeFindingsStates() {
    const char* fixture = std::getenv("BM_HOME");
    if (!fixture || !*fixture) return;
    WindowModels& models = view_.models();
    ScanModel& scan = models.scan();
    const std::string home = scan.homeContext().paths->paths().home;
    const std::string folder = home + "/VMs";
    const std::string trash = scan.homeContext().paths->paths().trash;
    struct stat folderTimes {
    }, homeTimes{};
    if (::stat(folder.c_str(), &folderTimes) != 0 || ::stat(home.c_str(), &homeTimes) != 0) return;
    finishJobs();
    if (!rescan() || !listed(folder)) return static_cast<void>(note("the fixture home's VMs folder in the findings"));
    view_.state().setSection(BMSection::findings);
    settleEvents();
    press("List");
    const auto tick = [&] {
      const std::optional<Finding> finding = listed(folder);
      if (finding && !scan.selection().contains(finding->url)) scan.toggleSelection(*finding);
      settleEvents();
      return finding.has_value();
    };
    tick();
    take("main", "findings-ticked", BMSection::findings);

    // Become a working tree after the scan: the check refuses the folder.
    const QString repository = QString::fromStdString(folder + "/.git");
    QDir().mkpath(repository);
    scan.planSelectedFindings();
    const bool refused =
        waitFor([&] { return scan.stage() == ScanStage::browsing; }) && scan.deniedPaths().contains(folder);
    QDir(repository).removeRecursively();
    finishJobs();
    if (refused) take("main", "findings-refused", BMSection::findings);
    scan.setPageNotice(std::nullopt);
    scan.clearSelection();

    // A new scan forgets the refusal.
    if (!rescan() || !tick()) return restoreFindings(folder, folderTimes, home, homeTimes);
    holds_.scanWork().hold();
    scan.planSelectedFindings();
    settleEvents();
    if (scan.stage() == ScanStage::planning && holds_.scanWork().waiting() > 0)
      take("main", "reclaim-planning", BMSection::findings);
    holds_.scanWork().release();
    if (!waitFor([&] { return scan.stage() != ScanStage::planning; }) || scan.stage() != ScanStage::confirming) {
      note("the check before the findings move");
      return restoreFindings(folder, folderTimes, home, homeTimes);
    }
    // The check's finished card goes on a timer.
    clearFinishedJobs();
    // The sheet lies over the page: nothing may dismiss it before the picture.
    written_ += writeStill(directory_, "main", "findings-confirm", window_, kSize,
                           [this] { view_.state().setSection(BMSection::findings); });
    holds_.scanWork().hold();
    scan.confirmReclaim(journalLabel(JournalLabel::findings));
    settleEvents();
    if (scan.stage() == ScanStage::working && holds_.scanWork().waiting() > 0) {
      take("main", "reclaim-working", BMSection::findings);
      // The same move from another page: the sidebar's job card says how it
      // goes and offers Stop.
      take("main", "job-running", BMSection::today);
    }
    holds_.scanWork().release();
    if (!waitFor([&] { return scan.stage() == ScanStage::result && everythingMeasured(models); })) {
      note("the findings move to finish");
      return restoreFindings(folder, folderTimes, home, homeTimes);
    }
    finishJobs();
    take("main", "reclaim-result", BMSection::findings);

    // "Put it all back", as the result's button does it; held once its
    // first item is back, the card says it is putting files back.
    bool back = false;
    holds_.putBack().close();
    scan.putBack([&back](const PutBackSummary&) { back = true; });
    if (waitFor([&] { return scan.isPuttingBack() && holds_.putBack().waiting() > 0; }, 30'000))
      take("main", "reclaim-putting-back", BMSection::findings);
    else
      note("Put Back from the findings held part-way");
    holds_.putBack().open();
    if (!waitFor([&] { return back && !scan.isPuttingBack() && scan.stage() == ScanStage::browsing; })) {
      note("Put Back from the findings");
      return restoreFindings(folder, folderTimes, home, homeTimes);
    }
    finishJobs();
    take("main", "findings-put-back", BMSection::findings);
    scan.setPageNotice(std::nullopt);

    // Moved again and back to the list: a new scan finds it in the Trash.
    if (tick()) {
      scan.planSelectedFindings();
      if (waitFor([&] { return scan.stage() == ScanStage::confirming; })) {
        scan.confirmReclaim(journalLabel(JournalLabel::findings));
        if (waitFor([&] { return scan.stage() == ScanStage::result && everythingMeasured(models); })) {
          scan.returnToBrowsing();
          finishJobs();
          if (rescan() && listed(trash)) {
            scan.setExpandedPath(trash);
            take("main", "findings-in-trash", BMSection::findings);
            scan.setExpandedPath(std::nullopt);
          } else {
            note("the Trash among the findings");
          }
          putBackNewest();
        }
      }
    }
    restoreFindings(folder, folderTimes, home, homeTimes);
  }

  // The newest entry of the journal put back, from Activity.
  void putBackNewest() {
    WindowModels& models = view_.models();
    const std::vector<JournalEntry> entries = models.journal().entries();
    if (entries.empty()) return;
    view_.state().setSection(BMSection::activity);
    settleEvents();
    auto* activity = qobject_cast<ActivityView*>(view_.currentPage());
    if (!activity) activity = view_.findChild<ActivityView*>();
    if (!activity) return;
    activity->startPutBack(entries.front().id, std::nullopt);
    if (!waitFor([&] { return activity->note(entries.front().id).has_value(); }))
      note("Put Back of the findings from Activity");
    finishJobs();
  }

  // The window as the pictures after the findings' expect it: the map, no
  // tick, no notice, the folder's and the home's times as they were.
  void restoreFindings(const std::string& folder, const struct stat& folderTimes, const std::string& home,
                       const struct stat& homeTimes) {
    ScanModel& scan = view_.models().scan();
    holds_.scanWork().release();
    if (scan.stage() == ScanStage::confirming || scan.stage() == ScanStage::planning) scan.stopWork();
    waitFor([&] { return scan.stage() != ScanStage::working; });
    scan.returnToBrowsing();
    scan.setExpandedPath(std::nullopt);
    scan.clearSelection();
    scan.setPageNotice(std::nullopt);
    view_.state().setSection(BMSection::findings);
    settleEvents();
    press("Map");
    finishJobs();
    for (const auto& [path, times] : {std::pair{&folder, &folderTimes}, std::pair{&home, &homeTimes}}) {
      const timespec kept[2] = {times->st_atim, times->st_mtim};
      ::utimensat(AT_FDCWD, path->c_str(), kept, AT_SYMLINK_NOFOLLOW);
    }
  }

  QString directory_;
  AppState& appState_;
  AppContext& context_;
  TourHolds holds_;
  MainWindow window_;
  MainView& view_;
  QStringList written_;
};

}  // namespace

QStringList writeShellTour(const QString& directory, AppState& appState, AppContext& context) {
  QStringList written = ShellTour(directory, appState, context).run();

  SettingsWindow settings(context,
                          tourAccessProbes(context.paths()->paths(), context.workers(), context.preferences()));
  const std::pair<SettingsWindow::Tab, QString> tabs[] = {{SettingsWindow::Tab::companion, "companion"},
                                                          {SettingsWindow::Tab::intelligence, "intelligence"},
                                                          {SettingsWindow::Tab::permissions, "permissions"}};
  for (const auto& [tab, name] : tabs) {
    settings.setCurrentTab(tab);
    checkPermissions(settings);
    // The window as tall as its tab's content, so no row is cut by the
    // frame: grown by what its scroll area still hides once drawn.
    QSize size(SettingsWindow::kDefaultSize.width(),
               std::max(SettingsWindow::kDefaultSize.height(), wholeHeight(settings)));
    for (int round = 0; round < 3; ++round) {
      drawStill(settings, false, {.size = size});
      const int hidden = hiddenHeight(settings);
      if (hidden <= 0) break;
      size.rheight() += hidden;
    }
    written += writeStill(directory, "settings", name, settings, size, [&settings, tab = tab] {
      settings.setCurrentTab(tab);
      checkPermissions(settings);
    });
  }
  std::unique_ptr<QWidget> panel(makePermissionsPanel(
      nullptr, tourAccessProbes(context.paths()->paths(), context.workers(), context.preferences())));
  written += writeStill(directory, "permissions", "panel", *panel, QSize(), [&panel] { checkPermissions(*panel); });
  return written;
}

}  // namespace bm
