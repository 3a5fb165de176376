#pragma once

#include <QCoreApplication>

namespace bm {

// The Space Map's words, in one translation context.
class MapWords {
  Q_DECLARE_TR_FUNCTIONS(MapWords)
};

}  // namespace bm
