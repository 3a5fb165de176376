#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// Renders the All caches page's states, light and dark, as
// <directory>/caches/<state>-<light|dark>.png. Returns the files written.
QStringList writeCachesTour(const QString& directory);

}  // namespace bm
