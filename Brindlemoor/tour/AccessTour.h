#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// Renders the Permissions panel over fixture homes, light and dark, as
// <directory>/permissions/<state>-<light|dark>.png: one where everything
// works and one where each thing Linux gates needs its fix. Returns the
// files written.
QStringList writeAccessTour(const QString& directory);

}  // namespace bm
