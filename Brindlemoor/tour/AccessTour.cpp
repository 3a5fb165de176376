#include "tour/AccessTour.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/PermissionsPane.h"
#include "app/onboarding/DiskAccessStep.h"
#include "app/onboarding/OnboardingFlowModel.h"
#include "companion/CompanionPreferences.h"
#include "fs/PathPolicy.h"
#include "kit/BMPalette.h"
#include "platform/PreferenceStore.h"
#include "tour/Still.h"

namespace bm {
namespace {

bool writeFixtureFile(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.write(text);
  return true;
}

// What a fixture home holds and what the machine answers.
struct AccessFixture {
  QStringList locked;  // folders of its owner that it cannot list
  QStringList others;  // folders of another account that it cannot list
  uint64_t limit = 65536;
  int watches = 23;
  bool autostart = true;
  bool trayCompanion = true;  // the companion's setting: what the entry starts
  SessionBusFacts bus{true, {}, true, true};
};

// A fixture home of `fixture`: the unlistable folders, a watch limit, the
// companion's watches in a /proc of its own, the autostart entry and the
// companion's setting in `preferences`, which outlives the probes.
SystemAccessModel::Probes accessFixture(WorkerPool& workers, const QTemporaryDir& root, PreferenceStore& preferences,
                                        const AccessFixture& fixture) {
  const QDir dir(root.path());
  SystemAccessModel::Probes probes;
  probes.workers = &workers;
  probes.home = dir.filePath("home").toStdString();
  for (const QString& folder : {QStringLiteral("Documents"), QStringLiteral("Music"), QStringLiteral("Projects/site")})
    dir.mkpath("home/" + folder);
  for (const QString& folder : fixture.locked + fixture.others) {
    dir.mkpath("home/" + folder);
    ::chmod(dir.filePath("home/" + folder).toLocal8Bit().constData(), 0);
  }
  writeFixtureFile(dir.filePath("max_user_watches"), QByteArray::number(static_cast<qulonglong>(fixture.limit)) + "\n");
  probes.watchLimitPath = dir.filePath("max_user_watches").toStdString();
  dir.mkpath("proc/self/fd");
  QFile::link("anon_inode:inotify", dir.filePath("proc/self/fd/7"));
  QByteArray info;
  for (int i = 0; i < fixture.watches; ++i)
    info += "inotify wd:" + QByteArray::number(i + 1) + " ino:1 sdev:1 mask:3c0\n";
  writeFixtureFile(dir.filePath("proc/self/fdinfo/7"), info);
  probes.procRoot = dir.filePath("proc").toStdString();
  probes.autostartFolder = dir.filePath("home/.config/autostart").toStdString();
  if (fixture.autostart)
    writeFixtureFile(dir.filePath("home/.config/autostart/org.brindlemoor.Brindlemoor.desktop"),
                     "[Desktop Entry]\nType=Application\nExec=brindlemoor --login-item\n");
  preferences.setBool(companionKeys::tray, fixture.trayCompanion);
  probes.preferences = &preferences;
  probes.bus = [bus = fixture.bus] { return bus; };
  // The tray is the app's own answer, asked apart from the bus: the
  // fixture's, never this machine's.
  probes.trayAvailable = [tray = fixture.bus.tray] { return tray; };
  // What an account that is not root could list: the tour may run as root.
  probes.canList = [](const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && (status.st_mode & 0500) == 0500 && folderCanBeOpened(path);
  };
  // The home of "ann", whose other folders a run under sudo left to root:
  // the tour cannot give a folder away unless it runs as root itself.
  probes.account = "ann";
  std::vector<std::string> others;
  for (const QString& folder : fixture.others) others.push_back(dir.filePath("home/" + folder).toStdString());
  probes.ownsFolder = [others](const std::string& path) {
    return std::find(others.begin(), others.end(), path) == others.end();
  };
  return probes;
}

void unlockFolders(const QTemporaryDir& root, const AccessFixture& fixture) {
  for (const QString& folder : fixture.locked + fixture.others)
    ::chmod(QDir(root.path()).filePath("home/" + folder).toLocal8Bit().constData(), 0755);
}

QStringList drawPanel(const QString& directory, const QString& state, SystemAccessModel::Probes probes) {
  std::unique_ptr<QWidget> made(makePermissionsPanel(nullptr, std::move(probes)));
  auto* pane = made->findChild<PermissionStatusView*>();
  bool settled = false;
  QObject::connect(pane, &PermissionStatusView::refreshed, [&] { settled = true; });
  pane->refresh();
  if (!runEventsUntil([&] { return settled; })) return {};
  return writeStills(QDir(directory).filePath("permissions"), state, [&](bool dark) { return drawStill(*made, dark); });
}

}  // namespace

SystemAccessModel::Probes tourAccessProbes(const HomePaths& paths, WorkerPool& workers, PreferenceStore& preferences,
                                           bool homeListable) {
  // The watch limit and this process's watches: a /proc of the tour's own.
  static const QTemporaryDir machine;
  static const bool made = [] {
    const QDir dir(machine.path());
    dir.mkpath("proc/self/fd");
    return writeFixtureFile(dir.filePath("max_user_watches"), "65536\n");
  }();
  SystemAccessModel::Probes probes = SystemAccessModel::Probes::live(paths, workers, preferences);
  if (made) {
    probes.watchLimitPath = QDir(machine.path()).filePath("max_user_watches").toStdString();
    probes.procRoot = QDir(machine.path()).filePath("proc").toStdString();
  }
  probes.bus = [] { return SessionBusFacts{true, {}, true, false}; };
  probes.trayAvailable = [] { return true; };
  if (!homeListable)
    probes.canList = [home = paths.home](const std::string& path) { return path != home && folderCanBeOpened(path); };
  return probes;
}

QStringList writeAccessTour(const QString& directory, AppContext& context) {
  WorkerPool& workers = context.workers();
  StoppedClock clock;
  QStringList written;
  // One fixture home each: the panel drawn over it, and its folders given
  // back their rights before the home goes.
  const auto panel = [&](const QString& state, const AccessFixture& fixture) {
    QTemporaryDir root;
    PreferenceStore preferences(QDir(root.path()).filePath("preferences.json").toStdString());
    written += drawPanel(directory, state, accessFixture(workers, root, preferences, fixture));
    unlockFolders(root, fixture);
  };
  AccessFixture working;
  panel("panel-working", working);
  // The companion off: the entry opens the window at login, and nothing
  // holds a file watch.
  AccessFixture companionOff;
  companionOff.trayCompanion = false;
  companionOff.watches = 0;
  panel("panel-companion-off", companionOff);
  // A folder a run under sudo left to root, alone and beside one of ann's own.
  AccessFixture anotherAccount;
  anotherAccount.others = {".npm/_cacache"};
  panel("panel-another-account", anotherAccount);
  AccessFixture mixedOwners = anotherAccount;
  mixedOwners.locked = {"VMs"};
  panel("panel-mixed-owners", mixedOwners);
  {
    AccessFixture problems;
    problems.locked = {"VMs", ".cache/containers", "Projects/site/node_modules/.cache", "Music/Archive"};
    problems.limit = 8192;
    problems.watches = 8192;
    problems.autostart = false;
    problems.bus = SessionBusFacts{false, "Not connected to D-Bus server", false, false};
    QTemporaryDir root;
    PreferenceStore preferences(QDir(root.path()).filePath("preferences.json").toStdString());
    written += drawPanel(directory, "panel-problems", accessFixture(workers, root, preferences, problems));
    // The onboarding's access step draws the same rows.
    OnboardingFlowModel flow({&preferences, nullptr, [] { return true; }, {}});
    OnbDiskAccessStep step(flow, DiskAccessProbe(workers, [] { return true; }),
                           accessFixture(workers, root, preferences, problems));
    if (runEventsUntil([&] { return step.access().isSettled(); }))
      written += writeStills(QDir(directory).filePath("permissions"), "onboarding-access", [&](bool dark) {
        // The window's own ground, which the step leaves to it.
        return drawStill(step, dark,
                         {.size = QSize(960, 560),
                          .ground = BMPalette::canvas().resolve(dark ? BMScheme::dark : BMScheme::light),
                          .childrenOnly = true});
      });
    unlockFolders(root, problems);
  }
  // This computer as it is.
  written += drawPanel(directory, "panel-this-computer",
                       tourAccessProbes(context.paths()->paths(), workers, context.preferences()));
  return written;
}

}  // namespace bm
