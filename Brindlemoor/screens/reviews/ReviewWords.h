#pragma once

#include <QCoreApplication>

namespace bm {

// The reviews' words (their sheets, bars and confirmations), in one
// translation context.
class ReviewWords {
  Q_DECLARE_TR_FUNCTIONS(ReviewWords)
};

}  // namespace bm
