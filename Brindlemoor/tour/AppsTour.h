#pragma once

#include <QString>
#include <QStringList>

namespace bm {

class AppContext;

// Renders the Apps page in its states, light and dark, as
// <directory>/apps/<state>-<light|dark>.png: installed, left-behind, kept,
// detail-installed, detail-left-behind, confirm, result and empty. The
// apps are a real scan of the home folder's application folders and
// Library (a fixture home through BM_HOME, see scripts/snapshots); moves,
// Put Back and the running check are the tour's own stand-ins, so nothing
// on disk changes; the work runs on the pool of `context`, whose home it
// reads. Returns the files written.
QStringList writeAppsTour(const QString& directory, const AppContext& context);

}  // namespace bm
