#pragma once

#include <QString>
#include <QStringList>

namespace bm {

class AppContext;

// Writes the assistant's views, light and dark, under DIRECTORY/assistant,
// for the home of `context`, on its pool.
QStringList writeAssistantViewsTour(const QString& directory, const AppContext& context);

}  // namespace bm
