/*
 * Turns a count of refused items and the set of reasons for them into finished, translated
 * sentences. A fixed table pairs groups of reasons with untranslated texts; the notice and the
 * left-out note look up the rows that match, then choose between one clause, when a single row
 * matches, and a "Some …" sentence for each row. The job line skips the table and only asks
 * whether everything was personal data. The table is the only shared state, built on first use and
 * constant afterwards, so the three public functions can be called in any order.
 */
#include "vault/qt/PlanWords.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>
#include <vector>

#include "vault/qt/RefusalWords.h"

namespace bm {
namespace {

// Never instantiated: it gives tr() the context "PlanWords", the same one that the table's texts
// and the direct translate() calls use, so every string here is looked up under one context.
class PlanWords {
  Q_DECLARE_TR_FUNCTIONS(PlanWords)
};

// The words of each kind of reason, in the order of their first reason: as
// the end of a sentence about the one refused item or about all of them,
// and as a sentence of its own about some of them when several kinds are
// said.
struct ReasonSentence {
  // One match is enough to select the row. When namesProject is set, the first reason also
  // supplies the version control that gets named, so such a row holds just one.
  std::vector<Refusal> reasons;
  // The three texts stay untranslated here and are looked up at each use. This one and ofAll carry
  // no full stop, because the sentence they are put into ends with its own.
  const char* ofOne;
  const char* ofAll;
  const char* ofSome;
  // Its words name ("%1") the working tree of its one reason.
  bool namesProject = false;
};

// Row order is the order in which the sentences are read out, whatever order the reasons come in.
// Each reason belongs to one row only: in two rows it would be said twice, and a lone reason would
// no longer count as a single kind.
const std::vector<ReasonSentence>& reasonSentences() {
  using R = RefusalKind;
  using P = ProtectionReason;
  // "%1": the working tree, named by RefusalWords::project.
  static constexpr const char* insideProject[] = {QT_TRANSLATE_NOOP("PlanWords", "it is inside %1"),
                                                  QT_TRANSLATE_NOOP("PlanWords", "they are inside %1"),
                                                  QT_TRANSLATE_NOOP("PlanWords", "Some are inside %1.")};
  static const std::vector<ReasonSentence> sentences = {
      {{R::systemPath, R::outsideGrantedScope, P::outsideHome},
       QT_TRANSLATE_NOOP("PlanWords", "it lies outside what Brindlemoor may move"),
       QT_TRANSLATE_NOOP("PlanWords", "they lie outside what Brindlemoor may move"),
       QT_TRANSLATE_NOOP("PlanWords", "Some lie outside what Brindlemoor may move.")},
      {{P::personalPlace, P::secretName, P::staysWhole, P::trash},
       QT_TRANSLATE_NOOP("PlanWords", "it sits too close to your personal data"),
       QT_TRANSLATE_NOOP("PlanWords", "they sit too close to your personal data"),
       QT_TRANSLATE_NOOP("PlanWords", "Some sit too close to your personal data.")},
      {{R::symlinkInPath, R::unreadable},
       QT_TRANSLATE_NOOP("PlanWords", "it couldn't be checked safely"),
       QT_TRANSLATE_NOOP("PlanWords", "they couldn't be checked safely"),
       QT_TRANSLATE_NOOP("PlanWords", "Some couldn't be checked safely.")},
      {{R::datalessFile, P::cloudStorage},
       QT_TRANSLATE_NOOP("PlanWords", "it is in a cloud folder"),
       QT_TRANSLATE_NOOP("PlanWords", "they are in a cloud folder"),
       QT_TRANSLATE_NOOP("PlanWords", "Some are in a cloud folder.")},
      {{P::photoLibrary},
       QT_TRANSLATE_NOOP("PlanWords", "it is inside a photo library"),
       QT_TRANSLATE_NOOP("PlanWords", "they are inside a photo library"),
       QT_TRANSLATE_NOOP("PlanWords", "Some are inside a photo library.")},
      {{VersionControl::git},
       QT_TRANSLATE_NOOP("PlanWords", "it is inside a Git project, and Brindlemoor moves only what Git ignores"),
       QT_TRANSLATE_NOOP("PlanWords", "they are inside a Git project, and Brindlemoor moves only what Git ignores"),
       QT_TRANSLATE_NOOP("PlanWords", "Some are inside a Git project, and Brindlemoor moves only what Git ignores.")},
      // The other tools' working trees, and one whose tool is not told.
      {{VersionControl::mercurial}, insideProject[0], insideProject[1], insideProject[2], true},
      {{VersionControl::subversion}, insideProject[0], insideProject[1], insideProject[2], true},
      {{VersionControl::fossil}, insideProject[0], insideProject[1], insideProject[2], true},
      {{R::gitWorkingTree}, insideProject[0], insideProject[1], insideProject[2], true},
      {{R::multiplyLinked},
       QT_TRANSLATE_NOOP("PlanWords", "it has other names on this disk (hard links)"),
       QT_TRANSLATE_NOOP("PlanWords", "they have other names on this disk (hard links)"),
       QT_TRANSLATE_NOOP("PlanWords", "Some have other names on this disk (hard links).")},
      {{P::systemFile},
       QT_TRANSLATE_NOOP("PlanWords", "it is swap space Linux is using"),
       QT_TRANSLATE_NOOP("PlanWords", "they are swap space Linux is using"),
       QT_TRANSLATE_NOOP("PlanWords", "Some are swap space Linux is using.")},
      {{R::othersItem},
       QT_TRANSLATE_NOOP("PlanWords", "it belongs to another account, which yours may not move"),
       QT_TRANSLATE_NOOP("PlanWords", "they belong to another account, which yours may not move"),
       QT_TRANSLATE_NOOP("PlanWords", "Some belong to another account, which yours may not move.")},
      {{R::protectedDescendant},
       QT_TRANSLATE_NOOP("PlanWords", "it holds something Brindlemoor won't move"),
       QT_TRANSLATE_NOOP("PlanWords", "they hold something Brindlemoor won't move"),
       QT_TRANSLATE_NOOP("PlanWords", "Some hold something Brindlemoor won't move.")},
      {{R::sizeChangedSinceScan, R::stalePlan, R::identityChanged, R::matchChanged},
       QT_TRANSLATE_NOOP("PlanWords", "it changed since Brindlemoor looked"),
       QT_TRANSLATE_NOOP("PlanWords", "they changed since Brindlemoor looked"),
       QT_TRANSLATE_NOOP("PlanWords", "Some changed since Brindlemoor looked.")},
  };
  return sentences;
}

// True for an empty set too. Narrower than the table's personal-data row: staysWhole and trash
// share that row's words but make this false.
bool onlyPersonalData(const std::set<Refusal>& reasons) {
  return std::all_of(reasons.begin(), reasons.end(), [](const Refusal& reason) {
    return reason.place == ProtectionReason::personalPlace || reason.place == ProtectionReason::secretName;
  });
}

// Gives each matching row once, in table order: symlinkInPath and unreadable together yield one
// row, mercurial and fossil two. A reason that no row lists adds nothing. The pointers stay valid
// because the table is static.
std::vector<const ReasonSentence*> saidSentences(const std::set<Refusal>& reasons) {
  std::vector<const ReasonSentence*> said;
  for (const ReasonSentence& sentence : reasonSentences())
    if (std::any_of(sentence.reasons.begin(), sentence.reasons.end(),
                    [&](Refusal reason) { return reasons.contains(reason); }))
      said.push_back(&sentence);
  return said;
}

// One of `sentence`'s texts, translated.
QString wordsOf(const ReasonSentence& sentence, const char* text) {
  const QString words = QCoreApplication::translate("PlanWords", text);
  // Only texts with a "%1" go through arg(), since Qt warns when there is no marker to replace.
  return sentence.namesProject ? words.arg(RefusalWords::project(sentence.reasons.front().versionControl)) : words;
}

// " Some … Some …", one sentence for each kind of reason.
QString someSentencesText(const std::vector<const ReasonSentence*>& said) {
  // Each sentence brings its own leading space, so the result can be appended directly to a
  // finished sentence and is empty when no row matched.
  QString text;
  for (const ReasonSentence* sentence : said) text += ' ' + wordsOf(*sentence, sentence->ofSome);
  return text;
}

// The one kind of reason as the end of a sentence: of the one item or of all.
QString reasonClause(const ReasonSentence& sentence, int64_t count) {
  return wordsOf(sentence, count == 1 ? sentence.ofOne : sentence.ofAll);
}

// Starts with a space for the same reason; callers put it last.
QString byHand(int64_t count) {
  return ' ' + (count == 1 ? PlanWords::tr("Reveal it in Files and decide by hand.")
                           : PlanWords::tr("Reveal them in Files and decide by hand."));
}

}  // namespace

QString refusedPlanNotice(int64_t count, const std::set<Refusal>& reasons) {
  // One whole sentence: what stays, then why; "it" for the one refused item.
  const auto opening = [count](const QString& why) {
    // For one item refused as multiplyLinked, `why` is "it has other names on this disk (hard
    // links)", and the template adds the dash and the full stop.
    return (count == 1 ? PlanWords::tr("That one we won't move automatically \u2014 %1.")
                       : PlanWords::tr("Those we won't move automatically \u2014 %1."))
        .arg(why);
  };
  // A plan of no paths has no reasons; it keeps the personal-data words.
  const std::vector<const ReasonSentence*> said =
      saidSentences(reasons.empty() ? std::set<Refusal>{ProtectionReason::personalPlace} : reasons);
  // Counts kinds, not reasons: systemPath with outsideHome is still one kind and gets the single
  // clause.
  if (said.size() == 1) return opening(reasonClause(*said.front(), count)) + byHand(count);
  // Five items with multiplyLinked and systemPath read: the opening, "Some lie outside what
  // Brindlemoor may move.", "Some have other names on this disk (hard links).", then the hint to
  // reveal them.
  return PlanWords::tr("Those we won't move automatically, each for its own reason.") + someSentencesText(said) +
         byHand(count);
}

QString refusedPlanJobLine(const std::set<Refusal>& reasons, int64_t count) {
  const bool one = count == 1;
  // An empty set takes this branch, in line with the notice's wording for a plan of no paths.
  if (onlyPersonalData(reasons))
    return one ? PlanWords::tr("Nothing can move: it sits too close to your personal data.")
               : PlanWords::tr("Nothing can move: each one sits too close to your personal data.");
  return one ? PlanWords::tr("Nothing can move: the vault refused it.")
             : PlanWords::tr("Nothing can move: the vault refused each one.");
}

QString leftOutNote(int64_t count, const std::set<Refusal>& reasons) {
  // Plural forms take an int. Without the cap, a count of 3,000,000,000 would turn negative in the
  // cast; with it the text shows 2,147,483,647.
  const int n = static_cast<int>(std::min<int64_t>(count, INT_MAX));
  // Here the number is the subject of the sentence. An empty set also ends here, so the lookup
  // below has at least one reason to work with.
  if (onlyPersonalData(reasons))
    return QCoreApplication::translate("PlanWords", "%n sit too close to your personal data, so they were left out.",
                                       nullptr, n) +
           byHand(count);
  const std::vector<const ReasonSentence*> said = saidSentences(reasons);
  // translate() has already filled in %n, leaving "%1" for the clause: three items in a cloud
  // folder give "3 left out — they are in a cloud folder."
  if (said.size() == 1)
    return QCoreApplication::translate("PlanWords", "%n left out \u2014 %1.", nullptr, n)
               .arg(reasonClause(*said.front(), count)) +
           byHand(count);
  return QCoreApplication::translate("PlanWords", "%n left out.", nullptr, n) + someSentencesText(said) + byHand(count);
}

}  // namespace bm
