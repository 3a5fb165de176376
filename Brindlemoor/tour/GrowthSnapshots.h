#pragma once

#include <QString>
#include <QStringList>

namespace bm {

class AppContext;

// The snapshot tour's growth pictures (chart, chart-empty, week-card,
// forecast-card, leftovers-card; light and dark), drawn from fixture
// histories of the tour's disk and the fixture home of `context` into
// `directory`. Returns the files written.
QStringList writeGrowthSnapshots(const QString& directory, const AppContext& context);

}  // namespace bm
