#pragma once

#include <QString>
#include <QStringList>

namespace bm {

class AppContext;

// Renders the Sweep screens' states, light and dark, as
// <directory>/<area>/<state>-<light|dark>.png (areas stages, sweep, caches),
// over the home of `context`. Returns the files written.
QStringList writeSweepTour(const QString& directory, const AppContext& context);

}  // namespace bm
