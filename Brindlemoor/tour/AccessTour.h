#pragma once

#include <QString>
#include <QStringList>

#include "app/SystemAccessModel.h"

namespace bm {

class AppContext;
struct HomePaths;
class PreferenceStore;

// The probes of the home at `paths`, with a fixed answer for what depends
// on the machine that draws: a session bus with a notification service, a
// tray and a watch limit of 65,536; the companion's setting is read from
// `preferences`. With `homeListable` false, the home folder itself cannot be listed
// (the same answer the onboarding's access step then gets).
SystemAccessModel::Probes tourAccessProbes(const HomePaths& paths, WorkerPool& workers, PreferenceStore& preferences,
                                           bool homeListable = true);

// Renders the Permissions panel over fixture homes, light and dark, as
// <directory>/permissions/<state>-<light|dark>.png: one where everything
// works, one with the companion off (the window opens at login), one with a
// folder of another account, alone and beside one of the user's own, and
// one where each thing Linux gates needs its fix. Returns the
// files written. The last picture is of the home of `context`, whose pool
// runs the probes, with the fixed answers of tourAccessProbes.
QStringList writeAccessTour(const QString& directory, AppContext& context);

}  // namespace bm
