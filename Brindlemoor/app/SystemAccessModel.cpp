/*
 * Gathers the facts behind the permissions panel and turns them into rows. A refresh starts two
 * jobs on the worker pool, a quick one and a walk of the home; each result is stored in facts_
 * when it lands and the rows are worked out again from all the facts held so far. A change of the
 * companion's tray setting goes through the same update. Rows exist from construction on, before
 * the first refresh, and settled is emitted only when both jobs have answered.
 */
#include "app/SystemAccessModel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QSystemTrayIcon>
#include <QUuid>
#include <stdexcept>

#include "companion/CompanionPreferences.h"
#include "platform/HomePaths.h"
#include "platform/LoginItem.h"
#include "platform/PreferenceStore.h"
#include "platform/qt/MainThread.h"

namespace bm {

// The variable is taken as it stands, while the runtime folder counts only if a bus entry exists
// there: /run/user/1000 gives unix:path=/run/user/1000/bus.
QString sessionBusAddress() {
  const QString named = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (!named.isEmpty()) return named;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo::exists(runtime + "/bus")) return "unix:path=" + runtime + "/bus";
  return {};
}

SessionBusFacts probeSessionBus(const QString& address) {
  SessionBusFacts facts;
  // Never the bus library's own default: without an address it starts a bus
  // of its own through X11 (autolaunch), which can hang the probe's worker
  // and with it the app's quit.
  const QString target = address.isEmpty() ? sessionBusAddress() : address;
  if (target.isEmpty()) {
    facts.error = "DBUS_SESSION_BUS_ADDRESS is not set and there is no bus in XDG_RUNTIME_DIR";
    return facts;
  }
  // A connection of its own, by name, so a worker thread can use and drop it.
  const QString name = QStringLiteral("bm-access-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  {
    // The inner scope drops this reference before disconnectFromBus, because Qt keeps a connection
    // open while a QDBusConnection still refers to it.
    QDBusConnection bus = QDBusConnection::connectToBus(target, name);
    facts.connected = bus.isConnected() && bus.interface();
    if (!facts.connected) {
      facts.error = bus.lastError().message().toStdString();
    } else {
      auto owned = [&](const char* service) {
        // A failed call counts as not owned, the same as a service that is absent.
        const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(QString::fromLatin1(service));
        return reply.isValid() && reply.value();
      };
      facts.notifications = owned("org.freedesktop.Notifications");
    }
  }
  QDBusConnection::disconnectFromBus(name);
  return facts;
}

SystemAccessModel::Probes SystemAccessModel::Probes::live(const HomePaths& paths, WorkerPool& workers,
                                                          PreferenceStore& preferences) {
  Probes probes;
  probes.workers = &workers;
  probes.preferences = &preferences;
  probes.home = paths.home;
  probes.autostartFolder = paths.xdgConfigHome() + "/autostart";
  probes.bus = [] { return probeSessionBus(); };
  probes.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  return probes;
}

namespace {

WorkerPool& workersOf(const SystemAccessModel::Probes& probes) {
  // Thrown from the constructor's initializer list, so no model without a pool ever exists.
  // probes_ is declared before both jobs and is therefore already filled when this reads it.
  if (!probes.workers) throw std::invalid_argument("The access probes were given no worker pool.");
  return *probes.workers;
}

}  // namespace

SystemAccessModel::SystemAccessModel(Probes probes, QObject* parent)
    : QObject(parent), probes_(std::move(probes)), quick_(this, workersOf(probes_)), walk_(this, workersOf(probes_)) {
  facts_.home = probes_.home;
  facts_.account = probes_.account.empty() ? thisAccountName() : probes_.account;
  facts_.autostartPath = LoginItem(probes_.autostartFolder, {}).filePath();
  facts_.trayCompanion = trayCompanion();
  rows_ = accessRows(facts_);
  // The companion switched on or off elsewhere changes what starts at login.
  if (probes_.preferences)
    observer_ = probes_.preferences->addObserver([self = QPointer<SystemAccessModel>(this)](const std::string& key) {
      if (key != companionKeys::tray) return;
      // The setting is read when the posted call runs, not when it changed, so several quick
      // changes end on the latest value.
      postToMainThread(self, [self] {
        self->facts_.trayCompanion = self->trayCompanion();
        self->updateRows();
      });
    });
}

SystemAccessModel::~SystemAccessModel() {
  if (probes_.preferences) probes_.preferences->removeObserver(observer_);
}

bool SystemAccessModel::trayCompanion() const {
  return probes_.preferences && probes_.preferences->boolValue(companionKeys::tray).value_or(false);
}

// A kind without a row gets the first row, so rows_ must not be empty. The reference points into
// rows_ and does not outlast the next change of rows.
const AccessRow& SystemAccessModel::row(AccessRow::Kind kind) const {
  for (const AccessRow& row : rows_)
    if (row.kind == kind) return row;
  return rows_.front();
}

void SystemAccessModel::updateRows() {
  std::vector<AccessRow> rows = accessRows(facts_);
  if (rows == rows_) return;
  rows_ = std::move(rows);
  emit rowsChanged();
}

// Rows go out first, so whoever hears settled already reads the rows of both probes.
void SystemAccessModel::publish() {
  updateRows();
  if (isSettled()) emit settled();
}

void SystemAccessModel::refresh() {
  quickDone_ = walkDone_ = false;
  // The jobs capture a copy, so the workers do not reach into the model's own probes_.
  const Probes probes = probes_;
  quick_.start<Quick>(
      [probes](const BMJob::Context&) {
        Quick found;
        found.watches = readWatchBudget(probes.watchLimitPath, probes.procRoot);
        found.bus = probes.bus ? probes.bus() : SessionBusFacts{};
        found.autostart = LoginItem(probes.autostartFolder, {}).status() == LoginItem::Status::enabled;
        return found;
      },
      [this](BMJob::Result<Quick> result) {
        // A job that brought no value lands as default facts and still counts as done; otherwise
        // the model would never settle.
        const Quick found = result.value.value_or(Quick{});
        facts_.watches = found.watches;
        facts_.bus = found.bus;
        // Added here because the tray must be asked on the main thread, not in the job.
        facts_.bus->tray = probes_.trayAvailable && probes_.trayAvailable();
        facts_.autostart = found.autostart;
        quickDone_ = true;
        publish();
      });
  walk_.start<HomeReadability>(
      [probes](const BMJob::Context& context) {
        return findUnreadableFolders(probes.home, context.stop(), probes.canList, kHomeWalkBudget, probes.ownsFolder);
      },
      [this](BMJob::Result<HomeReadability> result) {
        facts_.readability = result.value.value_or(HomeReadability{});
        walkDone_ = true;
        publish();
      });
}

}  // namespace bm
