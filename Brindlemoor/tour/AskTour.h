#pragma once

#include <QStringList>

namespace bm {

class AppContext;

// The Ask views for looking at, from fixture values: the palette before a
// question (palette), with an answer (answer) and the launcher field
// (launcher), light and dark, as <directory>/ask/<state>-<light|dark>.png,
// for the home of `context`. Returns the files written.
QStringList writeAskTour(const QString& directory, const AppContext& context);

}  // namespace bm
