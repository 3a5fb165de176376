/*
 * Runs the application from the single-instance claim to the final flush. start() claims the
 * instance, opens the journal, starts settling old moves, builds the main window and the quit
 * sequence, and leaves the desktop services and the tray to the first turn of the event loop. From
 * then on policy_ records whether windows may show, and every path that would leave only the tray
 * first checks that a tray is usable. The menu, the tray, the last window closing and termination
 * signals all meet in quit(), which runs its sequence once.
 */
#include "app/BrindlemoorApp.h"

#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include "app/AppContext.h"
#include "app/MainView.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/PermissionsPane.h"
#include "app/QuitSequence.h"
#include "app/SettingsWindow.h"
#include "app/SingleInstance.h"
#include "app/WindowKeys.h"
#include "app/WindowModels.h"
#include "cleanup/qt/CleanerViewModel.h"
#include "companion/qt/CompanionCenter.h"
#include "disk/qt/GrowthHistory.h"
#include "disk/qt/SystemDataCenter.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMDesktopOpen.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMSymbols.h"
#include "model/ScanModel.h"
#include "platform/Notifier.h"
#include "platform/PreferenceStore.h"
#include "platform/Trash.h"
#include "platform/qt/DBusFileManager.h"
#include "platform/qt/DBusNotifier.h"
#include "platform/qt/LauncherEntry.h"
#include "platform/qt/MainThread.h"
#include "screens/companion/CompanionTray.h"
#include "sweep/qt/SweepModel.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"
#include "vault/qt/JournalOnMainThread.h"

namespace bm {
namespace {

// Why the app does not start, and what to do.
QString refusalText(const QString& problem, const QString& folder) {
  QString text = BrindlemoorApp::tr(
                     "%1.\n\nBrindlemoor keeps the journal of everything it moved to the Trash in this "
                     "folder, and only one Brindlemoor may write it. It changed nothing.")
                     .arg(problem);
  // The problem comes from below the models, in English.
  if (problem.contains(QStringLiteral("another user"))) {
    // The account may have no passwd entry, in which case getpwuid gives null and the numeric id
    // is shown.
    const passwd* user = ::getpwuid(::geteuid());
    text += BrindlemoorApp::tr(
                " It starts once the folder and its files are yours alone; after a run with sudo, give "
                "them back with \u201csudo chown -R %1: %2\u201d.")
                .arg(user ? QString::fromLocal8Bit(user->pw_name) : QString::number(::geteuid()), folder);
  }
  return text;
}

// The closing line of the job that settles an interrupted move.
QString settledLine(const ReclaimJournal::Recovery& recovery) {
  // With 2 recovered and 1 left unjournalled the two phrases are joined by "; " and closed with a
  // full stop; a zero count adds no phrase, and two zeros give the fixed sentence.
  QStringList parts;
  if (recovery.recoveredItems > 0)
    parts << BrindlemoorApp::tr("%n item(s) an interrupted move put in the Trash can be put back from Activity",
                                nullptr, int(recovery.recoveredItems));
  if (recovery.leftUnjournalled > 0)
    parts << BrindlemoorApp::tr("%n item(s) Brindlemoor never moves stay in the Trash for the file manager", nullptr,
                                int(recovery.leftUnjournalled));
  if (parts.isEmpty()) return BrindlemoorApp::tr("Nothing was left half-moved.");
  return parts.join(QStringLiteral("; ")) + QStringLiteral(".");
}

// A connected socket pair: the signal handler writes to end 1 and the event loop reads end 0. The
// value -1 means the pair has not been made yet.
int terminationPipe[2] = {-1, -1};

// Only write() is called because a signal handler may use nothing but async-signal-safe functions;
// Qt calls and quit() itself have to wait for the event loop.
void onTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(terminationPipe[1], &byte, 1);
}

}  // namespace

BrindlemoorApp::BrindlemoorApp(AppContext& context, LaunchOptions options, QObject* parent)
    : BrindlemoorApp(context, std::move(options), &QSystemTrayIcon::isSystemTrayAvailable, parent) {}

