#pragma once

#include <QCoreApplication>

namespace bm {

// The companion's words (tray, popover, settings), in one translation context.
class CompanionWords {
  Q_DECLARE_TR_FUNCTIONS(CompanionWords)
};

}  // namespace bm
