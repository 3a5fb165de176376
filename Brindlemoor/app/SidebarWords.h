#pragma once

#include <QCoreApplication>

namespace bm {

// The sidebar's words (rows and status cards), in one translation context.
class SidebarWords {
  Q_DECLARE_TR_FUNCTIONS(SidebarWords)
};

}  // namespace bm
