/*
 * Turns the records of a review's move run into sentences for the sheet's bar and confirmation
 * card. It only builds text: the counts and reasons come ready in the records. reviewNoticeText()
 * picks between a ready string and nothingToMoveText(), while leftOutText() serves the
 * confirmation.
 */
#include "screens/reviews/ReviewNotices.h"

#include <QStringList>

#include "screens/reviews/ReviewWords.h"
#include "vault/qt/RefusalWords.h"

namespace bm {

QString nothingToMoveText(const VaultReviewSession::NothingToMove& plan) {
  // The order of the tests decides: with one changed path and three protected ones, just the
  // change is told.
  if (plan.changed > 0)
    return ReviewWords::tr(
        "That changed since Brindlemoor looked, so it wasn't moved. Look again to compare it afresh.");
  if (plan.keptCopies > 0 && plan.reasons.empty())
    return ReviewWords::tr("One copy of each file always stays, so that wasn't moved.");
  // An empty set of reasons gets the same sentence as personal places alone.
  if (plan.reasons.empty() || plan.reasons == std::set<Refusal>{Refusal(ProtectionReason::personalPlace)})
    return ReviewWords::tr(
        "Brindlemoor won't move those — they sit with your personal data. Open them in Files and decide by hand.");
  // Several reasons can share a sentence: each is said once.
  QStringList sentences;
  for (const Refusal& reason : plan.reasons) {
    const QString sentence = RefusalWords::sentence(reason);
    if (!sentences.contains(sentence)) sentences << sentence;
  }
  return ReviewWords::tr("Brindlemoor won't move those: %1. Open them in Files and decide by hand.")
      .arg(sentences.join(QStringLiteral("; ")));
}

QString reviewNoticeText(const VaultReviewSession::Notice& notice) {
  if (const auto* plan = std::get_if<VaultReviewSession::NothingToMove>(&notice)) return nothingToMoveText(*plan);
  // std::get throws for any other alternative, so a new kind of notice needs its own branch above.
  return std::get<QString>(notice);
}

std::optional<QString> leftOutText(const VaultReviewSession::Confirmation& confirmation) {
  const int refused = static_cast<int>(confirmation.refused);
  const int changed = static_cast<int>(confirmation.changed);
  QStringList parts;
  if (refused > 0)
    parts << ReviewWords::tr("%n more are protected, so they were left out — open them in Files to decide.", nullptr,
                             refused);
  if (changed > 0) parts << ReviewWords::tr("%n changed since Brindlemoor looked and were left out.", nullptr, changed);
  if (const int kept = static_cast<int>(confirmation.keptCopies); kept > 0)
    parts << ReviewWords::tr("%n stay, so that one copy of each file stays.", nullptr, kept);
  // None lets the card hide its note. Two refused and one kept give two sentences, joined by a
  // space.
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(' ');
}

}  // namespace bm
