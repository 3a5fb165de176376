#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// The snapshot tour's growth pictures (chart, chart-empty, week-card,
// forecast-card, leftovers-card; light and dark), drawn from a fixture history
// of 30 days into `directory`. Returns the files written.
QStringList writeGrowthSnapshots(const QString& directory);

}  // namespace bm
