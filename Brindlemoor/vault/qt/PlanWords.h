#pragma once

#include <QString>
#include <cstdint>
#include <set>

#include "vault/Refusal.h"

namespace bm {

// The words of a plan's refusals, from the vault's reasons for the paths it
// refused: one plain sentence for each kind of reason.

// The notice when none of the `count` checked items may move.
QString refusedPlanNotice(int64_t count, const std::set<Refusal>& reasons);
// The closing line of the plan's job then.
QString refusedPlanJobLine(const std::set<Refusal>& reasons, int64_t count);
// The confirmation's note on the `count` planned paths the vault refused.
QString leftOutNote(int64_t count, const std::set<Refusal>& reasons);

}  // namespace bm
