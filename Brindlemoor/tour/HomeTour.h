#pragma once

#include <QString>
#include <QStringList>

namespace bm {

class AppContext;

// Renders the home screens in their states, light and dark, as
// <directory>/<area>/<state>-<light|dark>.png (areas activity, findings,
// scanning, reclaim). Activity comes from fixture models; the findings pages
// from a real scan of fixture items made in the home folder when it is a
// fixture ($BM_HOME, the home of `context`), otherwise they are left out.
// Returns the files written.
QStringList writeHomeTour(const QString& directory, const AppContext& context);

}  // namespace bm
