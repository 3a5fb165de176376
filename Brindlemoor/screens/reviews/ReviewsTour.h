#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// Renders the review sheets in their states from fixture models, light and
// dark, as <directory>/<area>/<state>-<light|dark>.png (areas duplicates,
// large-old, snapshots). Returns the files written.
QStringList writeReviewsTour(const QString& directory);

}  // namespace bm
