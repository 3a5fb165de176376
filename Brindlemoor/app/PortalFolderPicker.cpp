/*
 * Asks the desktop portal over D-Bus for a folder and hands the result to the caller's completion.
 * pickFolder subscribes to the request's Response signal first and then sends OpenFile without
 * blocking; the reply to that call only names the request, and the choice itself comes with the
 * signal. From the subscription on, a PortalResponse holds the completion, whether the portal or
 * the fallback picker ends up answering. Without a bus or a registered portal service the fallback
 * gets the completion directly.
 */
#include "app/PortalFolderPicker.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QUrl>
#include <QWidget>

namespace bm {
namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";

// Hears the one Response of a portal request and hands on the folder.
class PortalResponse : public QObject {
  Q_OBJECT

 public:
  PortalResponse(FolderPicker::Completion done, QObject* parent) : QObject(parent), done_(std::move(done)) {}

  // The completion is moved out and cleared before it runs, so a second answer returns at the
  // first line. deleteLater, unlike delete, keeps the object alive while its own slot is still on
  // the stack.
  void answer(std::optional<std::string> folder) {
    if (!done_) return;
    FolderPicker::Completion done = std::move(done_);
    done_ = nullptr;
    deleteLater();
    done(std::move(folder));
  }

 public slots:
  void response(uint code, const QVariantMap& results) {
    // 0: chosen; 1: cancelled; 2: ended another way.
    const QStringList uris = results.value("uris").toStringList();
    const QString folder = code == 0 && !uris.isEmpty() ? QUrl(uris.front()).toLocalFile() : QString();
    answer(folder.isEmpty() ? std::nullopt : std::optional<std::string>(folder.toStdString()));
  }

 private:
  FolderPicker::Completion done_;
};

// "x11:<id>" of the window the chooser belongs to, where the portal can use it.
QString parentWindow() {
  QWidget* window = QApplication::activeWindow();
  if (!window || QGuiApplication::platformName() != "xcb") return {};
  // The id is written in hexadecimal: window 255 gives "x11:ff".
  return "x11:" + QString::number(window->winId(), 16);
}

}  // namespace

PortalFolderPicker::PortalFolderPicker(std::shared_ptr<FolderPicker> fallback, QDBusConnection bus)
    : fallback_(std::move(fallback)), bus_(std::move(bus)) {}

void PortalFolderPicker::pickFolder(const FolderPanel& panel, Completion done) {
  QDBusConnection bus = bus_;
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService).value())
    return fallback_->pickFolder(panel, std::move(done));

  // The request's path is known before the call, so its Response is heard
  // even when it comes at once.
  const QString token = QStringLiteral("brindlemoor%1").arg(++requests_);
  // The portal builds the path from the caller's unique bus name: for :1.42 the first request ends
  // in /1_42/brindlemoor1.
  QString sender = bus.baseService().mid(1);
  sender.replace('.', '_');
  const QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
  auto* response = new PortalResponse(std::move(done), qApp);
  auto listen = [response, bus](const QString& path, bool on) mutable {
    return on ? bus.connect(kService, path, "org.freedesktop.portal.Request", "Response", response,
                            SLOT(response(uint, QVariantMap)))
              : bus.disconnect(kService, path, "org.freedesktop.portal.Request", "Response", response,
                               SLOT(response(uint, QVariantMap)));
  };
  // Without the subscription the portal's answer would go unheard, so the portal isn't asked at
  // all.
  if (!listen(requestPath, true)) {
    fallback_->pickFolder(panel,
                          [response](std::optional<std::string> folder) { response->answer(std::move(folder)); });
    return;
  }

  QVariantMap options;
  options.insert("handle_token", token);
  options.insert("modal", true);
  options.insert("directory", true);
  options.insert("multiple", false);
  if (!panel.prompt.empty()) options.insert("accept_label", QString::fromStdString(panel.prompt));
  if (!panel.startDirectory.empty()) {
    QByteArray folder = QByteArray::fromStdString(panel.startDirectory);
    // The portal expects a null-terminated byte string, and the terminator QByteArray keeps
    // internally isn't counted in its size, so it would not be sent.
    folder.append('\0');
    options.insert("current_folder", folder);
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, "org.freedesktop.portal.FileChooser", "OpenFile");
  call << parentWindow() << QString::fromStdString(panel.title) << options;
  // As a child of the response, the watcher goes away with it if the signal answers before this
  // reply is handled.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), response);
  std::shared_ptr<FolderPicker> fallback = fallback_;
  // A copy, because the caller's panel may be gone by the time the reply arrives.
  const FolderPanel asked = panel;
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, response,
                   [watcher, response, fallback, asked, requestPath, listen](QDBusPendingCallWatcher*) mutable {
                     watcher->deleteLater();
                     const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
                     if (!reply.isError()) {
                       // A portal older than handle tokens answers on a path of its own.
                       const QString answered = reply.value().path();
                       // The old path is dropped only once the new one is being heard; if that
                       // subscription fails, the first stays.
                       if (answered != requestPath && listen(answered, true)) listen(requestPath, false);
                       return;
                     }
                     // The portal is there but cannot choose: Qt's dialog instead.
                     listen(requestPath, false);
                     fallback->pickFolder(
                         asked, [response](std::optional<std::string> folder) { response->answer(std::move(folder)); });
                   });
}

}  // namespace bm

#include "PortalFolderPicker.moc"
