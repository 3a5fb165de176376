#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace bm {

class AppContext;

struct SpaceTree;

// Renders the space map screen in its states over a fixture home, light and
// dark, as <directory>/map/<state>-<light|dark>.png: idle, idle-unmeasured,
// time-limit, loading, folders, owners, growth, zoomed, hover,
// inspector-folder, inspector-file, why-ask, why-answer, confirm-trash,
// reclaim-progress, reclaim-result, went-back, refused. The fixture (folders
// of allocated, unwritten files) is laid into the home folder, so the tour runs only with BM_HOME set to a fixture
// home; without it nothing is written. The map's home lies beside the home
// of `context`. Returns the files written.
QStringList writeSpaceMapTour(const QString& directory, const AppContext& context);

// More states of the same screen over a home of the same fixture:
// idle-error, inspector-volume, inspector-free, inspector-home,
// inspector-trash-item, inspector-still-written, inspector-refused, why-loading,
// why-failed and inspector-owner.
QStringList writeSpaceMapStates(const QString& directory, const AppContext& context);

// A measured home as a figure of the tour's run: its size and a digest of
// every folder's and file's size by its place in the home. The file system
// gives a few of the fixture's files a block more in one run than in the
// next, which moves the rings while the total can stay the same.
QByteArray spaceTreeFigure(const SpaceTree& tree);

}  // namespace bm
