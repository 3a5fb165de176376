#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fs/SystemAccess.h"
#include "jobs/qt/BMJob.h"

namespace bm {

struct HomePaths;
class PreferenceStore;
class WorkerPool;

// This session's bus address: DBUS_SESSION_BUS_ADDRESS, else the bus in
// XDG_RUNTIME_DIR; empty when neither names one.
QString sessionBusAddress();
// The session bus at `address` (empty: this session's, as above; none when
// there is none, never a bus started for the probe) and whether a
// notification service and a tray host own their names on it. Blocking.
SessionBusFacts probeSessionBus(const QString& address = {});

// The rows of the permissions panel, from probes run off the main thread:
// the quick ones (bus, watches, autostart) and the walk of the home, each
// landing when it answers.
class SystemAccessModel : public QObject {
  Q_OBJECT

 public:
  struct Probes {
    std::string home;
    std::string watchLimitPath = WatchBudget::kLimitPath;
    std::string procRoot = "/proc";
    std::string autostartFolder;
    std::function<SessionBusFacts()> bus;
    // Whether a tray shows the companion: the app's own answer, the one it
    // decides on when it puts the ring up. Asked on the main thread.
    std::function<bool()> trayAvailable;
    CanListFolder canList = folderCanBeOpened;
    OwnsFolder ownsFolder;
    // Whose the home is, named in the line that gives a folder back to
    // it; empty: this process's account.
    std::string account;
    // The companion's tray setting, which decides what the autostart entry
    // starts; followed as it changes. None: the setting is off. It
    // outlives the model.
    PreferenceStore* preferences = nullptr;
    // Where the probes run; it outlives the model.
    WorkerPool* workers = nullptr;
    // This session's /proc and bus, the home's own autostart folder and the
    // app's preferences.
    static Probes live(const HomePaths& paths, WorkerPool& workers, PreferenceStore& preferences);
  };

  explicit SystemAccessModel(Probes probes, QObject* parent = nullptr);
  ~SystemAccessModel() override;

  const std::vector<AccessRow>& rows() const { return rows_; }
  const AccessRow& row(AccessRow::Kind kind) const;
  // Both probes answered since the last refresh.
  bool isSettled() const { return quickDone_ && walkDone_; }
  // Looks again; the rows follow as each probe answers.
  void refresh();

 signals:
  void rowsChanged();
  void settled();

 private:
  struct Quick {
    WatchBudget watches;
    SessionBusFacts bus;
    bool autostart = false;
  };
  void updateRows();
  void publish();
  bool trayCompanion() const;

  Probes probes_;
  uint64_t observer_ = 0;
  AccessFacts facts_;
  std::vector<AccessRow> rows_;
  BMJob quick_;
  BMJob walk_;
  bool quickDone_ = false;
  bool walkDone_ = false;
};

}  // namespace bm
