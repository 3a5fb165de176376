#pragma once

#include <QString>
#include <QStringList>

namespace bm {

struct HomePaths;

// Renders the Permissions panel over fixture homes, light and dark, as
// <directory>/permissions/<state>-<light|dark>.png: one where everything
// works and one where each thing Linux gates needs its fix. Returns the
// files written. The last picture is of this computer, for `home`.
QStringList writeAccessTour(const QString& directory, const HomePaths& home);

}  // namespace bm
