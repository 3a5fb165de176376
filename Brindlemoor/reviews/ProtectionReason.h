#pragma once

#include "vault/VaultDenyReason.h"

namespace bm {

// The one short sentence (no full stop) a review sheet shows on an item the
// vault refused.
const char* protectionReasonText(VaultDenyReason reason);

}  // namespace bm
