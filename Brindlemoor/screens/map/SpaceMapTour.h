#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// Renders the space map screen in its states over a fixture home, light and
// dark, as <directory>/map/<state>-<light|dark>.png: idle, loading, folders,
// owners, zoomed, hover, inspector-folder, inspector-file, refused,
// confirm-trash. The fixture (folders of allocated, unwritten files) is laid
// into the home folder, so the tour runs only with BM_HOME set to a fixture
// home; without it nothing is written. Returns the files written.
QStringList writeSpaceMapTour(const QString& directory);

}  // namespace bm
