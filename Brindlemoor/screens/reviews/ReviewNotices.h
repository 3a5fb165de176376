#pragma once

#include <QString>
#include <optional>

#include "reviews/qt/VaultReviewSession.h"

namespace bm {

// The words of a review sheet's notices, from the records its run hands up.

// A plan that left nothing to move: a changed path says so; else the
// vault's reasons, each kind of reason in one plain sentence.
QString nothingToMoveText(const VaultReviewSession::NothingToMove& plan);
QString reviewNoticeText(const VaultReviewSession::Notice& notice);
// What the confirmation says about the ticked paths a plan left out; none
// when nothing was.
std::optional<QString> leftOutText(const VaultReviewSession::Confirmation& confirmation);

}  // namespace bm
