#include "vault/qt/PlanWords.h"

#include <algorithm>
#include <vector>

namespace bm {
namespace {

// The sentences of the refusal notice, one per kind of reason, in the order
// of their first reason.
struct ReasonSentence {
  std::vector<Refusal> reasons;
  const char* predicate;  // follows "They" or "Some"
};

const std::vector<ReasonSentence>& reasonSentences() {
  using R = RefusalKind;
  using P = ProtectionReason;
  static const std::vector<ReasonSentence> sentences = {
      {{R::systemPath, R::outsideGrantedScope, P::outsideHome}, "lie outside what Brindlemoor may move."},
      {{P::personalPlace, P::secretName, P::staysWhole, P::trash}, "sit too close to your personal data."},
      {{R::symlinkInPath, R::unreadable}, "couldn't be checked safely."},
      {{R::datalessFile, P::cloudStorage}, "are in a cloud folder."},
      {{P::photoLibrary}, "are inside a photo library."},
      {{R::gitWorkingTree}, "are inside a Git project, and Brindlemoor moves only what Git ignores."},
      {{R::multiplyLinked}, "have other names on this disk (hard links)."},
      {{R::protectedDescendant}, "hold something Brindlemoor won't move."},
      {{R::sizeChangedSinceScan, R::stalePlan, R::identityChanged, R::matchChanged},
       "changed since Brindlemoor looked."},
  };
  return sentences;
}

bool onlyPersonalData(const std::set<Refusal>& reasons) {
  return std::all_of(reasons.begin(), reasons.end(), [](const Refusal& reason) {
    return reason.place == ProtectionReason::personalPlace || reason.place == ProtectionReason::secretName;
  });
}

// " They …" for one kind of reason, " Some … Some …" for several.
QString reasonSentencesText(const std::set<Refusal>& reasons) {
  std::vector<const char*> predicates;
  for (const ReasonSentence& sentence : reasonSentences())
    if (std::any_of(sentence.reasons.begin(), sentence.reasons.end(),
                    [&](Refusal reason) { return reasons.contains(reason); }))
      predicates.push_back(sentence.predicate);
  const QString subject = predicates.size() == 1 ? QStringLiteral(" They ") : QStringLiteral(" Some ");
  QString text;
  for (const char* predicate : predicates) text += subject + QString::fromUtf8(predicate);
  return text;
}

const QString& byHand() {
  static const QString text = QStringLiteral(" Reveal them in Files and decide by hand.");
  return text;
}

}  // namespace

QString refusedPlanNotice(const std::set<Refusal>& reasons) {
  if (onlyPersonalData(reasons))
    return QStringLiteral("Those we won't move automatically — they sit too close to your personal data.") + byHand();
  return QStringLiteral("Those we won't move automatically.") + reasonSentencesText(reasons) + byHand();
}

QString refusedPlanJobLine(const std::set<Refusal>& reasons) {
  if (onlyPersonalData(reasons))
    return QStringLiteral("Nothing can move: each one sits too close to your personal data.");
  return QStringLiteral("Nothing can move: the vault refused each one.");
}

QString leftOutNote(int64_t count, const std::set<Refusal>& reasons) {
  if (onlyPersonalData(reasons))
    return QString::number(count) + QStringLiteral(" sit too close to your personal data, so they were left out.") +
           byHand();
  return QString::number(count) + QStringLiteral(" left out.") + reasonSentencesText(reasons) + byHand();
}

}  // namespace bm
