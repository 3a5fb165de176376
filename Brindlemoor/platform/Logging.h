#pragma once

#include <string_view>

namespace bm {

// One diagnostic line on standard output: "<component>: <text>". Lines from
// several threads never interleave.
void logLine(std::string_view component, std::string_view text);

}  // namespace bm
