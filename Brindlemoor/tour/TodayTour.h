#pragma once

#include <QString>
#include <QStringList>

#include "screens/today/TodayFacts.h"

namespace bm {

// The Today page's pictures of the snapshot tour, in drawing order: each
// name with the fixture values of a home of 500 GB at that moment.
const QStringList& todayTourStates();
TodayFacts todayTourFacts(const QString& state);

}  // namespace bm
