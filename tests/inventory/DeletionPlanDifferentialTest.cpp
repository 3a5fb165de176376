// The plan builder finds overlaps through contiguous runs of the sorted
// entries. Here it is held, on many random snapshots, to a plain reading of
// the rules: every overlap found by scanning all the entries pairwise.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "InventoryTestValues.h"
#include "inventory/DeletionPlan.h"
#include "inventory/PathText.h"
#include "inventory/SnapshotModelError.h"

namespace bm {
namespace {

using Kind = DeletionPlanDisposition::Kind;

// The same three results a DeletionPlan offers, computed the slow way. The estimate stays empty
// whenever there is an error.
struct PlainPlan {
  std::vector<DeletionPlanItem> items;
  std::vector<CleanError> errors;
  std::optional<uint64_t> estimate;
};

// Strictly below: overlap adds the case of equal paths on its own.
bool below(const ScanEntryID& path, const ScanEntryID& ancestor) {
  return liesBelow(path.orderKey(), ancestor.orderKey());
}

bool overlap(const ScanEntryID& a, const ScanEntryID& b) {
  return a == b || below(a, b) || below(b, a);
}

// Decides in passes whose order matters, as both the dispositions and the sequence of errors are
// compared. First each selection is judged alone and against unselected entries, then selected
// pairs are checked for exclusions, then blocking spreads to whatever overlaps, and last the
// entries still open are folded under their ancestors. An entry counts as open while its
// disposition is requiresRevalidation; once closed it is not judged again, so its first reason
// stands.
PlainPlan plainPlan(const ScanSnapshot& source, const std::unordered_set<ScanEntryID>& selection) {
  const std::vector<ScanEntry>& entries = source.entries();
  std::vector<const ScanEntry*> selected, unselected;
  // Both lists point into the snapshot's entries and keep their order, which the later passes rely
  // on.
  for (const ScanEntry& e : entries) (selection.count(e.id()) ? selected : unselected).push_back(&e);
  // A hash set has no dependable order, so the selection is sorted before it can influence errors
  // or items.
  std::vector<ScanEntryID> ordered(selection.begin(), selection.end());
  std::sort(ordered.begin(), ordered.end());

  std::unordered_map<ScanEntryID, DeletionPlanDisposition> decided;
  PlainPlan plan;
  // Equal ids may be spelled in different Unicode forms. Errors about a selection use the spelling
  // the selection came with, not the snapshot's. The lookup succeeds because it is used only on
  // selected entries.
  auto ownPath = [&](const ScanEntry* e) { return selection.find(e->id())->path(); };
  auto isOpen = [&](const ScanEntry* e) { return decided.at(e->id()).kind() == Kind::requiresRevalidation; };

  for (const ScanEntryID& id : ordered) {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const ScanEntry& e) { return e.id() == id; });
    // An id absent from the snapshot gets an error but no entry in `decided`; the item loop
    // further down gives it unknownSelection.
    if (found == entries.end()) {
      plan.errors.push_back({id.path(), "Selection is absent from this snapshot"});
      continue;
    }
    // Rejected before any overlap is looked at, so such an entry has one error here, yet it stays
    // in `selected` and can block its neighbours later.
    if (found->kind() == ScanEntryKind::symbolicLink || found->kind() == ScanEntryKind::other) {
      decided.emplace(id, DeletionPlanDisposition::unsupportedKind());
      plan.errors.push_back({id.path(), "Only observed files and directories can be proposed"});
      continue;
    }
    decided.emplace(id, DeletionPlanDisposition::requiresRevalidation());
    // The first overlapping entry in snapshot order is the one named, and the break keeps it to
    // one error per selection.
    for (const ScanEntry* u : unselected) {
      if (!overlap(found->id(), u->id())) continue;
      decided.at(id) = DeletionPlanDisposition::blockedByUnselectedEntry(u->id());
      plan.errors.push_back({id.path(), "Selection overlaps unselected entry: " + u->id().path()});
      break;
    }
  }

