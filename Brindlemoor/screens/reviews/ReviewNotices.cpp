#include "screens/reviews/ReviewNotices.h"

#include <QStringList>

#include "vault/RefusalText.h"

namespace bm {

QString nothingToMoveText(const VaultReviewSession::NothingToMove& plan) {
  if (plan.changed > 0)
    return QStringLiteral(
        "That changed since Brindlemoor looked, so it wasn't moved. Look again to compare it afresh.");
  const QString byHand = QStringLiteral(" Open them in Files and decide by hand.");
  if (plan.reasons.empty() || plan.reasons == std::set<Refusal>{Refusal(ProtectionReason::personalPlace)})
    return QStringLiteral("Brindlemoor won't move those — they sit with your personal data.") + byHand;
  // Several reasons can share a sentence: each is said once.
  QStringList sentences;
  for (const Refusal& reason : plan.reasons) {
    const QString sentence = QString::fromUtf8(protectionReasonText(reason));
    if (!sentences.contains(sentence)) sentences << sentence;
  }
  return QStringLiteral("Brindlemoor won't move those: ") + sentences.join(QStringLiteral("; ")) + "." + byHand;
}

QString reviewNoticeText(const VaultReviewSession::Notice& notice) {
  if (const auto* plan = std::get_if<VaultReviewSession::NothingToMove>(&notice)) return nothingToMoveText(*plan);
  return std::get<QString>(notice);
}

std::optional<QString> leftOutText(const VaultReviewSession::Confirmation& confirmation) {
  const int64_t refused = confirmation.refused;
  const int64_t changed = confirmation.changed;
  QStringList parts;
  if (refused > 0)
    parts << QStringLiteral("%1 more %2 protected, so %3 left out — open %4 in Files to decide.")
                 .arg(refused)
                 .arg(refused == 1 ? "is" : "are", refused == 1 ? "it was" : "they were", refused == 1 ? "it" : "them");
  if (changed > 0)
    parts << QStringLiteral("%1 changed since Brindlemoor looked and %2 left out.")
                 .arg(changed)
                 .arg(changed == 1 ? "was" : "were");
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(' ');
}

}  // namespace bm
