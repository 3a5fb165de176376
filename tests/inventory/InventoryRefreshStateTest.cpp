/*
 * Drives the refresh state through the cycle it manages: noted changes gather as pending subtrees,
 * a lease hands them out, and completing the lease records a generation or pauses the state. Only
 * one lease is out at a time, and a paused state grants none until it is resumed. When single
 * subtrees no longer suffice, as at the start, after an overflow or after lost access, the root
 * becomes the sole pending entry and a full reconciliation is owed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "InventoryTestValues.h"
#include "inventory/InventoryModelError.h"
#include "inventory/InventoryRefreshState.h"

namespace bm {
namespace {

using test::errorOf;
using Pause = InventoryRefreshPauseReason;
using Reason = InventoryReconciliationReason;
using Outcome = InventoryRefreshOutcome;

const InventoryScope kScope = test::scopeAt("/r");

// Keeps the state's own order, so comparisons with the result check sorting as well as content.
std::vector<std::string> pending(const InventoryRefreshState& state) {
  std::vector<std::string> paths;
  for (const ScanEntryID& id : state.pendingSubtrees()) paths.push_back(id.path());
  return paths;
}

// A state whose first full lease completed: a generation, nothing pending.
InventoryRefreshState baselined() {
  InventoryRefreshState state(kScope, false);
  const auto lease = state.grantLease(true);
  // The lease is tested first, so a refused grant fails the expectation without being
  // dereferenced.
  EXPECT_TRUE(lease && state.complete(*lease, Outcome::complete, Date{100}));
  return state;
}

// Notes the paths one by one, so earlier ones can absorb later ones. A refused path throws and
// leaves the rest unnoted.
void note(InventoryRefreshState& state, std::initializer_list<const char*> paths) {
  for (const char* path : paths) state.noteChange(ScanEntryID(path));
}

TEST(InventoryRefreshStateTest, ANewStateOwesAFullLeaseOfTheRoot) {
  InventoryRefreshState state(kScope, false);
  EXPECT_EQ(pending(state), std::vector<std::string>{"/r"});
  EXPECT_TRUE(state.requiresFullReconciliation());
  EXPECT_EQ(state.reconciliationReason(), Reason::initialBaseline);
  EXPECT_FALSE(state.isUpToDate());
  // The second constructor argument changes the reason for the first full lease, from initial
  // baseline to restarted.
  EXPECT_EQ(InventoryRefreshState(kScope, true).reconciliationReason(), Reason::restarted);

  const auto lease = state.grantLease(true);
  ASSERT_TRUE(lease);
  EXPECT_TRUE(lease->isFullReconciliation());
  EXPECT_EQ(lease->subtrees(), std::vector<ScanEntryID>{ScanEntryID("/r")});
  EXPECT_EQ(lease->scope(), kScope);
  // Granting moves the work out of the pending list and clears the debt and its reason; the lease
  // now carries both.
  EXPECT_TRUE(pending(state).empty());
  EXPECT_FALSE(state.requiresFullReconciliation());
  EXPECT_FALSE(state.reconciliationReason());
  // Refused because the first lease is still out.
  EXPECT_FALSE(state.grantLease(true));

  EXPECT_TRUE(state.complete(*lease, Outcome::complete, Date{42}));
  EXPECT_TRUE(state.completedGeneration());
  EXPECT_EQ(state.lastCompletedAt(), Date{42});
  EXPECT_TRUE(state.isUpToDate());
  EXPECT_FALSE(state.complete(*lease, Outcome::complete, Date{43}));  // taken back already
}

TEST(InventoryRefreshStateTest, PendingSubtreesFoldAndSort) {
  InventoryRefreshState state = baselined();
  // /r/a already covers /r/a/b, so the second path adds nothing.
  note(state, {"/r/a", "/r/a/b"});
  EXPECT_EQ(pending(state), std::vector<std::string>{"/r/a"});
  // /r/ab only shares leading text with /r/a; it is a sibling and needs its own entry.
  note(state, {"/r/ab"});
  EXPECT_EQ(pending(state), (std::vector<std::string>{"/r/a", "/r/ab"}));

  InventoryRefreshState other = baselined();
  note(other, {"/r/b", "/r/a/y", "/r/a/x"});
  EXPECT_EQ(pending(other), (std::vector<std::string>{"/r/a/x", "/r/a/y", "/r/b"}));
  // A parent noted after its children takes their place: x and y go, and /r/b stays.
  note(other, {"/r/a"});
  EXPECT_EQ(pending(other), (std::vector<std::string>{"/r/a", "/r/b"}));
  note(other, {"/r"});  // the root replaces everything, as an ordinary subtree
  EXPECT_EQ(pending(other), std::vector<std::string>{"/r"});
  EXPECT_FALSE(other.requiresFullReconciliation());
  const auto lease = other.grantLease(true);
  ASSERT_TRUE(lease);
  // The lease covers the root yet is not a full reconciliation, so the flag must be read instead
  // of inferred from the subtrees.
  EXPECT_FALSE(lease->isFullReconciliation());
  EXPECT_EQ(lease->subtrees(), std::vector<ScanEntryID>{ScanEntryID("/r")});
}

TEST(InventoryRefreshStateTest, TheHundredTwentyNinthSubtreeOverflows) {
  InventoryRefreshState state = baselined();
  // The names 0 to 127 are siblings, so nothing folds and all 128 places are used.
  for (int i = 0; i < 128; ++i) state.noteChange(ScanEntryID("/r/" + std::to_string(i)));
  EXPECT_EQ(state.pendingSubtrees().size(), 128u);
  EXPECT_FALSE(state.requiresFullReconciliation());
  state.noteChange(ScanEntryID("/r/0/below"));  // covered: no change
  EXPECT_EQ(state.pendingSubtrees().size(), 128u);
  // Not covered by any entry, so it would be number 129. The list collapses to the root and a full
  // reconciliation is owed.
  state.noteChange(ScanEntryID("/r/x"));
  EXPECT_EQ(pending(state), std::vector<std::string>{"/r"});
  EXPECT_TRUE(state.requiresFullReconciliation());
  EXPECT_EQ(state.reconciliationReason(), Reason::queueOverflow);
}

TEST(InventoryRefreshStateTest, NoteChangeChecksScopeThenLength) {
  InventoryRefreshState state(kScope, false);
  note(state, {"/r/a"});  // a full reconciliation is owed: nothing changes
  EXPECT_EQ(pending(state), std::vector<std::string>{"/r"});
  // The scope is tested even while a full reconciliation is owed and the path would not be
  // recorded anyway.
  EXPECT_EQ(errorOf<InventoryModelError>([&] { note(state, {"/rx"}); }), InventoryModelError::outsideScope("/rx"));
  // Three bytes of prefix and 4093 of filler make 4096, the longest accepted path; one more byte
  // is refused.
  const std::string longest = "/r/" + std::string(4093, 'x');
  EXPECT_NO_THROW(state.noteChange(ScanEntryID(longest)));
  EXPECT_EQ(errorOf<InventoryModelError>([&] { state.noteChange(ScanEntryID(longest + "x")); }),
            InventoryModelError::tooManyBytes());
  // This path is both outside the scope and too long, and the scope is reported. Only the kind is
  // compared, which leaves the long payload out of it.
  EXPECT_EQ(
      errorOf<InventoryModelError>([&] { state.noteChange(ScanEntryID("/q/" + std::string(5000, 'x'))); })->kind(),
      InventoryModelError::Kind::outsideScope);
}

TEST(InventoryRefreshStateTest, GrantsNothingWhenPausedBusyOrIdle) {
  InventoryRefreshState idle = baselined();
  // No lease without work: nothing is pending after the baseline.
  EXPECT_FALSE(idle.grantLease(true));
  EXPECT_TRUE(idle.isUpToDate());

  InventoryRefreshState busy = baselined();
  note(busy, {"/r/a"});
  ASSERT_TRUE(busy.grantLease(true));
  // A change noted while a lease is out waits in the pending list for the next one.
  note(busy, {"/r/b"});
  EXPECT_FALSE(busy.grantLease(true));
  EXPECT_EQ(pending(busy), std::vector<std::string>{"/r/b"});

  InventoryRefreshState paused = baselined();
  note(paused, {"/r/a"});
  // A user pause with no lease out leaves the pending work as it was.
  paused.pause();
  EXPECT_FALSE(paused.grantLease(true));
  EXPECT_EQ(pending(paused), std::vector<std::string>{"/r/a"});

  InventoryRefreshState blind = baselined();
  note(blind, {"/r/a"});
  // Passing false reports that access is gone. The refusal itself changes the state: it pauses,
  // and the single pending subtree gives way to a full reconciliation.
  EXPECT_FALSE(blind.grantLease(false));
  EXPECT_EQ(blind.pauseReason(), Pause::accessUnavailable);
  EXPECT_TRUE(blind.requiresFullReconciliation());
  EXPECT_EQ(blind.reconciliationReason(), Reason::scopeChanged);
  EXPECT_EQ(pending(blind), std::vector<std::string>{"/r"});
}

TEST(InventoryRefreshStateTest, OutcomesOfAFullLease) {
  // Each row ends a first full lease without success. A complete outcome whose time is infinite or
  // NaN counts as an incomplete traversal, so no generation is recorded for it.
  struct Case {
    Outcome outcome;
    double at;
    Pause pause;
    Reason reason;
  } cases[] = {
      {Outcome::partial, 1, Pause::incompleteTraversal, Reason::restarted},
      {Outcome::cancelled, 1, Pause::interrupted, Reason::restarted},
      {Outcome::accessUnavailable, 1, Pause::accessUnavailable, Reason::scopeChanged},
      {Outcome::complete, std::numeric_limits<double>::infinity(), Pause::incompleteTraversal, Reason::restarted},
      {Outcome::complete, std::nan(""), Pause::incompleteTraversal, Reason::restarted},
  };
  for (const Case& c : cases) {
    InventoryRefreshState state(kScope, false);
    const auto lease = state.grantLease(true);
    ASSERT_TRUE(lease);
    // True means the lease was accepted back, not that its work succeeded.
    EXPECT_TRUE(state.complete(*lease, c.outcome, Date{c.at}));
    EXPECT_EQ(state.pauseReason(), c.pause);
    EXPECT_TRUE(state.requiresFullReconciliation());
    EXPECT_EQ(state.reconciliationReason(), c.reason);
    EXPECT_FALSE(state.completedGeneration());
    EXPECT_FALSE(state.activeLease());
    // The full work is owed again, but the pause holds it back until resume.
    EXPECT_FALSE(state.grantLease(true));
    state.resume(true);
    const auto again = state.grantLease(true);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isFullReconciliation());
    // The repeated work goes out under a new id, so the two leases can be told apart.
    EXPECT_NE(again->id(), lease->id());
  }
}

TEST(InventoryRefreshStateTest, ACancelledSubtreeLeaseReturnsItsWork) {
  InventoryRefreshState state = baselined();
  const auto generation = state.completedGeneration();
  note(state, {"/r/b", "/r/d"});
  const auto lease = state.grantLease(true);
  ASSERT_TRUE(lease);
  EXPECT_FALSE(lease->isFullReconciliation());
  // The lease holds b and d at this point, so c and d/e queue up separately.
  note(state, {"/r/c", "/r/d/e"});
  EXPECT_TRUE(state.complete(*lease, Outcome::cancelled, Date{5}));
  // The returned b and d merge with the queued c and d/e. As d covers d/e, three sorted entries
  // remain.
  EXPECT_EQ(pending(state), (std::vector<std::string>{"/r/b", "/r/c", "/r/d"}));
  EXPECT_EQ(state.pauseReason(), Pause::interrupted);
  // An interrupted lease does not cost the state its last completed generation.
  EXPECT_EQ(state.completedGeneration(), generation);
}

TEST(InventoryRefreshStateTest, EachCompletionMintsAGeneration) {
  InventoryRefreshState state = baselined();
  const auto first = state.completedGeneration();
  note(state, {"/r/a"});
  const auto lease = state.grantLease(true);
  // The request waits behind the running lease instead of cancelling it.
  state.requestFullReconciliation(Reason::periodicCheck);
  EXPECT_TRUE(state.activeLease());  // other reasons keep the lease
  EXPECT_TRUE(state.complete(*lease, Outcome::complete, Date{200}));
  // A subtree lease mints a generation too, not just a full one.
  EXPECT_NE(state.completedGeneration(), first);
  EXPECT_EQ(state.lastCompletedAt(), Date{200});
  EXPECT_FALSE(state.isUpToDate());  // the full reconciliation is still owed
  EXPECT_EQ(state.reconciliationReason(), Reason::periodicCheck);
  const auto full = state.grantLease(true);
  ASSERT_TRUE(full && full->isFullReconciliation());
  EXPECT_TRUE(state.complete(*full, Outcome::complete, Date{300}));
  EXPECT_TRUE(state.isUpToDate());
}

TEST(InventoryRefreshStateTest, PausingAndResuming) {
  InventoryRefreshState state(kScope, false);
  const auto lease = state.grantLease(true);
  // Pausing takes back the full lease, and its work is owed again with the reason restarted.
  state.pause();
  EXPECT_FALSE(state.activeLease());
  EXPECT_EQ(state.pauseReason(), Pause::user);
  EXPECT_TRUE(state.userPaused());
  EXPECT_EQ(state.reconciliationReason(), Reason::restarted);
  // The lease was dropped by the pause, so its late completion is refused and changes nothing.
  EXPECT_FALSE(state.complete(*lease, Outcome::complete, Date{1}));

  // Without access a resume does not lift the user's pause, but it does record that the scope has
  // to be read anew.
  state.resume(false);
  EXPECT_EQ(state.pauseReason(), Pause::user);
  EXPECT_TRUE(state.userPaused());
  EXPECT_EQ(state.reconciliationReason(), Reason::scopeChanged);
  // Losing access must not replace the user's pause, or the user's choice would be lost.
  state.markAccessUnavailable();
  EXPECT_EQ(state.pauseReason(), Pause::user);
  state.resume(true);
  EXPECT_FALSE(state.pauseReason());
  EXPECT_FALSE(state.userPaused());
  EXPECT_TRUE(state.grantLease(true));

  // A subtree lease paused by the user goes back to the pending list.
  InventoryRefreshState subtree = baselined();
  note(subtree, {"/r/a"});
  ASSERT_TRUE(subtree.grantLease(true));
  subtree.pause();
  EXPECT_EQ(pending(subtree), std::vector<std::string>{"/r/a"});

  // Resuming without access while not paused by the user.
  InventoryRefreshState interrupted = baselined();
  note(interrupted, {"/r/a"});
  interrupted.complete(*interrupted.grantLease(true), Outcome::cancelled, Date{1});
  // With no user pause to keep, the reason moves from interrupted to access unavailable, and the
  // returned subtree gives way to a full reconciliation.
  interrupted.resume(false);
  EXPECT_EQ(interrupted.pauseReason(), Pause::accessUnavailable);
  EXPECT_FALSE(interrupted.userPaused());
  EXPECT_TRUE(interrupted.requiresFullReconciliation());
}

TEST(InventoryRefreshStateTest, LosingAccessDropsTheLeaseWithoutItsWork) {
  InventoryRefreshState state = baselined();
  note(state, {"/r/a"});
  const auto lease = state.grantLease(true);
  // Unlike a cancellation, this does not put /r/a back, because the full reconciliation of the
  // root covers it.
  state.markAccessUnavailable();
  EXPECT_FALSE(state.activeLease());
  EXPECT_EQ(state.pauseReason(), Pause::accessUnavailable);
  EXPECT_EQ(pending(state), std::vector<std::string>{"/r"});
  EXPECT_EQ(state.reconciliationReason(), Reason::scopeChanged);
  EXPECT_FALSE(state.complete(*lease, Outcome::complete, Date{1}));
}

TEST(InventoryRefreshStateTest, RootChangedDropsLeaseAndGeneration) {
  InventoryRefreshState state = baselined();
  note(state, {"/r/a"});
  const auto lease = state.grantLease(true);
  // A changed root goes further than the periodic check above: it drops the running lease, the
  // generation and its time, and pauses the state.
  state.requestFullReconciliation(Reason::rootChanged);
  EXPECT_FALSE(state.activeLease());
  EXPECT_FALSE(state.completedGeneration());
  EXPECT_FALSE(state.lastCompletedAt());
  EXPECT_EQ(state.pauseReason(), Pause::accessUnavailable);
  EXPECT_FALSE(state.complete(*lease, Outcome::complete, Date{1}));
  // The pause must be lifted first; the next lease is then a full one.
  state.resume(true);
  const auto next = state.grantLease(true);
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->isFullReconciliation());

  InventoryRefreshState userPaused = baselined();
  userPaused.pause();
  userPaused.requestFullReconciliation(Reason::rootChanged);
  // A user pause outranks the pause that a changed root would bring.
  EXPECT_EQ(userPaused.pauseReason(), Pause::user);
}

TEST(InventoryRefreshStateTest, ChangingScopeKeepsOnlyAUserPause) {
  const InventoryScope next = test::scopeAt("/n");
  InventoryRefreshState paused = baselined();
  paused.pause();
  // The new scope discards the old baseline, but the user's pause carries over.
  paused.changeScope(next);
  EXPECT_EQ(paused.scope(), next);
  EXPECT_EQ(paused.pauseReason(), Pause::user);
  EXPECT_TRUE(paused.userPaused());

  InventoryRefreshState interrupted = baselined();
  note(interrupted, {"/r/a"});
  const auto lease = interrupted.grantLease(true);
  // Leaves the state paused as interrupted, a pause that belongs to the old scope and goes away
  // with it.
  interrupted.complete(*lease, Outcome::cancelled, Date{1});
  interrupted.changeScope(next);
  EXPECT_FALSE(interrupted.pauseReason());
  // Apart from the pause, both states end up alike: the new root is pending and no trace of the
  // earlier completion remains.
  for (const InventoryRefreshState* state : {&paused, &interrupted}) {
    EXPECT_EQ(pending(*state), std::vector<std::string>{"/n"});
    EXPECT_EQ(state->reconciliationReason(), Reason::scopeChanged);
    EXPECT_FALSE(state->completedGeneration());
    EXPECT_FALSE(state->lastCompletedAt());
  }
  const auto full = interrupted.grantLease(true);
  ASSERT_TRUE(full && full->isFullReconciliation());
  // The scope is equal to the current one, yet setting it still invalidates the lease that is out.
  interrupted.changeScope(next);
  EXPECT_FALSE(interrupted.complete(*full, Outcome::complete, Date{1}));
}

TEST(InventoryRefreshStateTest, RawValues) {
  EXPECT_EQ(parseInventoryRefreshPauseReason("incompleteTraversal"), Pause::incompleteTraversal);
  EXPECT_FALSE(parseInventoryRefreshPauseReason("User"));
  // Names match by exact case: the two spellings here differ only in the D of IDs.
  EXPECT_EQ(parseInventoryReconciliationReason("eventIDsWrapped"), Reason::eventIDsWrapped);
  EXPECT_FALSE(parseInventoryReconciliationReason("eventIdsWrapped"));
}

}  // namespace
}  // namespace bm