BrindlemoorApp::BrindlemoorApp(AppContext& context, LaunchOptions options, TrayProbe trayAvailable, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      trayAvailable_(std::move(trayAvailable)),
      context_(context),
      appState_(context.preferences()),
      quit_(new QuitSequence(QuitSequence::kLimit, this)) {}

// The windows are members and are destroyed after this body, so the filter goes first: eventFilter
// reads main_ and settings_. qApp is null when the application object has already gone.
BrindlemoorApp::~BrindlemoorApp() {
  if (qApp) qApp->removeEventFilter(this);
}

bool BrindlemoorApp::start() {
  const QString stateFolder = QString::fromStdString(context_.stateFolder().value_or(""));
  instance_ = new SingleInstance(SingleInstance::suffixForHome(qEnvironmentVariable("BM_HOME")), stateFolder, this);
  // The claim comes before context_.journal(), whose first call takes the writer's lock. A
  // secondary instance returns with refusal_ empty, which is how the caller tells it from a
  // refused start.
  const SingleInstance::Role role = instance_->claim();
  if (role == SingleInstance::Role::secondary) return false;
  if (role == SingleInstance::Role::refused) {
    refusal_ = refusalText(instance_->refusal(), stateFolder);
    return false;
  }
  // The journal's own lock: a second writer never starts.
  ReclaimJournal& journal = context_.journal();
  if (std::optional<std::string> refused = journal.writerRefusal()) {
    refusal_ = refusalText(QString::fromStdString(*refused), stateFolder);
    return false;
  }
  connect(instance_, &SingleInstance::reopenRequested, this, &BrindlemoorApp::reopen);

  // Qt must not end the process when the last window closes, since the tray item may carry on
  // alone; the lastWindowClosed handler below decides instead.
  QApplication::setQuitOnLastWindowClosed(false);
  BMSystemAppearance::shared().followPreferences(context_.preferences());
  // Moves journal from their workers; the window hears of it here.
  ownJournalOnMainThread(journal);
  // Runs before any window exists, so a move cannot be started from one until the journal knows it
  // has to settle first.
  settleInterruptedMoves(journal);
  qApp->installEventFilter(this);
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &BrindlemoorApp::windowActivated);
  connect(qGuiApp, &QGuiApplication::lastWindowClosed, this, [this] {
    // Without the tray item (switched off, or no tray on this desktop)
    // nothing would be left to bring the app back: closing quits.
    if (!trayUsable() || !context_.companion().traySetting()) quit();
  });

  MainWindow& window = mainWindow();
  MenuActions actions;
  actions.showMain = [this] { reopen(); };
  actions.showAbout = [this] { showAbout(); };
  actions.showSettings = [this] { showSettings(); };
  actions.showPermissions = [this] { showPermissions(); };
  actions.quit = [this] { quit(); };
  actions.openLink = [&window](const QString& address, const QString& title) {
    openAddress(&window, address.toStdString(), title);
  };
  showMain_ = installMenuCommands(window, context_.intelligence(), std::move(actions));
  // settings_ exists here only if settingsWindow() was called before start(); otherwise that
  // method adds the action when it builds the window.
  if (settings_) settings_->addAction(showMain_);
  // Needs the main window, because the sequence keeps pointers to its models.
  setUpQuitSequence();
  watchTerminationSignals();

  CompanionCenter& companion = context_.companion();
  // All three must hold for a quiet start; a login-item launch on a desktop without a tray shows
  // the window, or there would be no way to reach the app.
  const bool quietStart = options_.loginItem && companion.traySetting() && trayUsable();
  if (!quietStart) window.show();
  // The rest after the first paint: the companion's launch, the desktop's
  // notification service, the tray item.
  QTimer::singleShot(0, this, [this, quietStart] {
    afterFirstPaint();
    // Comes after afterFirstPaint(), so the tray has been set up before the policy leaves it as
    // the only thing on screen.
    if (quietStart) setPolicy(ActivationPolicy::accessory);
  });
  return true;
}

