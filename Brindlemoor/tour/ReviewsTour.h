#pragma once

#include <QString>
#include <QStringList>

#include "jobs/qt/WorkCenter.h"

namespace bm {

class AppContext;

// Renders the review sheets in their states, light and dark, as
// <directory>/<area>/<state>-<light|dark>.png (areas duplicates and
// large-old): the app's own reviews and vault over a home of their own laid
// beside the home of `context`, on its pool. Returns the files written.
QStringList writeReviewsTour(const QString& directory, const AppContext& context);

// The review sheets in the states past a plain run, over a review home of
// its own: the comparison stopped at its time limit, a copy that is a clone
// of its keep, the copies checked and moving, and the large files'
// confirmation.
QStringList writeReviewStates(const QString& directory, const AppContext& context);

// A work center that keeps its jobs to itself (no notifications, no badge).
WorkCenter::Environment quietWorkCenter();

}  // namespace bm
