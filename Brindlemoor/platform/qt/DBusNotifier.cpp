/*
 * Posts notifications with asynchronous D-Bus calls and leads the server's signals back to the
 * requests they belong to. The constructor asks for the server's capabilities; until the reply
 * comes, send() parks requests in waiting_, and the reply sends them on. Each Notify reply brings
 * the server's number for the notification, which identifiers_ ties to the request's identifier
 * for the signals that follow. That state is used on this object's thread, while the handler can
 * be set from elsewhere and has its own mutex.
 */
#include "platform/qt/DBusNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QThread>
#include <QVariantMap>

#include "platform/AppId.h"
#include "platform/Logging.h"
#include "platform/qt/MainThread.h"

namespace bm {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr uint kDismissedByUser = 2;

}  // namespace

DBusNotifier::DBusNotifier(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection)) {
  // On either early return available_ stays false, and post() then drops every request.
  if (!connection_.isConnected()) return;
  QDBusConnectionInterface* bus = connection_.interface();
  available_ =
      bus && (bus->isServiceRegistered(kService).value() || bus->activatableServiceNames().value().contains(kService));
  if (!available_) return;
  connection_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint, QString)));
  connection_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(onClosed(uint, uint)));
  QDBusMessage capabilities = QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
  auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(capabilities), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<QStringList> reply = *w;
    // An error counts as no markup. The optional gets a value either way, so waiting requests are
    // not held for good.
    bodyMarkup_ = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
    w->deleteLater();
    std::vector<Request> queued;
    // bodyMarkup_ is set by now, so send() does not put these back into waiting_.
    queued.swap(waiting_);
    for (const Request& request : queued) send(request);
  });
}

bool DBusNotifier::available() const {
  return available_;
}

void DBusNotifier::setResponseHandler(ResponseHandler handler) {
  std::lock_guard lock(handlerMutex_);
  handler_ = std::move(handler);
}

void DBusNotifier::post(const Request& request) {
  if (!available_) return;
  if (QThread::currentThread() == thread()) {
    send(request);
    return;
  }
  // The request is captured by copy, since the caller's may be gone when the task runs. The task
  // lands on the application's thread, so this object has to live there.
  postToMainThread(QPointer<DBusNotifier>(this), [this, request] { send(request); });
}

void DBusNotifier::send(const Request& request) {
  if (!bodyMarkup_) {
    waiting_.push_back(request);
    return;
  }
  QString body = QString::fromStdString(request.body);
  // For a server that reads markup, "<b>" goes out as "&lt;b&gt;" and is shown as typed.
  if (*bodyMarkup_) body = body.toHtmlEscaped();
  // One flat list of identifier and title in turn, so two actions make four entries.
  QStringList actions;
  for (const Action& action : request.actions)
    actions << QString::fromStdString(action.identifier) << QString::fromStdString(action.title);
  // The desktop entry gives the server the app's name and icon.
  QVariantMap hints{{QStringLiteral("desktop-entry"), QString(kAppId)}};
  if (!request.category.empty())
    hints.insert(QStringLiteral("x-brindlemoor-category"), QString::fromStdString(request.category));
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // The 0 asks for a new notification instead of replacing one, and the -1 leaves the time on
  // screen to the server.
  call << QStringLiteral("Brindlemoor") << uint(0) << QString(kAppId) << QString::fromStdString(request.title) << body
       << actions << hints << int(-1);
  auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
  const QString identifier = QString::fromStdString(request.identifier);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, identifier](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<uint> reply = *w;
    if (reply.isError())
      logLine("Notifier", "Posting " + identifier.toStdString() + ": " + reply.error().message().toStdString());
    else
      identifiers_.insert(reply.value(), identifier);
    w->deleteLater();
  });
}

// The signals reach every listener on the bus, so a number missing from identifiers_ belongs to
// another program and is passed over.
void DBusNotifier::respond(uint id, const std::string& action, bool forget) {
  auto it = identifiers_.find(id);
  if (it == identifiers_.end()) return;  // not one of ours
  // Copied before the erase, which ends the entry that the iterator points to.
  const std::string identifier = it->toStdString();
  if (forget) identifiers_.erase(it);
  // The handler is copied under the mutex and called outside it, so it may itself call
  // setResponseHandler without a deadlock.
  ResponseHandler handler;
  {
    std::lock_guard lock(handlerMutex_);
    handler = handler_;
  }
  if (handler) handler(identifier, action);
}

// The entry stays after an action; onClosed is what removes it.
void DBusNotifier::onActionInvoked(uint id, const QString& action) {
  respond(id, action.toStdString(), false);
}

void DBusNotifier::onClosed(uint id, uint reason) {
  // Closing for another reason is no answer from the user: the entry goes and the handler hears
  // nothing.
  if (reason == kDismissedByUser)
    respond(id, "dismiss", true);
  else
    identifiers_.remove(id);
}

}  // namespace bm
