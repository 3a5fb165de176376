/*
 * Decides what the reports still show after a move, how many bytes they stand for, and which
 * duplicates may go while a copy stays. withoutMoved() trims a report, and the two byte totals
 * share one count. The duplicate rule is applied in three stages: keepOneCopyEach() on the ticks
 * and keepingACopy() on the planned items work from the lists alone, then copyStaysRefusal() opens
 * the files themselves, as they may have changed since the listing.
 */
#include "worth/WorthALookRules.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "platform/FileStatus.h"
#include "platform/UniqueFd.h"
#include "reviews/CandidateReading.h"

namespace bm::worthRules {
namespace {

// The path, or a folder holding it, moved.
bool movedAway(std::string_view path, const std::set<std::string>& moved) {
  if (moved.empty()) return false;
  // Climbs from the path to its parents by whole names: with "/home/a" moved, "/home/a/b.iso"
  // misses, is cut to "/home/a" and matches, while "/home/ab" does not. The root itself is not
  // looked up.
  for (;;) {
    if (moved.contains(std::string(path))) return true;
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return false;
    path = path.substr(0, slash);
  }
}

}  // namespace

LargeOldReport withoutMoved(LargeOldReport report, const std::set<std::string>& moved) {
  std::erase_if(report.items, [&](const LargeOldItem& item) { return movedAway(item.path, moved); });
  return report;
}

DuplicateReport withoutMoved(DuplicateReport report, const std::set<std::string>& moved) {
  for (DuplicateGroup& group : report.groups) {
    std::erase_if(group.files, [&](const DuplicateFile& file) { return movedAway(file.path, moved); });
    // Runs after the erase, so front() is a copy that did not move. An emptied group keeps its old
    // path here and falls to the size test below.
    if (movedAway(group.suggestedKeep, moved) && !group.files.empty()) group.suggestedKeep = group.files.front().path;
  }
  // A group whose copies only the vault holds back stays listed: it says why
  // nothing of it can go.
  std::erase_if(report.groups,
                [](const DuplicateGroup& group) { return group.files.size() < 2 || group.sharesEverything(); });
  return report;
}

namespace {

uint64_t foundBytes(const std::optional<LargeOldReport>& largeOld, const std::optional<DuplicateReport>& duplicates,
                    const std::set<std::string>& sweepTakes) {
  uint64_t total = 0;
  // Beside the Sweep, what it holds or moved (installers already used) counts
  // as its own, whichever review found it; what it does not hold counts here.
  std::unordered_set<std::string> counted(sweepTakes.begin(), sweepTakes.end());
  // insert() succeeds once per path, so a file in both reports counts once: a large old item of 4
  // GB that is also an extra copy adds 4 GB, not 8.
  if (largeOld)
    for (const LargeOldItem& item : largeOld->items)
      if (counted.insert(item.path).second) total = saturatingAdd(total, item.physicalBytes);
  if (duplicates)
    for (const DuplicateGroup& group : duplicates->groups)
      for (const DuplicateFile& copy : group.extraCopies())
        if (counted.insert(copy.path).second) total = saturatingAdd(total, copy.physicalBytes);
  return total;
}

}  // namespace

uint64_t worthBytes(const std::optional<LargeOldReport>& largeOld, const std::optional<DuplicateReport>& duplicates) {
  return foundBytes(largeOld, duplicates, {});
}

uint64_t worthBytesBesideSweep(const std::optional<LargeOldReport>& largeOld,
                               const std::optional<DuplicateReport>& duplicates,
                               const std::set<std::string>& sweepTakes) {
  return foundBytes(largeOld, duplicates, sweepTakes);
}

std::set<std::string> keepOneCopyEach(const std::set<std::string>& selection, const DuplicateReport& report) {
  std::set<std::string> kept;
  for (const DuplicateGroup& group : report.groups) {
    // The keep always stays; so does one copy of a group that lost track of
    // its keep.
    std::vector<std::string> ticked;
    for (const DuplicateFile& file : group.files)
      if (selection.contains(file.path) && file.path != group.suggestedKeep) ticked.push_back(file.path);
    // All listed files can be ticked only when the keep is not among them. The last one then
    // stays: files B and C with keep A, both ticked, give B alone. The test for empty matters
    // because a group without files would also have equal sizes, and pop_back() needs an element.
    if (!ticked.empty() && ticked.size() == group.files.size()) ticked.pop_back();
    kept.insert(ticked.begin(), ticked.end());
  }
  return kept;
}

std::vector<VaultPlanItem> keepingACopy(const std::vector<VaultPlanItem>& items, const DuplicateReport& report,
                                        const std::set<std::string>& going) {
  // emplace() keeps the first group seen for a path. The pointers lead into `report`, which
  // outlives this call.
  std::map<std::string, const DuplicateGroup*> groupOf;
  for (const DuplicateGroup& group : report.groups)
    for (const DuplicateFile& file : group.files) groupOf.emplace(file.path, &group);
  std::set<std::string> gone = going;
  std::vector<VaultPlanItem> kept;
  for (const VaultPlanItem& item : items) {
    auto found = groupOf.find(item.requestedPath);
    if (found != groupOf.end()) {
      const std::vector<DuplicateFile>& files = found->second->files;
      // Judged in the order of the items: with files A and B both in the move, A passes because B
      // is still there, then A is in `gone` and B is left out. A left-out item is not added to
      // `gone`, so it can be the copy that lets later ones through.
      const bool copyStays = std::any_of(files.begin(), files.end(), [&](const DuplicateFile& file) {
        return file.path != item.requestedPath && !gone.contains(file.path);
      });
      if (!copyStays) continue;
    }
    gone.insert(item.requestedPath);
    kept.push_back(item);
  }
  return kept;
}

namespace {

// Read only to compare: without touching the access time where the owner
// allows it, so the comparison never makes a file look used.
UniqueFd openToCompare(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting should a pipe lie at the path. Linux answers O_NOATIME
  // with EPERM when the caller is neither the owner nor privileged, hence the second try without
  // it.
  UniqueFd fd = openNoSymlinks(AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_NOATIME);
  if (!fd && errno == EPERM) fd = openNoSymlinks(AT_FDCWD, path, O_RDONLY | O_NONBLOCK);
  return fd;
}

// Device and inode alone would accept a file rewritten in place; the change time, compared to the
// nanosecond, tells it apart.
bool isObject(const std::optional<FileStatus>& status, uint64_t device, uint64_t inode, int64_t changedSec,
              int64_t changedNsec) {
  return status && status->isRegular() && status->device == device && status->inode == inode &&
         status->changed == FileTime{changedSec, changedNsec};
}

bool sameBytes(int a, int b, uint64_t size, const std::function<bool()>& stopped) {
  constexpr size_t kChunk = 1 << 20;
  std::vector<uint8_t> left(kChunk), right(kChunk);
  for (uint64_t offset = 0; offset < size; offset += kChunk) {
    // A Stop during the move of a large copy ends the comparison here, not
    // after its last byte.
    if (stopped && stopped()) throw CleanerError::operationCancelled();
    // The last piece is shorter: 2.5 MiB is compared as 1 MiB, 1 MiB and 0.5 MiB. A false from
    // readRegion() counts as a difference.
    const size_t length = static_cast<size_t>(std::min<uint64_t>(kChunk, size - offset));
    const auto at = static_cast<int64_t>(offset);
    if (!readRegion(a, at, length, left.data()) || !readRegion(b, at, length, right.data()) ||
        std::memcmp(left.data(), right.data(), length) != 0)
      return false;
  }
  // Neither grew meanwhile.
  char extra;
  // A read at the expected end must give 0 bytes; a further byte or an error in either file makes
  // them differ.
  return ::pread(a, &extra, 1, static_cast<off_t>(size)) == 0 && ::pread(b, &extra, 1, static_cast<off_t>(size)) == 0;
}

}  // namespace

std::optional<Refusal> copyStaysRefusal(const VaultPlanItem& item, const DuplicateReport& report,
                                        const std::set<std::string>& going, const std::function<bool()>& stopped) {
  const DuplicateGroup* group = nullptr;
  for (const DuplicateGroup& each : report.groups)
    for (const DuplicateFile& file : each.files)
      if (file.path == item.requestedPath) group = &each;
  if (!group) return std::nullopt;
  const Refusal changed = RefusalKind::matchChanged;
  // The item is opened at its resolved path, though its group was found by the requested one.
  UniqueFd moving = openToCompare(item.resolvedPath);
  const std::optional<FileStatus> movingStatus = moving ? statFd(moving.get()) : std::nullopt;
  // Covers a failed open too, as the status is then empty. Past this line movingStatus can be read
  // without a check.
  if (!isObject(movingStatus, item.dev, item.ino, item.ctimeSec, item.ctimeNsec)) return changed;
  for (const DuplicateFile& copy : group->files) {
    if (copy.path == item.requestedPath || going.contains(copy.path)) continue;
    UniqueFd staying = openToCompare(copy.path);
    // A copy that fails a test does not settle the matter: the next may pass, and the item is
    // refused only when none does.
    if (!staying) continue;
    const std::optional<FileStatus> status = statFd(staying.get());
    if (!isObject(status, copy.device, copy.inode, copy.changedSec, copy.changedNsec) ||
        status->size != movingStatus->size)
      continue;
    // Only a file of its own counts as a copy that stays.
    if (status->device == movingStatus->device && status->inode == movingStatus->inode) continue;
    // The costly test comes last, after identity and size, and the first copy that matches is
    // enough.
    if (sameBytes(staying.get(), moving.get(), movingStatus->size, stopped)) return std::nullopt;
  }
  return changed;
}

}  // namespace bm::worthRules
