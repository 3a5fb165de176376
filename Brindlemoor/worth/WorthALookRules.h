#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "reviews/DuplicateModel.h"
#include "reviews/LargeOldModel.h"
#include "vault/Refusal.h"
#include "vault/VaultPlanItem.h"

namespace bm {

// The pure rules of Worth a look: how moves trim the reports, what the
// reviews found, the keep-one rule of duplicates, and the texts of a
// review's plan and move (the sheets word the notices of a plan).
namespace worthRules {

// The report without the moved items and what moved folders held (the
// others in their order).
LargeOldReport withoutMoved(LargeOldReport report, const std::set<std::string>& moved);

// The moved copies (or their folders') leave their groups; a moved suggested keep passes to the
// first remaining copy; groups left with fewer than two copies, or whose
// other copies all share the keep's storage, go. Every other field stays.
DuplicateReport withoutMoved(DuplicateReport report, const std::set<std::string>& moved);

// The large old items' bytes plus the extra copies' that are not large old
// items themselves; saturating.
uint64_t worthBytes(const std::optional<LargeOldReport>& largeOld, const std::optional<DuplicateReport>& duplicates);
// The same without what the Sweep holds or moved (`sweepTakes`, paths: its
// installers already used): the Sweep counts those itself, so its page adds
// only the rest.
uint64_t worthBytesBesideSweep(const std::optional<LargeOldReport>& largeOld,
                               const std::optional<DuplicateReport>& duplicates,
                               const std::set<std::string>& sweepTakes);

// The ticks of the duplicates review that the report still lists, never a
// group's keep.
std::set<std::string> keepOneCopyEach(const std::set<std::string>& selection, const DuplicateReport& report);

// The items of a move that leave a copy of their group in place, counting
// the paths already `going` (moving elsewhere) and the items accepted before
// them as gone; items that are no duplicate copy always stay. (A keep is
// never ticked in the duplicates review; another review may move it.)
std::vector<VaultPlanItem> keepingACopy(const std::vector<VaultPlanItem>& items, const DuplicateReport& report,
                                        const std::set<std::string>& going);

// Asked right before `item` moves: a copy of its group that is not `going`
// still lies at its path as the listing saw it (a regular file of the same
// device, inode and change time, reached without a link) and holds the same
// bytes as the item, which must itself still be the object the vault
// checked. When none does the item stays: matchChanged (it no longer
// belongs to the copies it was offered with). None for an item that is no
// listed copy. Reads the files, so it runs on a worker; `stopped` is asked
// before each chunk it compares, and once it says so the comparison ends
// with CleanerError OperationCancelled: the item, not checked, stays.
std::optional<Refusal> copyStaysRefusal(const VaultPlanItem& item, const DuplicateReport& report,
                                        const std::set<std::string>& going, const std::function<bool()>& stopped = {});

}  // namespace worthRules

}  // namespace bm
