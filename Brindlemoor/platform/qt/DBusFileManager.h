#pragma once

#include <QDBusConnection>

namespace bm {

// Installs org.freedesktop.FileManager1.ShowItems as FileManager's revealer
// (used only while that service is on the bus).
void installDBusFileManagerRevealer(QDBusConnection connection = QDBusConnection::sessionBus());

}  // namespace bm
