#pragma once

#include <QCoreApplication>

namespace bm {

// Activity's words (moves, Put Back, events), in one translation context.
class ActivityWords {
  Q_DECLARE_TR_FUNCTIONS(ActivityWords)
};

}  // namespace bm
