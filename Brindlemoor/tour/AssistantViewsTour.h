#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// Writes the assistant's views, light and dark, under DIRECTORY/assistant.
QStringList writeAssistantViewsTour(const QString& directory);

}  // namespace bm
