#pragma once

#include <sys/types.h>

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/AppId.h"
#include "platform/UniqueFd.h"

class QSocketNotifier;

namespace bm {

// One running Brindlemoor per user (and per home folder). Which launch is the
// first is decided by one thing only: an exclusive lock on a file in the
// folder of the app's own state, the folder its journal lives in. That
// folder is made private (0700) when it is the user's own; when it is not,
// or the lock file is not the user's, no launch runs (it would be a second
// writer of the journal nobody can rule out). The D-Bus name
// org.brindlemoor.Brindlemoor on the session bus and a Unix socket (in
// $XDG_RUNTIME_DIR when that folder is ours and private, else in the state
// folder) only carry a second launch's request to reopen; whoever else
// answers on them is never taken for a running Brindlemoor. A request is read
// as it arrives, never waited for: a peer that says nothing holds up nothing.
class SingleInstance : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.brindlemoor.Brindlemoor")
 public:
  static constexpr const char* kServiceName = kAppId;
  static constexpr const char* kObjectPath = "/org/brindlemoor/Brindlemoor";
  static constexpr const char* kInterface = "org.brindlemoor.Brindlemoor";

  enum class Role { primary, secondary, alone, refused };

  // `suffix` tells apart processes that must not count as one (a fixture
  // home folder); empty for the user's own. `stateFolder` is the folder of
  // the app's state files.
  SingleInstance(QString suffix, QString stateFolder, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Takes the lock (primary), or, while another process holds it, asks that
  // one to reopen (secondary: the caller leaves, whether or not the request
  // got through). `alone`: there is no state folder, so nothing is written
  // that two launches could share. `refused`: the state folder or its lock
  // file is not this user's own or cannot be used; the caller must not run
  // (refusal() says why), and nothing was written.
  Role claim();
  // Why the launch was refused, for the user; empty otherwise.
  const QString& refusal() const { return refusal_; }

  // The suffix for a home folder given with BM_HOME, else empty.
  static QString suffixForHome(const QString& fixtureHome);

 signals:
  // A second launch asked this one to reopen.
  void reopenRequested();

 public slots:
  // Called over D-Bus by a second launch.
  void Reopen();

 private:
  QString serviceName() const;
  QByteArray socketName() const;
  QByteArray lockName() const;
  bool askToReopen();
  bool askOverBus();
  bool askOverSocket();
  void listenOnBus();
  void listenOnSocket();
  void acceptRequests();
  struct Peer;
  void readPeer(uint64_t id);
  void dropPeer(uint64_t id);

  QString suffix_;
  QString stateFolder_;
  UniqueFd state_;    // the state folder, checked
  UniqueFd runtime_;  // $XDG_RUNTIME_DIR when it passed the same checks
  UniqueFd lock_;
  bool ownsName_ = false;
  UniqueFd listener_;
  std::vector<std::unique_ptr<Peer>> peers_;  // connected, their request not yet read
  uint64_t nextPeer_ = 1;
  QString refusal_;
  int socketFolder_ = -1;  // state_ or runtime_: where the socket was made
  dev_t socketDevice_ = 0;
  ino_t socketInode_ = 0;
};

}  // namespace bm
