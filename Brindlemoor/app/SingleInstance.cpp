#include "app/SingleInstance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cstring>
#include <string_view>

#include "platform/Logging.h"

namespace bm {

SingleInstance::SingleInstance(QString suffix, QObject* parent) : QObject(parent), suffix_(std::move(suffix)) {}

SingleInstance::~SingleInstance() {
  if (ownsName_) QDBusConnection::sessionBus().unregisterService(serviceName());
  if (listener_ >= 0) {
    ::close(listener_);
    ::unlink(socketFile_.constData());
  }
}

QString SingleInstance::suffixForHome(const QString& fixtureHome) {
  if (fixtureHome.isEmpty()) return {};
  return "h" + QCryptographicHash::hash(fixtureHome.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
}

QString SingleInstance::serviceName() const {
  return suffix_.isEmpty() ? QString(kServiceName) : QString(kServiceName) + "." + suffix_;
}

QString SingleInstance::socketPath() const {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty()) folder = QDir::tempPath();
  return QDir(folder).filePath(
      QString("brindlemoor-%1%2.socket").arg(::getuid()).arg(suffix_.isEmpty() ? "" : "-" + suffix_));
}

void SingleInstance::Reopen() {
  emit reopenRequested();
}

SingleInstance::Role SingleInstance::claim() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return claimSocket();
  const QString name = serviceName();
  if (bus.registerService(name)) {
    ownsName_ = true;
    bus.registerObject(kObjectPath, this, QDBusConnection::ExportAllSlots);
    return Role::primary;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(name, kObjectPath, kInterface, "Reopen");
  const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
  if (reply.type() == QDBusMessage::ErrorMessage)
    logLine("Brindlemoor", "The running Brindlemoor did not answer: " + reply.errorMessage().toStdString());
  return Role::secondary;
}

SingleInstance::Role SingleInstance::claimSocket() {
  const QByteArray path = QFile::encodeName(socketPath());
  sockaddr_un address{};
  if (static_cast<size_t>(path.size()) >= sizeof(address.sun_path)) return Role::alone;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  const auto length = static_cast<socklen_t>(sizeof(address));

  const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (client < 0) return Role::alone;
  if (::connect(client, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    [[maybe_unused]] ssize_t written = ::write(client, "reopen\n", 7);
    ::close(client);
    return Role::secondary;
  }
  ::close(client);
  // Nobody answers: a socket left by a process that ended is stale.
  struct stat status {};
  if (::lstat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode)) ::unlink(path.constData());
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0) return Role::alone;
  const mode_t mask = ::umask(0077);
  const bool bound = ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  ::umask(mask);
  if (!bound || ::listen(listener_, 4) != 0) {
    ::close(listener_);
    listener_ = -1;
    return Role::alone;
  }
  socketFile_ = path;
  auto* notifier = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    for (;;) {
      const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) break;
      // The second launch writes its one short request before it closes.
      pollfd wait{peer, POLLIN, 0};
      char buffer[16] = {};
      if (::poll(&wait, 1, 1000) > 0 && ::read(peer, buffer, sizeof buffer - 1) > 0 &&
          std::string_view(buffer).starts_with("reopen"))
        emit reopenRequested();
      ::close(peer);
    }
  });
  return Role::primary;
}

}  // namespace bm
