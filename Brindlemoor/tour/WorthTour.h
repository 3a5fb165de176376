#pragma once

#include <QString>
#include <QStringList>

namespace bm {

class AppContext;

// Renders Worth a look's cards and sheets from a fixture model, light and
// dark, as <directory>/worth/<state>-<light|dark>.png, for the home of
// `context`, on its pool. Returns the files.
QStringList writeWorthTour(const QString& directory, const AppContext& context);

}  // namespace bm
