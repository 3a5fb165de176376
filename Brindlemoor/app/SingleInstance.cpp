#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "platform/FileStatus.h"
#include "platform/Logging.h"
#include "platform/WriterLock.h"

namespace bm {
namespace {

constexpr std::string_view kRequest = "reopen\n";
// How long a second launch keeps trying to reach the first, which may be
// still starting (lock taken, not yet listening) or just quitting.
constexpr auto kReachFor = std::chrono::seconds(5);
// A connected peer has this long to say its request; at most this many wait.
constexpr auto kPeerPatience = std::chrono::seconds(10);
constexpr size_t kMostPeers = 16;

void log(const std::string& text) {
  logLine("Brindlemoor", text);
}

// A folder of this user's that nobody else may write into; `forbidden` are
// the mode bits it must not have. What a link leads to is judged, so a
// folder moved elsewhere by the user still serves.
UniqueFd openOwnFolder(const QString& path, mode_t forbidden) {
  const QByteArray bytes = QFile::encodeName(path);
  if (bytes.isEmpty() || bytes[0] != '/') return {};
  UniqueFd folder(::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat status {};
  if (!folder) {
    log("Not using " + bytes.toStdString() + " for the running instance: " + systemErrorText(errno));
    return {};
  }
  if (::fstat(folder.get(), &status) != 0 || status.st_uid != ::getuid() || (status.st_mode & forbidden) != 0) {
    log("Not using " + bytes.toStdString() + " for the running instance: not this user's own private folder");
    return {};
  }
  return folder;
}

// The socket `name` in the folder open as `folder`, reached through the
// descriptor: the address stays short and cannot lead anywhere else.
bool socketAddress(int folder, const QByteArray& name, sockaddr_un* address) {
  const std::string path = "/proc/self/fd/" + std::to_string(folder) + "/" + name.toStdString();
  *address = {};
  if (path.size() >= sizeof(address->sun_path)) return false;
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.data(), path.size());
  return true;
}

bool peerIsThisUser(int socket) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

}  // namespace

SingleInstance::SingleInstance(QString suffix, QString stateFolder, QObject* parent)
    : QObject(parent), suffix_(std::move(suffix)), stateFolder_(std::move(stateFolder)) {}

SingleInstance::~SingleInstance() {
  if (ownsName_) QDBusConnection::sessionBus().unregisterService(serviceName());
  if (listener_) {
    listener_.reset();
    // Only the socket this process made: a later instance may have put its
    // own at the name.
    struct stat status {};
    const QByteArray name = socketName();
    if (::fstatat(socketFolder_, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        status.st_dev == socketDevice_ && status.st_ino == socketInode_)
      ::unlinkat(socketFolder_, name.constData(), 0);
  }
}

QString SingleInstance::suffixForHome(const QString& fixtureHome) {
  if (fixtureHome.isEmpty()) return {};
  return "h" + QCryptographicHash::hash(fixtureHome.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
}

QString SingleInstance::serviceName() const {
  return suffix_.isEmpty() ? QString(kServiceName) : QString(kServiceName) + "." + suffix_;
}

QByteArray SingleInstance::socketName() const {
  return QFile::encodeName(QString("brindlemoor%1.socket").arg(suffix_.isEmpty() ? "" : "-" + suffix_));
}

QByteArray SingleInstance::lockName() const {
  return QFile::encodeName(QString("instance%1.lock").arg(suffix_.isEmpty() ? "" : "-" + suffix_));
}

void SingleInstance::Reopen() {
  emit reopenRequested();
}

SingleInstance::Role SingleInstance::claim() {
  // Without a state folder nothing is written that two launches could share.
  if (stateFolder_.isEmpty()) return Role::alone;
  auto refuse = [&](const std::string& problem) {
    log("Not starting: " + problem);
    refusal_ = QString::fromStdString(problem);
    return Role::refused;
  };
  std::string problem;
  state_ = openPrivateFolder(QFile::encodeName(stateFolder_).toStdString(), problem);
  if (!state_) return refuse(problem);
  runtime_ = openOwnFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), 077);
  const std::string shown = QFile::encodeName(stateFolder_).toStdString() + "/" + lockName().toStdString();
  const auto giveUp = std::chrono::steady_clock::now() + kReachFor;
  for (;;) {
    WriterLock lock = takeWriterLock(state_.get(), lockName().toStdString(), shown);
    if (lock.held()) {
      lock_ = std::move(lock.fd);
      listenOnBus();
      listenOnSocket();
      return Role::primary;
    }
    if (lock.state == WriterLock::State::refused) return refuse(lock.problem);
    if (askToReopen()) return Role::secondary;
    if (std::chrono::steady_clock::now() >= giveUp) {
      log("The running Brindlemoor did not answer");
      return Role::secondary;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool SingleInstance::askToReopen() {
  return askOverBus() || askOverSocket();
}

bool SingleInstance::askOverBus() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  const QString name = serviceName();
  const QDBusReply<uint> owner = bus.interface()->serviceUid(name);
  if (!owner.isValid() || owner.value() != ::getuid()) return false;
  const QDBusMessage reply =
      bus.call(QDBusMessage::createMethodCall(name, kObjectPath, kInterface, "Reopen"), QDBus::Block, 5000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

bool SingleInstance::askOverSocket() {
  const QByteArray name = socketName();
  for (const UniqueFd* folder : {&runtime_, &state_}) {
    struct stat status {};
    if (!*folder || ::fstatat(folder->get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISSOCK(status.st_mode) || status.st_uid != ::getuid())
      continue;
    sockaddr_un address{};
    if (!socketAddress(folder->get(), name, &address)) continue;
    UniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!client || ::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !peerIsThisUser(client.get()))
      continue;
    if (::send(client.get(), kRequest.data(), kRequest.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(kRequest.size()))
      return true;
  }
  return false;
}

void SingleInstance::listenOnBus() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  bus.registerObject(kObjectPath, this, QDBusConnection::ExportAllSlots);
  // Queued behind a quitting instance that still has the name: it gets
  // ours when that one leaves the bus.
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
      serviceName(), QDBusConnectionInterface::QueueService, QDBusConnectionInterface::DontAllowReplacement);
  ownsName_ = reply.isValid() && reply.value() != QDBusConnectionInterface::ServiceNotRegistered;
}

void SingleInstance::listenOnSocket() {
  const QByteArray name = socketName();
  for (const UniqueFd* folder : {&runtime_, &state_}) {
    if (!*folder) continue;
    // This process holds the lock, so nothing at the socket's name belongs
    // to a running instance: a stale socket, or whatever else was put
    // there, makes way.
    struct stat status {};
    if (::fstatat(folder->get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::unlinkat(folder->get(), name.constData(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0) {
      log("Cannot replace " + name.toStdString() + ": " + systemErrorText(errno));
      continue;
    }
    sockaddr_un address{};
    if (!socketAddress(folder->get(), name, &address)) continue;
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener) continue;
    const mode_t mask = ::umask(0077);
    const bool bound = ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(mask);
    if (!bound || ::listen(listener.get(), 64) != 0 ||
        ::fstatat(folder->get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      log("Cannot listen on " + name.toStdString() + ": " + systemErrorText(errno));
      continue;
    }
    listener_ = std::move(listener);
    socketFolder_ = folder->get();
    socketDevice_ = status.st_dev;
    socketInode_ = status.st_ino;
    auto* notifier = new QSocketNotifier(listener_.get(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptRequests);
    return;
  }
}

struct SingleInstance::Peer {
  uint64_t id = 0;
  UniqueFd fd;
  QSocketNotifier* notifier = nullptr;  // owned by the instance
  QByteArray said;
};

// Each peer is read when it has something to say, never waited for on the
// main thread; one that says nothing in time, or too much, is let go.
void SingleInstance::acceptRequests() {
  for (;;) {
    UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd) break;
    if (!peerIsThisUser(fd.get())) continue;
    if (peers_.size() >= kMostPeers) dropPeer(peers_.front()->id);
    auto peer = std::make_unique<Peer>();
    peer->id = nextPeer_++;
    peer->fd = std::move(fd);
    peer->notifier = new QSocketNotifier(peer->fd.get(), QSocketNotifier::Read, this);
    connect(peer->notifier, &QSocketNotifier::activated, this, [this, id = peer->id] { readPeer(id); });
    QTimer::singleShot(kPeerPatience, this, [this, id = peer->id] { dropPeer(id); });
    peers_.push_back(std::move(peer));
  }
}

void SingleInstance::readPeer(uint64_t id) {
  auto found = std::find_if(peers_.begin(), peers_.end(), [&](const auto& held) { return held->id == id; });
  if (found == peers_.end()) return;
  Peer* peer = found->get();
  char buffer[16];
  for (;;) {
    const ssize_t got = ::read(peer->fd.get(), buffer, sizeof buffer);
    if (got > 0) {
      peer->said.append(buffer, static_cast<int>(got));
      if (peer->said.size() > static_cast<int>(kRequest.size())) return dropPeer(id);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The whole request may be here before the peer closes.
      if (peer->said.size() < static_cast<int>(kRequest.size())) return;
    }
    break;
  }
  const bool asked = std::string_view(peer->said.constData(), static_cast<size_t>(peer->said.size())) == kRequest;
  dropPeer(id);
  if (asked) emit reopenRequested();
}

void SingleInstance::dropPeer(uint64_t id) {
  auto found = std::find_if(peers_.begin(), peers_.end(), [&](const auto& held) { return held->id == id; });
  if (found == peers_.end()) return;
  std::unique_ptr<Peer> gone = std::move(*found);
  peers_.erase(found);
  // The notifier may be the one calling: it goes later, its socket with it.
  gone->notifier->setEnabled(false);
  connect(gone->notifier, &QObject::destroyed, [fd = gone->fd.release()] { ::close(fd); });
  gone->notifier->deleteLater();
}

}  // namespace bm