// What an earlier run left half-moved is settled on a worker before any
// move is noted (a move that comes first waits for it); while there is
// something to settle, a job says so.
void BrindlemoorApp::settleInterruptedMoves(ReclaimJournal& journal) {
  journal.settleBeforeMoves(context_.trash(), interruptedMoveJudge(context_.paths()));
  settling_.emplace(this, context_.workers());
  // The journal is captured by reference and used on a worker; it belongs to the context, which
  // outlives this object and drains the pool before letting the journal go.
  const auto settle = [&journal](const BMJob::Context&) { return journal.settleInterruptedMoves(); };
  // Without notes the settling still runs on the pool, only with no row and no closing line.
  if (!journal.hasNotes()) {
    settling_->start<ReclaimJournal::Recovery>(settle, [](BMJob::Result<ReclaimJournal::Recovery>) {});
    return;
  }
  // The row's closing line says what was found: the landing ends it.
  BMJobRow row;
  row.title = tr("Settling an interrupted move");
  row.detail = tr("Looking in the Trash for what the last run was moving. New moves wait until it is done.");
  row.origin = BMSection::activity;
  // The quit sequence therefore never asks this job to stop, but still counts it as running work.
  row.canStop = false;
  row.endsOnLanding = true;
  settling_->showIn(&context_.workCenter(), std::move(row));
  settling_->start<ReclaimJournal::Recovery>(settle, [this](BMJob::Result<ReclaimJournal::Recovery> result) {
    settling_->finishRow(result.value ? WorkCenter::Job::Outcome::done(settledLine(*result.value))
                                      : WorkCenter::Job::Outcome::failed(QString::fromStdString(result.error)));
  });
}

// The signals are connected before companion.launch(), so changes it announces while launching are
// heard; the updateTray() after it covers the case where nothing was announced.
void BrindlemoorApp::afterFirstPaint() {
  context_.notifications().install(std::make_shared<DBusNotifier>());
  // The running work over the app's icon, for the docks that listen.
  context_.workCenter().setTaskbar(std::make_shared<LauncherEntry>());
  installDBusFileManagerRevealer(context_.files());
  CompanionCenter& companion = context_.companion();
  connect(&companion, &CompanionCenter::trayShownChanged, this, &BrindlemoorApp::updateTray);
  connect(&companion, &CompanionCenter::activationPolicyCheckRequested, this, &BrindlemoorApp::recheckPolicy);
  connect(&companion, &CompanionCenter::mainWindowRequested, this, &BrindlemoorApp::showRequestedPage);
  connect(&context_.growth(), &GrowthHistory::trayTextChanged, this, &BrindlemoorApp::updateTrayLook);
  // The preferences outlive this object and the observer is not removed here, so it holds a
  // QPointer instead of this. The update is posted because the tray icon may be touched only on
  // the main thread.
  context_.preferences().addObserver([self = QPointer<BrindlemoorApp>(this)](const std::string& key) {
    if (key == companionKeys::showFreeText) postToMainThread(self, [self] { self->updateTrayLook(); });
  });
  companion.launch();
  updateTray();
}

void BrindlemoorApp::showRequestedPage() {
  reopen();
  CompanionCenter& companion = context_.companion();
  // The request is cleared once handled, so a later plain reopening does not jump to the same page
  // again.
  if (std::optional<BMSection> section = companion.requestedSection()) {
    if (MainView* view = mainWindow().mainView()) view->open(*section);
    companion.clearRequestedSection();
  }
}

// Does nothing without a tray item; updateTray() calls it again after making one, so a change
// missed meanwhile is not lost.
void BrindlemoorApp::updateTrayLook() {
  if (!tray_) return;
  // The ring in the panel's text colour; the figure in the tooltip.
  tray_->setIcon(companionTrayIcon(QApplication::palette().color(QPalette::WindowText)));
  tray_->setToolTip(companionTrayTooltip(context_.growth().trayText(), context_.companion().showsFreeText()));
}

void BrindlemoorApp::showTrayPopup() {
  // Closing the popup deletes it and the QPointer turns null, so the next click builds a new one,
  // while a popup still open is reused.
  if (!popup_) {
    CompanionPopover::Actions actions;
    actions.openSettings = [this] { showSettings(); };
    actions.quit = [this] { quit(); };
    popup_ = new CompanionPopup(context_.companion(), context_.growth(), std::move(actions));
    popup_->setAttribute(Qt::WA_DeleteOnClose);
  }
  popup_->showNear(tray_ ? tray_->geometry() : QRect());
}

// Built on first use and never reset, so the raw pointers the quit sequence takes from its models
// stay good for as long as this object lives.
MainWindow& BrindlemoorApp::mainWindow() {
  if (!main_) {
    main_ = std::make_unique<MainWindow>(appState_, WindowModels::Dependencies::live(context_));
    main_->rememberGeometryIn(&context_.preferences());
  }
  return *main_;
}

SettingsWindow& BrindlemoorApp::settingsWindow() {
  if (!settings_) {
    settings_ = std::make_unique<SettingsWindow>(context_);
    if (showMain_) settings_->addAction(showMain_);
  }
  return *settings_;
}

