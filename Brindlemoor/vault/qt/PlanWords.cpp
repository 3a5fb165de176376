#include "vault/qt/PlanWords.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>
#include <vector>

namespace bm {
namespace {

class PlanWords {
  Q_DECLARE_TR_FUNCTIONS(PlanWords)
};

// The sentences of the refusal notice, one per kind of reason, in the order
// of their first reason: said of all the paths, or of some of them when
// several kinds are said.
struct ReasonSentence {
  std::vector<Refusal> reasons;
  const char* ofAll;
  const char* ofSome;
  const char* ofOne;  // said of the one path refused
};

const std::vector<ReasonSentence>& reasonSentences() {
  using R = RefusalKind;
  using P = ProtectionReason;
  static const std::vector<ReasonSentence> sentences = {
      {{R::systemPath, R::outsideGrantedScope, P::outsideHome},
       QT_TRANSLATE_NOOP("PlanWords", "They lie outside what Brindlemoor may move."),
       QT_TRANSLATE_NOOP("PlanWords", "Some lie outside what Brindlemoor may move."),
       QT_TRANSLATE_NOOP("PlanWords", "It lies outside what Brindlemoor may move.")},
      {{P::personalPlace, P::secretName, P::staysWhole, P::trash},
       QT_TRANSLATE_NOOP("PlanWords", "They sit too close to your personal data."),
       QT_TRANSLATE_NOOP("PlanWords", "Some sit too close to your personal data."),
       QT_TRANSLATE_NOOP("PlanWords", "It sits too close to your personal data.")},
      {{R::symlinkInPath, R::unreadable},
       QT_TRANSLATE_NOOP("PlanWords", "They couldn't be checked safely."),
       QT_TRANSLATE_NOOP("PlanWords", "Some couldn't be checked safely."),
       QT_TRANSLATE_NOOP("PlanWords", "It couldn't be checked safely.")},
      {{R::datalessFile, P::cloudStorage},
       QT_TRANSLATE_NOOP("PlanWords", "They are in a cloud folder."),
       QT_TRANSLATE_NOOP("PlanWords", "Some are in a cloud folder."),
       QT_TRANSLATE_NOOP("PlanWords", "It is in a cloud folder.")},
      {{P::photoLibrary},
       QT_TRANSLATE_NOOP("PlanWords", "They are inside a photo library."),
       QT_TRANSLATE_NOOP("PlanWords", "Some are inside a photo library."),
       QT_TRANSLATE_NOOP("PlanWords", "It is inside a photo library.")},
      {{R::gitWorkingTree},
       QT_TRANSLATE_NOOP("PlanWords", "They are inside a Git project, and Brindlemoor moves only what Git ignores."),
       QT_TRANSLATE_NOOP("PlanWords", "Some are inside a Git project, and Brindlemoor moves only what Git ignores."),
       QT_TRANSLATE_NOOP("PlanWords", "It is inside a Git project, and Brindlemoor moves only what Git ignores.")},
      {{R::multiplyLinked},
       QT_TRANSLATE_NOOP("PlanWords", "They have other names on this disk (hard links)."),
       QT_TRANSLATE_NOOP("PlanWords", "Some have other names on this disk (hard links)."),
       QT_TRANSLATE_NOOP("PlanWords", "It has other names on this disk (hard links).")},
      {{R::protectedDescendant},
       QT_TRANSLATE_NOOP("PlanWords", "They hold something Brindlemoor won't move."),
       QT_TRANSLATE_NOOP("PlanWords", "Some hold something Brindlemoor won't move."),
       QT_TRANSLATE_NOOP("PlanWords", "It holds something Brindlemoor won't move.")},
      {{R::sizeChangedSinceScan, R::stalePlan, R::identityChanged, R::matchChanged},
       QT_TRANSLATE_NOOP("PlanWords", "They changed since Brindlemoor looked."),
       QT_TRANSLATE_NOOP("PlanWords", "Some changed since Brindlemoor looked."),
       QT_TRANSLATE_NOOP("PlanWords", "It changed since Brindlemoor looked.")},
  };
  return sentences;
}

bool onlyPersonalData(const std::set<Refusal>& reasons) {
  return std::all_of(reasons.begin(), reasons.end(), [](const Refusal& reason) {
    return reason.place == ProtectionReason::personalPlace || reason.place == ProtectionReason::secretName;
  });
}

// " They …" for one kind of reason, " Some … Some …" for several, " It …"
// when one path was refused.
QString reasonSentencesText(const std::set<Refusal>& reasons, bool one) {
  std::vector<const ReasonSentence*> said;
  for (const ReasonSentence& sentence : reasonSentences())
    if (std::any_of(sentence.reasons.begin(), sentence.reasons.end(),
                    [&](Refusal reason) { return reasons.contains(reason); }))
      said.push_back(&sentence);
  QString text;
  for (const ReasonSentence* sentence : said)
    text += ' ' + QCoreApplication::translate(
                      "PlanWords", said.size() == 1 ? (one ? sentence->ofOne : sentence->ofAll) : sentence->ofSome);
  return text;
}

QString byHand(bool one) {
  return ' ' + (one ? PlanWords::tr("Reveal it in Files and decide by hand.")
                    : PlanWords::tr("Reveal them in Files and decide by hand."));
}

}  // namespace

QString refusedPlanNotice(const std::set<Refusal>& reasons, int64_t count) {
  const bool one = count == 1;
  if (onlyPersonalData(reasons))
    return (one ? PlanWords::tr("That one we won't move automatically — it sits too close to your personal data.")
                : PlanWords::tr("Those we won't move automatically — they sit too close to your personal data.")) +
           byHand(one);
  return (one ? PlanWords::tr("That one we won't move automatically.")
              : PlanWords::tr("Those we won't move automatically.")) +
         reasonSentencesText(reasons, one) + byHand(one);
}

QString refusedPlanJobLine(const std::set<Refusal>& reasons, int64_t count) {
  const bool one = count == 1;
  if (onlyPersonalData(reasons))
    return one ? PlanWords::tr("Nothing can move: it sits too close to your personal data.")
               : PlanWords::tr("Nothing can move: each one sits too close to your personal data.");
  return one ? PlanWords::tr("Nothing can move: the vault refused it.")
             : PlanWords::tr("Nothing can move: the vault refused each one.");
}

QString leftOutNote(int64_t count, const std::set<Refusal>& reasons) {
  const int n = static_cast<int>(std::min<int64_t>(count, INT_MAX));
  if (onlyPersonalData(reasons))
    return QCoreApplication::translate("PlanWords", "%n sit too close to your personal data, so they were left out.",
                                       nullptr, n) +
           byHand(n == 1);
  return QCoreApplication::translate("PlanWords", "%n left out.", nullptr, n) + reasonSentencesText(reasons, n == 1) +
         byHand(n == 1);
}

}  // namespace bm
