#pragma once

#include <QCoreApplication>

namespace bm {

// Today's words, in one translation context.
class TodayWords {
  Q_DECLARE_TR_FUNCTIONS(TodayWords)
};

}  // namespace bm
