#pragma once

#include <QStringList>

namespace bm {

class AppContext;

// The System Data card and sheet for looking at: measuring (before the first
// measurement), card and sheet (a real measurement of this system over a
// real measurement of the home folder; the same with every part listed,
// with and without the desktop's settings; and the world where Linux's swap
// file lies in the home folder, beside Today's ring), light and dark, written as
// <directory>/<state>-<light|dark>.png, for the home of `context`. Returns
// the files written.
QStringList writeSystemDataSnapshots(const QString& directory, const AppContext& context);

// The card and sheet when System Data has more than five parts (another
// account's files among them), as <directory>/six-parts-<light|dark>.png.
QStringList writeSystemDataPartsSnapshots(const QString& directory, const AppContext& context);

}  // namespace bm
