#pragma once

#include <QString>
#include <QStringList>

namespace bm {

class AppContext;

// Renders the Permissions panel over fixture homes, light and dark, as
// <directory>/permissions/<state>-<light|dark>.png: one where everything
// works and one where each thing Linux gates needs its fix. Returns the
// files written. The last picture is of this computer, for the home of
// `context`, whose pool runs the probes.
QStringList writeAccessTour(const QString& directory, AppContext& context);

}  // namespace bm
