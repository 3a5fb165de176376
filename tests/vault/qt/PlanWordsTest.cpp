/*
 * Checks the sentences shown when the vault refuses paths of a plan, given only a count and the
 * set of reasons. The same pair goes through three functions, for the notice, the job's closing
 * line and the note about what was left out, so their words must agree in number and in reason. A
 * table fixes the full text for chosen sets; two sweeps over many single reasons then guard rules
 * that a new wording could break: who may be told about personal data, and how a single path is
 * spoken of.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "vault/qt/PlanWords.h"

namespace bm {
namespace {

// Each set of the vault's reasons is worded once: the notice (one whole
// sentence, about "that one" when one item was refused), the job's closing
// line and the confirmation's note.
TEST(PlanWordsTest, EachSetOfReasonsIsWorded) {
  using R = RefusalKind;
  const Refusal personal(ProtectionReason::personalPlace);
  const QString byHand = " Reveal them in Files and decide by hand.";
  const QString byHandOne = " Reveal it in Files and decide by hand.";
  // The count is kept apart from the reasons because it counts paths: three paths may share one
  // reason. The reasons form a set, so the order written in a row is lost. The row that starts
  // with identityChanged still tells of what lies outside first, and its systemPath and
  // outsideGrantedScope share one sentence, so three reasons give two. The closing line names
  // personal data only when that is the sole reason; mixed with a cloud folder it falls back to
  // "the vault refused each one".
  const struct {
    std::set<Refusal> reasons;
    int64_t count;
    QString notice;
    QString jobLine;
    QString leftOut;  // of `count` paths
  } cases[] = {
      {{personal},
       3,
       "Those we won't move automatically — they sit too close to your personal data." + byHand,
       "Nothing can move: each one sits too close to your personal data.",
       "3 sit too close to your personal data, so they were left out." + byHand},
      {{personal},
       1,
       "That one we won't move automatically — it sits too close to your personal data." + byHandOne,
       "Nothing can move: it sits too close to your personal data.",
       "1 sits too close to your personal data, so it was left out." + byHandOne},
      {{VersionControl::git},
       3,
       "Those we won't move automatically — they are inside a Git project, and Brindlemoor moves only what Git "
       "ignores." +
           byHand,
       "Nothing can move: the vault refused each one.",
       "3 left out — they are inside a Git project, and Brindlemoor moves only what Git ignores." + byHand},
      {{VersionControl::git},
       1,
       "That one we won't move automatically — it is inside a Git project, and Brindlemoor moves only what Git "
       "ignores." +
           byHandOne,
       "Nothing can move: the vault refused it.",
       "1 left out — it is inside a Git project, and Brindlemoor moves only what Git ignores." + byHandOne},
      // Another tool's working tree is named by its tool, one whose tool
      // is not told as a version-control project.
      {{VersionControl::mercurial},
       1,
       "That one we won't move automatically — it is inside a Mercurial project." + byHandOne,
       "Nothing can move: the vault refused it.",
       "1 left out — it is inside a Mercurial project." + byHandOne},
      {{R::gitWorkingTree},
       2,
       "Those we won't move automatically — they are inside a version-control project." + byHand,
       "Nothing can move: the vault refused each one.",
       "2 left out — they are inside a version-control project." + byHand},
      {{VersionControl::git, VersionControl::subversion, VersionControl::fossil},
       3,
       "Those we won't move automatically, each for its own reason. Some are inside a Git project, and Brindlemoor "
       "moves only what Git ignores. Some are inside a Subversion project. Some are inside a Fossil project." +
           byHand,
       "Nothing can move: the vault refused each one.",
       "3 left out. Some are inside a Git project, and Brindlemoor moves only what Git ignores. Some are inside a "
       "Subversion project. Some are inside a Fossil project." +
           byHand},
      {{R::identityChanged, R::systemPath, R::outsideGrantedScope},
       3,
       "Those we won't move automatically, each for its own reason. Some lie outside what Brindlemoor may move. "
       "Some changed since Brindlemoor looked." +
           byHand,
       "Nothing can move: the vault refused each one.",
       "3 left out. Some lie outside what Brindlemoor may move. Some changed since Brindlemoor looked." + byHand},
      {{Refusal(ProtectionReason::cloudStorage), personal},
       3,
       "Those we won't move automatically, each for its own reason. Some sit too close to your personal data. Some "
       "are in a cloud folder." +
           byHand,
       "Nothing can move: the vault refused each one.",
       "3 left out. Some sit too close to your personal data. Some are in a cloud folder." + byHand},
      {{R::unreadable},
       2,
       "Those we won't move automatically — they couldn't be checked safely." + byHand,
       "Nothing can move: the vault refused each one.",
       "2 left out — they couldn't be checked safely." + byHand},
  };
  // The job line takes the reasons first and the count second, the other two the other way round.
  for (const auto& c : cases) {
    EXPECT_EQ(refusedPlanNotice(c.count, c.reasons), c.notice);
    EXPECT_EQ(refusedPlanJobLine(c.reasons, c.count), c.jobLine);
    EXPECT_EQ(leftOutNote(c.count, c.reasons), c.leftOut);
  }
}

// Only the personal-data reason speaks of personal data.
TEST(PlanWordsTest, OnlyPersonalDataIsCalledSo) {
  // Collects single reasons for the sweep. The loop turns numbers into kinds and starts at 1, so
  // the value 0 is left out; a kind added below refusalKindCount is covered without a change here.
  // Places are no kinds of their own and have to be added by hand.
  std::vector<Refusal> every;
  for (int i = 1; i < refusalKindCount; ++i) every.push_back(static_cast<RefusalKind>(i));
  for (ProtectionReason place : {ProtectionReason::personalPlace, ProtectionReason::cloudStorage,
                                 ProtectionReason::photoLibrary, ProtectionReason::outsideHome})
    every.push_back(place);
  for (const Refusal& reason : every) {
    // A count of 2 asks for the plural form, which is why each notice must end with "Reveal them".
    const QString notice = refusedPlanNotice(2, {reason});
    // Comparing the two truths checks both directions: personalPlace must mention personal data,
    // and no other reason in the list may, cloud folders and photo libraries included.
    EXPECT_EQ(notice.contains("personal data"), reason == Refusal(ProtectionReason::personalPlace)) << toString(reason);
    EXPECT_TRUE(notice.endsWith(" Reveal them in Files and decide by hand.")) << toString(reason);
  }
}

// One refused path is spoken of as one, whatever its reason: no "those",
// "they" or "them" is left in its notice, job line or note.
TEST(PlanWordsTest, OneRefusedPathIsSpokenOfAsOne) {
  // A list like the one above, with more places and with the four tools, since a tool has a
  // sentence of its own that could slip into the plural.
  std::vector<Refusal> every;
  for (int i = 1; i < refusalKindCount; ++i) every.push_back(static_cast<RefusalKind>(i));
  for (ProtectionReason place :
       {ProtectionReason::personalPlace, ProtectionReason::secretName, ProtectionReason::cloudStorage,
        ProtectionReason::photoLibrary, ProtectionReason::outsideHome, ProtectionReason::trash})
    every.push_back(place);
  for (VersionControl tool :
       {VersionControl::git, VersionControl::mercurial, VersionControl::subversion, VersionControl::fossil})
    every.push_back(tool);
  // The word boundaries keep a longer word that merely contains one of these from matching. Case
  // counts, so "Those" and "They" are listed in both forms. "each one" is there for the job line,
  // which says "the vault refused each one" for several paths and "the vault refused it" for one.
  const QRegularExpression plural("\\b(Those|those|They|they|them|Some|each one)\\b");
  for (const Refusal& reason : every) {
    // The three texts are made for the same single reason and a count of 1, then put through the
    // same checks.
    for (const QString& words :
         {refusedPlanNotice(1, {reason}), refusedPlanJobLine({reason}, 1), leftOutNote(1, {reason})}) {
      EXPECT_FALSE(words.contains(plural)) << toString(reason) << ": " << words.toStdString();
      // An empty text has no plural word in it and would pass the check above, so it is ruled out
      // here.
      EXPECT_FALSE(words.isEmpty()) << toString(reason);
    }
    // The ending is checked apart from the pattern, which can only tell what is absent.
    EXPECT_TRUE(refusedPlanNotice(1, {reason}).endsWith(" Reveal it in Files and decide by hand.")) << toString(reason);
  }
  // One notice is spelled out in full, so that the sweep's rules are also seen together in a real
  // sentence.
  EXPECT_EQ(refusedPlanNotice(1, {Refusal(VersionControl::git)}),
            "That one we won't move automatically \u2014 it is inside a Git project, and Brindlemoor moves only what "
            "Git ignores. Reveal it in Files and decide by hand.");
}

}  // namespace
}  // namespace bm
