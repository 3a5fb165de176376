/*
 * Broadcasts the badge as a D-Bus signal, which needs no receiver and brings no reply, so a
 * missing dock costs nothing. Each call sends the whole visible state, built afresh from the
 * badge.
 */
#include "platform/qt/LauncherEntry.h"

#include <QDBusMessage>
#include <QVariantMap>

#include "platform/AppId.h"

namespace bm {

LauncherEntry::LauncherEntry(QDBusConnection connection) : connection_(std::move(connection)) {}

QString LauncherEntry::appUri() {
  return QStringLiteral("application://") + QString::fromLatin1(kAppId) + QStringLiteral(".desktop");
}

void LauncherEntry::show(const Badge& badge) {
  if (!connection_.isConnected()) return;
  // Both switches every time, so a bar gives way to a count and back.
  QVariantMap properties;
  // A badge with a count of 3 and no progress sends progress-visible false, count-visible true and
  // count 3, and no progress value.
  properties.insert(QStringLiteral("progress-visible"), badge.progress.has_value());
  if (badge.progress) properties.insert(QStringLiteral("progress"), *badge.progress);
  properties.insert(QStringLiteral("count-visible"), badge.count.has_value());
  if (badge.count) properties.insert(QStringLiteral("count"), static_cast<qint64>(*badge.count));
  QDBusMessage update = QDBusMessage::createSignal(QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
                                                   QStringLiteral("Update"));
  update << appUri() << properties;
  connection_.send(update);
}

}  // namespace bm
