/*
 * Shows files in the desktop's file manager through one blocking D-Bus call. The installed
 * function holds its own copy of the connection and looks for the service anew at each use, so a
 * file manager that comes or goes later is noticed. It answers true only after the service has
 * replied without an error.
 */
#include "platform/qt/DBusFileManager.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "platform/FileManager.h"
#include "platform/Logging.h"

namespace bm {

void installDBusFileManagerRevealer(FileManager& files, QDBusConnection connection) {
  files.setRevealer([connection](const std::vector<std::string>& paths) {
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    if (!connection.isConnected()) return false;
    QDBusConnectionInterface* bus = connection.interface();
    // A service that is not running still counts when the bus can start it on demand.
    if (!bus ||
        !(bus->isServiceRegistered(service).value() || bus->activatableServiceNames().value().contains(service)))
      return false;
    QStringList uris;
    // Escaped from the path's bytes, so a name that is no UTF-8 keeps them.
    for (const std::string& path : paths)
      uris << QStringLiteral("file://") + QString::fromLatin1(QByteArray::fromStdString(path).toPercentEncoding("/"));
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Holds up the calling thread for at most three seconds.
    QDBusMessage reply = connection.call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
      logLine("FileManager", "ShowItems: " + reply.errorMessage().toStdString());
      return false;
    }
    return true;
  });
}

}  // namespace bm
