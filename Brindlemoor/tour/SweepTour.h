#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// Renders the Sweep screens' states, light and dark, as
// <directory>/<area>/<state>-<light|dark>.png (areas stages, sweep, caches).
// Returns the files written.
QStringList writeSweepTour(const QString& directory);

}  // namespace bm
