#pragma once

#include <QCoreApplication>

namespace bm {

// The Sweep's words (its page, reclaim bar and moment), in one translation
// context.
class SweepWords {
  Q_DECLARE_TR_FUNCTIONS(SweepWords)
};

}  // namespace bm
