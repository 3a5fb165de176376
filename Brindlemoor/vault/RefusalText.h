#pragma once

#include "vault/Refusal.h"

namespace bm {

// The one short sentence (no full stop) a screen shows for a refusal.
const char* protectionReasonText(const Refusal& reason);

}  // namespace bm
