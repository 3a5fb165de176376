#pragma once

#include <QString>
#include <QStringList>

#include "reviews/DuplicateModel.h"
#include "reviews/LargeOldModel.h"
#include "vault/qt/WorkCenter.h"

namespace bm {

// Renders the review sheets in their states from fixture models, light and
// dark, as <directory>/<area>/<state>-<light|dark>.png (areas duplicates and
// large-old). Returns the files written.
QStringList writeReviewsTour(const QString& directory);

// The tour's fixture reports (paths below the home folder).
DuplicateReport reviewsTourDuplicates();
LargeOldReport reviewsTourLargeOld();
// A work center that keeps its jobs to itself (no notifications, no badge).
WorkCenter::Environment quietWorkCenter();

}  // namespace bm
