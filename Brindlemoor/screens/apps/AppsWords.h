#pragma once

#include <QCoreApplication>

namespace bm {

// The Apps screen's words, in one translation context.
class AppsWords {
  Q_DECLARE_TR_FUNCTIONS(AppsWords)
};

}  // namespace bm
