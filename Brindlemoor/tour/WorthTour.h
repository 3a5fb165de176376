#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// Renders Worth a look's cards and sheets from a fixture model, light and
// dark, as <directory>/worth/<state>-<light|dark>.png. Returns the files.
QStringList writeWorthTour(const QString& directory);

}  // namespace bm
