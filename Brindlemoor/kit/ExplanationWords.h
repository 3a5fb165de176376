#pragma once

#include <QCoreApplication>

namespace bm {

// The explanations' words (what a place is, why it stays), in one
// translation context.
class ExplanationWords {
  Q_DECLARE_TR_FUNCTIONS(ExplanationWords)
};

}  // namespace bm
