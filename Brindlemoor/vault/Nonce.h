#pragma once

#include <string>

namespace bm {

// A process-unique token: the uptime in nanoseconds, "-", and a process-wide
// counter (the first nonce of a process ends in "-0"). The vault's plan nonce
// and an operation identifier of other planners.
std::string makeNonce();

}  // namespace bm
