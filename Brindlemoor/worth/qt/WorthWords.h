#pragma once

#include <QCoreApplication>

namespace bm {

// Worth a look's words, in one translation context.
class WorthWords {
  Q_DECLARE_TR_FUNCTIONS(WorthWords)
};

}  // namespace bm