  const std::string review = "Overlapping selection requires separate exclusion/hierarchy review: ";
  for (size_t a = 0; a < selected.size(); ++a)
    for (size_t b = a + 1; b < selected.size(); ++b) {
      const ScanEntry* A = selected[a];
      const ScanEntry* B = selected[b];
      // Only B below A is tested. That covers both directions as long as the entries keep an
      // ancestor ahead of its descendants.
      if (!below(B->id(), A->id())) continue;
      // A selected directory may contain another selected entry if neither carries exclusions;
      // such pairs are settled by the covering pass.
      if (A->kind() == ScanEntryKind::directory && A->effectiveExclusions().empty() && B->effectiveExclusions().empty())
        continue;
      // A and B are tested separately, so when both are open one pair yields two errors, each
      // naming the other.
      if (isOpen(A)) {
        decided.at(A->id()) = DeletionPlanDisposition::conflictingOverlap(B->id());
        plan.errors.push_back({ownPath(A), review + B->id().path()});
      }
      if (isOpen(B)) {
        decided.at(B->id()) = DeletionPlanDisposition::conflictingOverlap(A->id());
        plan.errors.push_back({ownPath(B), review + A->id().path()});
      }
    }

  // Repeats until a full round changes nothing, and ends because entries only ever close. Take /a,
  // /a/b and the link /a/c, all selected: /a closes because it overlaps the rejected link, and
  // then /a/b closes in the same round because /a is now closed.
  for (bool changed = true; changed;) {
    changed = false;
    for (const ScanEntry* s : selected) {
      if (!isOpen(s)) continue;
      for (const ScanEntry* t : selected) {
        if (t == s || !overlap(s->id(), t->id()) || isOpen(t)) continue;
        decided.at(s->id()) = DeletionPlanDisposition::conflictingOverlap(t->id());
        plan.errors.push_back({ownPath(s), "Selection overlaps a blocked candidate: " + t->id().path()});
        changed = true;
        break;
      }
    }
  }

  // Collected before any disposition changes, since covering an entry makes it no longer open.
  // With /a, /a/b and /a/b/c open, /a/b/c must still be compared with the full list; it is covered
  // by /a, the first match.
  std::vector<const ScanEntry*> open;
  for (const ScanEntry* s : selected)
    if (isOpen(s)) open.push_back(s);
  for (const ScanEntry* s : open)
    for (const ScanEntry* t : open)
      if (t != s && below(s->id(), t->id())) {
        decided.at(s->id()) = DeletionPlanDisposition::coveredBySelectedAncestor(t->id());
        break;
      }

  // One item per selected id, in sorted order, including those absent from the snapshot.
  for (const ScanEntryID& id : ordered) {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const ScanEntry& e) { return e.id() == id; });
    if (found == entries.end())
      plan.items.push_back({id, std::nullopt, DeletionPlanDisposition::unknownSelection()});
    else
      plan.items.push_back({id, *found, decided.at(id)});
  }
  // Any error so far leaves the estimate empty; an empty selection without errors gives 0.
  if (plan.errors.empty()) {
    uint64_t total = 0;
    plan.estimate = 0;
    for (const DeletionPlanItem& item : plan.items) {
      // Covered entries add nothing to the sum; only the topmost of each nested selection counts.
      if (item.disposition.kind() != Kind::requiresRevalidation) continue;
      // On overflow the partial sum is dropped and the item that tipped it over is named, so no
      // wrapped number gets out.
      if (__builtin_add_overflow(total, item.entry->logicalBytes(), &total)) {
        plan.errors.push_back({item.id.path(), "Logical byte estimate overflow"});
        plan.estimate.reset();
        break;
      }
      plan.estimate = total;
    }
  }
  return plan;
}

// Names that sort around "/" ("a b", "a-b", "a0"), that are one name in two
// Unicode forms, and that join their "/" to a neighbour: a leading combining
// mark, a trailing Prepend character.
const std::vector<std::string> kNames = {"a", "b", "a b", "a-b", "a0", "ab", "caf\u00e9", "\u0301x", "x\u0600", "z"};

// Some random texts are no path (a combining mark right after the first
// "/"); those are left out.
std::optional<ScanEntryID> pathId(const std::string& path) {
  try {
    return ScanEntryID(path);
  } catch (const SnapshotModelError&) {
    return std::nullopt;
  }
}

std::string randomPath(std::mt19937& random) {
  std::string path;
  // One to four levels from ten names: few enough that duplicates, ancestors and near neighbours
  // turn up often.
  const int depth = 1 + static_cast<int>(random() % 4);
  for (int level = 0; level < depth; ++level) path += "/" + kNames[random() % kNames.size()];
  return path;
}

