#pragma once

#include <QStringList>

namespace bm {

// The Ask views for looking at, from fixture values: the palette before a
// question (palette), with an answer (answer) and the launcher field
// (launcher), light and dark, as <directory>/ask/<state>-<light|dark>.png.
// Returns the files written.
QStringList writeAskTour(const QString& directory);

}  // namespace bm
