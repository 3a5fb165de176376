/*
 * Checks the sentences SnapperWords builds from a SnapperFailure. A table pairs each failure with
 * the bare wording expected from failure() and the full sentence expected from listFailed(), and
 * one loop runs both over it. In the table the full sentence is the bare wording behind a fixed
 * lead-in, with "Linux said:" added just for the failure that carries snapper's own words.
 */
#include <gtest/gtest.h>

#include "disk/qt/SnapperWords.h"

namespace bm {
namespace {

// Only snapper's own words are quoted as what it (or Linux) said; what
// Brindlemoor saw is said in its own words.
TEST(SnapperWordsTest, EachFailureIsWordedAndOnlySnappersOwnIsQuoted) {
  using Kind = SnapperFailure::Kind;
  struct Case {
    SnapperFailure failure;
    QString words;
    QString listFailed;
  };
  // What the number in a failure means depends on its kind: 3 is printed as the exit status and 60
  // as the seconds waited, while the 1 given with stopped and outputCut must not show up in the
  // text.
  const Case cases[] = {
      {SnapperFailure::saying("No permissions."), "No permissions.",
       "Couldn\u2019t list snapshots \u2014 Linux said: No permissions."},
      {{Kind::exitStatus, "", 3},
       "snapper exited with status 3",
       "Couldn\u2019t list snapshots \u2014 snapper exited with status 3"},
      {SnapperFailure::of(Kind::unreadableListing), "snapper\u2019s listing could not be read",
       "Couldn\u2019t list snapshots \u2014 snapper\u2019s listing could not be read"},
      {{Kind::notRun, "Running snapper: No such file or directory", 0},
       "snapper couldn\u2019t be run: Running snapper: No such file or directory",
       "Couldn\u2019t list snapshots \u2014 snapper couldn\u2019t be run: Running snapper: No such file or directory"},
      {{Kind::stopped, "", 1},
       "snapper was stopped before it finished",
       "Couldn\u2019t list snapshots \u2014 snapper was stopped before it finished"},
      {{Kind::timedOut, "", 60},
       "snapper did not finish within 60 seconds and was stopped",
       "Couldn\u2019t list snapshots \u2014 snapper did not finish within 60 seconds and was stopped"},
      {{Kind::outputCut, "", 1},
       "snapper\u2019s output could not be read to its end",
       "Couldn\u2019t list snapshots \u2014 snapper\u2019s output could not be read to its end"},
      {SnapperFailure::of(Kind::unconfirmed), "couldn\u2019t confirm: the snapshot list could not be read again",
       "Couldn\u2019t list snapshots \u2014 couldn\u2019t confirm: the snapshot list could not be read again"},
      {SnapperFailure::of(Kind::stillListed), "still listed after deleting",
       "Couldn\u2019t list snapshots \u2014 still listed after deleting"},
  };
  for (const Case& c : cases) {
    // Both texts are checked from the same failure, so the two wordings cannot drift apart.
    EXPECT_EQ(SnapperWords::failure(c.failure), c.words);
    EXPECT_EQ(SnapperWords::listFailed(c.failure), c.listFailed);
  }
}

}  // namespace
}  // namespace bm
