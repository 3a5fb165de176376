#pragma once

#include <QCoreApplication>

namespace bm {

// The first-run steps' words, in one translation context.
class OnboardingWords {
  Q_DECLARE_TR_FUNCTIONS(OnboardingWords)
};

}  // namespace bm