// Asks the probe each time instead of keeping the answer, so a tray that appears or goes while the
// app runs is taken into account.
bool BrindlemoorApp::trayUsable() const {
  return trayAvailable_();
}

// Safe to call repeatedly: it brings the item into line with the companion's wish and the desktop,
// and keeps one that already exists. Deleting turns the QPointer null, and deleting null does
// nothing.
void BrindlemoorApp::updateTray() {
  const bool wanted = context_.companion().trayShown() && trayUsable();
  if (!wanted) {
    delete tray_;
    return;
  }
  if (tray_) return;
  tray_ = new QSystemTrayIcon(this);
  updateTrayLook();
  auto* menu = new QMenu;
  // setContextMenu does not take ownership, so the menu is tied to the life of the tray item here.
  connect(tray_, &QObject::destroyed, menu, &QObject::deleteLater);
  menu->addAction(tr("Show Brindlemoor"), this, &BrindlemoorApp::reopen);
  menu->addAction(tr("Settings\u2026"), this, &BrindlemoorApp::showSettings);
  menu->addSeparator();
  menu->addAction(tr("Quit Brindlemoor"), this, &BrindlemoorApp::quit);
  tray_->setContextMenu(menu);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) showTrayPopup();
    if (reason == QSystemTrayIcon::DoubleClick) reopen();
  });
  tray_->show();
}

// Only these two windows affect the policy; the permissions and about panels and the tray popup do
// not count.
bool BrindlemoorApp::isNormalWindow(const QWidget* widget) const {
  return widget && (widget == main_.get() || widget == settings_.get());
}

// Moving to accessory hides both windows, but moving to regular shows nothing: the caller does
// that, as reopen() does.
void BrindlemoorApp::setPolicy(ActivationPolicy policy) {
  if (policy == policy_) return;
  policy_ = policy;
  if (policy != ActivationPolicy::accessory) return;
  // Only the tray item stays.
  for (QWidget* window : {static_cast<QWidget*>(main_.get()), static_cast<QWidget*>(settings_.get())})
    if (window && window->isVisible()) window->hide();
}

// No value from the companion means the policy stays as it is.
void BrindlemoorApp::recheckPolicy() {
  const bool visible = (main_ && main_->isVisible()) || (settings_ && settings_->isVisible());
  if (std::optional<ActivationPolicy> policy = context_.companion().policyAfterWindowCloses(visible)) {
    // Without a tray the windows are the only way back: never hide them.
    if (*policy == ActivationPolicy::accessory && !trayUsable()) return;
    setPolicy(*policy);
  }
}

// Called from the event filter before the widget has handled its close event, so the closing
// window still reports itself visible and has to be left out of the count. policy_ is set
// directly, which keeps setPolicy() from hiding windows in the middle of that event.
void BrindlemoorApp::windowClosing(QWidget* window) {
  bool anotherVisible = false;
  for (QWidget* other : {static_cast<QWidget*>(main_.get()), static_cast<QWidget*>(settings_.get())})
    if (other && other != window && other->isVisible()) anotherVisible = true;
  std::optional<ActivationPolicy> policy = context_.companion().policyAfterWindowCloses(anotherVisible);
  if (!policy || (*policy == ActivationPolicy::accessory && !trayUsable())) return;
  policy_ = *policy;
}

void BrindlemoorApp::windowActivated(QWindow* window) {
  // The focus window is null when focus leaves the app. A widget without a native window has a
  // null handle too, so the test also keeps the two from matching below.
  if (!window) return;
  for (QWidget* normal : {static_cast<QWidget*>(main_.get()), static_cast<QWidget*>(settings_.get())})
    if (normal && normal->windowHandle() == window) setPolicy(ActivationPolicy::regular);
}

// Installed on qApp, it sees the events of all objects on the main thread, so it tests the event
// type before anything else costly. It only watches: the result comes from the base class, and no
// event is held back.
bool BrindlemoorApp::eventFilter(QObject* watched, QEvent* event) {
  // The panel's colours changed (a light or dark scheme): paint the ring again.
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) updateTrayLook();
  if (event->type() == QEvent::Close && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (isNormalWindow(widget)) windowClosing(widget);
  }
  return QObject::eventFilter(watched, event);
}

