#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// The snapshot tour's tray pictures (popover, popover-low-disk, settings;
// light and dark), drawn from fixture histories and a fixture companion into
// `directory`. Returns the files written.
QStringList writeCompanionSnapshots(const QString& directory);

}  // namespace bm
