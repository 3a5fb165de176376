#pragma once

#include <QStringList>
#include <string_view>

#include "cleanup/CleanResult.h"

namespace bm {

// A clean's problems, one line each: its plan's, then its move's. An item
// that changed since it was measured, or that the catalogue's own check
// kept, says so in the cleaning's words; the rest as the move words them,
// a path below `home` as "~/…".
QStringList cleanProblemLines(const CleanResult& result, std::string_view home = {});

}  // namespace bm