ScanEntry randomEntry(std::mt19937& random, const std::string& path) {
  static const ScanEntryKind kinds[] = {
      ScanEntryKind::directory,   ScanEntryKind::directory,    ScanEntryKind::directory, ScanEntryKind::regularFile,
      ScanEntryKind::regularFile, ScanEntryKind::symbolicLink, ScanEntryKind::other};
  // One entry in sixteen gets at least 2^63 bytes. Two of them reach 2^64 and overflow the sum,
  // while a single one still fits.
  const uint64_t bytes = random() % 16 == 0 ? (1ull << 63) + random() : random() % 1000;
  std::vector<std::string> exclusions;
  if (random() % 8 == 0) exclusions.push_back("*.keep");
  return ScanEntry(ScanEntryID(path), kinds[random() % std::size(kinds)], bytes, std::nullopt, std::nullopt, {},
                   exclusions);
}

// Another Unicode form of the same path, or the path itself.
std::string respelled(const std::string& path) {
  std::string other = path;
  const size_t at = other.find("caf\u00e9");
  // Only the first such name in a path is respelled, which is enough to give an equal id with
  // different bytes.
  if (at != std::string::npos) other.replace(at, std::string("caf\u00e9").size(), "cafe\u0301");
  return other;
}

void expectSamePlan(const DeletionPlan& plan, const PlainPlan& plain, const std::string& context) {
  // A fatal assertion leaves only this helper, so the test has to look at HasFailure itself.
  ASSERT_EQ(plan.items().size(), plain.items.size()) << context;
  for (size_t i = 0; i < plain.items.size(); ++i) {
    const DeletionPlanItem& got = plan.items()[i];
    const DeletionPlanItem& want = plain.items[i];
    // Ids compare equal across Unicode forms, so the text is compared too, to catch a plan that
    // returns the wrong spelling.
    EXPECT_EQ(got.id.path(), want.id.path()) << context;
    EXPECT_EQ(got, want) << context << " item " << want.id.path() << ": " << static_cast<int>(got.disposition.kind())
                         << " vs " << static_cast<int>(want.disposition.kind());
    if (got.disposition.other() && want.disposition.other()) {
      EXPECT_EQ(got.disposition.other()->path(), want.disposition.other()->path()) << context;
    }
  }
  EXPECT_EQ(plan.errors(), plain.errors) << context;
  EXPECT_EQ(plan.estimatedLogicalBytes(), plain.estimate) << context;
}

TEST(DeletionPlanDifferentialTest, MatchesThePlainScansOnRandomSnapshots) {
  std::mt19937 random(20261213);
  for (int round = 0; round < 500; ++round) {
    std::unordered_set<ScanEntryID> seen;
    std::vector<ScanEntry> entries;
    // Between 0 and 39, so empty snapshots are tried as well.
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      const std::optional<ScanEntryID> id = pathId(randomPath(random));
      // `seen` drops duplicates, including one name in two Unicode forms.
      if (id && seen.insert(*id).second) entries.push_back(randomEntry(random, id->path()));
    }
    // Ancestors are usually in a snapshot; add most of them.
    for (const ScanEntryID& id : std::vector<ScanEntryID>(seen.begin(), seen.end()))
      for (size_t slash = id.path().find('/', 1); slash != std::string::npos; slash = id.path().find('/', slash + 1)) {
        // The loop runs over a copy of `seen`, because inserting parents into the set could
        // invalidate its iterators. For /a/b/c the parents tried are /a and /a/b.
        const std::optional<ScanEntryID> parent = pathId(id.path().substr(0, slash));
        if (random() % 4 != 0 && parent && seen.insert(*parent).second)
          entries.push_back(randomEntry(random, parent->path()));
      }
    std::unordered_set<ScanEntryID> selection;
    // About two entries in five are selected, half of them through respelled.
    for (const ScanEntry& e : entries)
      if (random() % 5 < 2) selection.insert(ScanEntryID(random() % 2 ? respelled(e.id().path()) : e.id().path()));
    // Up to two more random paths, most likely absent from the snapshot, exercise unknown
    // selections.
    for (int extra = static_cast<int>(random() % 3); extra > 0; --extra)
      if (const std::optional<ScanEntryID> id = pathId(randomPath(random))) selection.insert(*id);

    const ScanSnapshot source = test::snapshot(entries);
    const DeletionPlan plan(test::fixedUuid(1), test::fixedUuid(2), source, selection);
    expectSamePlan(plan, plainPlan(source, selection), "round " + std::to_string(round));
    // Stops at the first round that differs, so one fault does not flood the output with hundreds
    // of rounds.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace bm
