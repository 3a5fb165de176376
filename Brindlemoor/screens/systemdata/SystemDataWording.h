#pragma once

#include <QCoreApplication>

namespace bm {

// System Data's words on screen, in one translation context.
class SystemDataWording {
  Q_DECLARE_TR_FUNCTIONS(SystemDataWording)
};

}  // namespace bm
