#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace bm {

// One running Brindlemoor per user (and per home folder). The first process
// owns the D-Bus name org.brindlemoor.Brindlemoor on the session bus, or,
// without a bus, a Unix socket in $XDG_RUNTIME_DIR; a second launch asks it
// to reopen and then leaves.
class SingleInstance : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.brindlemoor.Brindlemoor")
 public:
  static constexpr const char* kServiceName = "org.brindlemoor.Brindlemoor";
  static constexpr const char* kObjectPath = "/org/brindlemoor/Brindlemoor";
  static constexpr const char* kInterface = "org.brindlemoor.Brindlemoor";

  enum class Role { primary, secondary, alone };

  // `suffix` tells apart processes that must not count as one (a fixture
  // home folder); empty for the user's own.
  explicit SingleInstance(QString suffix, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Claims the name, or asks its owner to reopen. `alone`: neither a bus nor
  // a socket could be had; the app runs anyway.
  Role claim();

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
  QString socketPath() const;
  Role claimSocket();

  QString suffix_;
  bool ownsName_ = false;
  int listener_ = -1;
  QByteArray socketFile_;
};

}  // namespace bm
