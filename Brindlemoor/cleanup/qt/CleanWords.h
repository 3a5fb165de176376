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
// One item the clean left: a failed system call as a sentence that says
// what stayed and what to do; any other reason as the plan gave it.
QString cleanErrorLine(const CleanError& error, std::string_view home = {});

}  // namespace bm
