/*
 * Merges the overlapping extents of files into families, each with the distinct inodes that refer
 * to it, and answers which family holds a range and whether a file uses it. The constructor does
 * this in one pass over sorted references, so families and each family's inodes end up in the
 * order that the binary searches need. One ledger at a time is published to the process under a
 * lock.
 */
#include "fs/ExtentLedger.h"

#include <algorithm>
#include <mutex>
#include <tuple>

#include "base/SaturatingAdd.h"

namespace bm {
namespace {

std::mutex publishedLock;
std::shared_ptr<const ExtentLedger> publishedLedger;
uint64_t publications = 0;  // every publish and withdrawal

}  // namespace

ExtentLedger::ExtentLedger(std::vector<ExtentReference> references, std::vector<uint64_t> unseenDevices)
    : unseen_(std::move(unseenDevices)) {
  std::sort(unseen_.begin(), unseen_.end());
  // Empty and wrapping ranges go first, so the end computed in the loop below cannot overflow.
  std::erase_if(references,
                [](const ExtentReference& r) { return r.length == 0 || r.physical + r.length < r.physical; });
  std::sort(references.begin(), references.end(), [](const ExtentReference& a, const ExtentReference& b) {
    return std::tie(a.device, a.physical, a.length, a.inode) < std::tie(b.device, b.physical, b.length, b.inode);
  });
  std::vector<uint64_t> inodes;
  auto close = [&](Family& family) {
    std::sort(inodes.begin(), inodes.end());
    inodes.erase(std::unique(inodes.begin(), inodes.end()), inodes.end());
    family.files = inodes.size();
    family.firstFile = inodes_.size();
    inodes_.insert(inodes_.end(), inodes.begin(), inodes.end());
    occupied_ = saturatingAdd(occupied_, family.end - family.start);
    families_.push_back(family);
    inodes.clear();
  };
  std::optional<Family> open;
  for (const ExtentReference& r : references) {
    referenced_ = saturatingAdd(referenced_, r.length);
    const uint64_t end = r.physical + r.length;
    // Ranges that only touch stay apart. Lengths of 10 at 100 and at 105 give one family from 100
    // to 115, adding 20 to `referenced_` but 15 to `occupied_`; a range at 115 opens a new family.
    if (open && open->device == r.device && r.physical < open->end) {
      open->end = std::max(open->end, end);
    } else {
      if (open) close(*open);
      open = Family{r.device, r.physical, end, 0, 0};
    }
    inodes.push_back(r.inode);
  }
  if (open) close(*open);
}

std::optional<size_t> ExtentLedger::familyOf(uint64_t device, uint64_t physical, uint64_t length) const {
  if (std::binary_search(unseen_.begin(), unseen_.end(), device)) return std::nullopt;
  // The first family starting after `physical`; the one before may hold it.
  auto after = std::upper_bound(families_.begin(), families_.end(), std::pair{device, physical},
                                [](const std::pair<uint64_t, uint64_t>& key, const Family& f) {
                                  return std::tie(key.first, key.second) < std::tie(f.device, f.start);
                                });
  if (after == families_.begin()) return std::nullopt;
  const Family& f = *std::prev(after);
  // The whole range must fit: in a family from 100 to 115, length 10 at 105 is found and length 11
  // is not.
  if (f.device != device || physical + length < physical || physical + length > f.end) return std::nullopt;
  return static_cast<size_t>(std::prev(after) - families_.begin());
}

// `index` is not checked, so it must come from familyOf on this same ledger.
bool ExtentLedger::isUsedBy(size_t index, uint64_t inode) const {
  const Family& f = families_[index];
  auto first = inodes_.begin() + static_cast<std::ptrdiff_t>(f.firstFile);
  return std::binary_search(first, first + static_cast<std::ptrdiff_t>(f.files), inode);
}

std::shared_ptr<const ExtentLedger> ExtentLedger::published() {
  std::lock_guard guard(publishedLock);
  // The copy keeps the ledger alive for its reader after a withdrawal.
  return publishedLedger;
}

void ExtentLedger::publish(std::shared_ptr<const ExtentLedger> ledger) {
  std::lock_guard guard(publishedLock);
  publishedLedger = std::move(ledger);
  ++publications;
}

uint64_t ExtentLedger::withdraw() {
  std::lock_guard guard(publishedLock);
  publishedLedger = nullptr;
  return ++publications;
}

// `mark` is what withdraw returned. If that was 5 and another publish made the count 6, this
// ledger is refused and the newer one stays.
bool ExtentLedger::publishSince(uint64_t mark, std::shared_ptr<const ExtentLedger> ledger) {
  std::lock_guard guard(publishedLock);
  if (publications != mark) return false;
  publishedLedger = std::move(ledger);
  ++publications;
  return true;
}

}  // namespace bm
