#pragma once

#include <QString>
#include <functional>
#include <string>

#include "base/ProgressEvent.h"

namespace bm {

// The status line of a progress event, in the app's words: what the job is
// doing, the catalogue target by its title (`titleOf` its identifier) or
// the path it walks; "Scan complete" and the like once a phase is done.
QString progressWords(const ProgressEvent& event, const std::function<std::string(const std::string&)>& titleOf);

}  // namespace bm
