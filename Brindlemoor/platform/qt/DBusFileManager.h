#pragma once

#include <QDBusConnection>

namespace bm {

class FileManager;

// Installs org.freedesktop.FileManager1.ShowItems as the revealer of `files`
// (used only while that service is on the bus).
void installDBusFileManagerRevealer(FileManager& files, QDBusConnection connection = QDBusConnection::sessionBus());

}  // namespace bm