void BrindlemoorApp::reopen() {
  setPolicy(ActivationPolicy::regular);
  MainWindow& window = mainWindow();
  // A minimised window comes back as it was before (maximised stays so).
  if (window.isMinimized()) window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  // A window that was minimised while maximised has only the maximised flag left at this point, so
  // show() keeps it; showNormal() would shrink it.
  if (window.isMaximized() || window.isFullScreen())
    window.show();
  else
    window.showNormal();
  window.raise();
  window.activateWindow();
}

void BrindlemoorApp::showSettings() {
  settingsWindow().present(main_.get());
}

void BrindlemoorApp::showPermissions() {
  QWidget* panel = makePermissionsPanel(
      nullptr, SystemAccessModel::Probes::live(context_.paths()->paths(), context_.workers(), context_.preferences()));
  closeOnEscapeAndCtrlW(panel);
  if (showMain_) panel->addAction(showMain_);
  panel->show();
  panel->raise();
  panel->activateWindow();
}

void BrindlemoorApp::showAbout() {
  QWidget* about = makeAboutPanel(main_.get());
  closeOnEscapeAndCtrlW(about);
  about->show();
  about->raise();
}

// Each entry pairs a way to ask for a stop with a test for whether the work is still busy; the
// flushes write the state that work leaves behind. The Sweep and caches models may be null, so
// they are looked up at each call, not captured.
void BrindlemoorApp::setUpQuitSequence() {
  MainView& view = *mainWindow().mainView();
  WindowModels* models = &view.models();
  WorkCenter* work = &models->workCenter();
  quit_->addWork({"long jobs",
                  [work] {
                    // Jobs that cannot stop are not asked, yet the busy test below counts them, so
                    // a settling journal is still seen as work.
                    for (const WorkCenter::Job& job : work->runningJobs())
                      if (job.canStop) work->stop(job.id);
                  },
                  [work] { return !work->runningJobs().empty(); }});
  quit_->addWork(
      {"the home scan", [models] { models->scan().stopScan(); }, [models] { return models->scan().isScanning(); }});
  quit_->addWork({"the Sweep",
                  [models] {
                    if (models->sweep()) models->sweep()->stop();
                  },
                  [models] {
                    SweepModel* sweep = models->sweep();
                    return sweep &&
                           (sweep->stage() == SweepStage::sweeping || sweep->stage() == SweepStage::reclaiming);
                  }});
  quit_->addWork({"the caches page",
                  [models] {
                    if (models->cleaner()) models->cleaner()->cancelOperation();
                  },
                  [models] {
                    CleanerViewModel* cleaner = models->cleaner();
                    return cleaner && (cleaner->step() == AppStep::scanning || cleaner->step() == AppStep::cleaning);
                  }});
  quit_->addWork({"System Data", [models] { models->systemData().stop(); },
                  [models] { return models->systemData().isMeasuring(); }});
  // Last: what the stopped runs still have on the pool lands meanwhile.
  quit_->addWork({"the worker pool", [] {}, [&workers = context_.workers()] { return !workers.idle(); }});
  quit_->addFlush([models] { models->journal().flush(); });
  quit_->addFlush([&growth = context_.growth()] { growth.flushSaves(); });
  quit_->addFlush([this] { context_.preferences().flush(); });
}

// quitting_ is never reset, so later calls return at once: SIGTERM followed by a click on Quit, or
// the last window closing meanwhile, still runs one sequence.
void BrindlemoorApp::quit() {
  if (quitting_) return;
  quitting_ = true;
  // Quitting from the menu or the tray leaves the window where it was.
  if (main_ && main_->isVisible()) main_->keepGeometry();
  quit_->run([] { QCoreApplication::quit(); });
}

void BrindlemoorApp::watchTerminationSignals() {
  // A descriptor of 0 or more means the handlers are already in place, which also holds for a
  // second app object in the same process.
  if (terminationPipe[0] >= 0) return;
  // The pair is made before the handlers are installed, so they never write to descriptor -1. If
  // it fails, the signals keep the action they had.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0) return;
  auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    char byte;
    // Takes one byte per activation; if several signals came, the notifier fires again for the
    // rest and quit() ignores the repeats.
    [[maybe_unused]] ssize_t read = ::read(terminationPipe[0], &byte, 1);
    quit();
  });
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  // Lets restartable system calls interrupted by the signal carry on instead of failing with EINTR
  // in code that does not expect it.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

}  // namespace bm
