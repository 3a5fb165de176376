/*
 * Turns the walk's candidates into lists of copies that may be equal. Files of one size are merged
 * into physical units, so that names sharing storage count as one copy, and sizes with a single
 * unit drop out. The sample stage then hashes part of each unit on several workers, which take
 * tasks from one shared counter and agree on each group's fate through an atomic state. When the
 * workers are done, one thread sorts the units by digest, so the order of the result does not
 * depend on which worker was faster.
 */
#include <algorithm>
#include <deque>
#include <numeric>
#include <unordered_map>

#include "base/SaturatingAdd.h"
#include "platform/BlockDevice.h"
#include "reviews/DuplicateRun.h"

namespace bm {

// Merges in two steps: paths with the same device and inode first, then inodes with the same clone
// identifier. Both steps keep the order of first appearance.
DuplicateComparer::Units DuplicateComparer::makeUnits(std::span<const uint32_t> indices) const {
  struct InodeGroup {
    uint64_t device = 0;
    uint64_t inode = 0;
    std::vector<uint32_t> members;
  };
  // The flag keeps a clone identifier apart from an inode that happens to have the same number.
  struct FamilyKey {
    bool clone = false;
    uint64_t device = 0;
    uint64_t value = 0;  // clone identifier, or inode
    bool operator==(const FamilyKey&) const = default;
  };
  struct KeyHash {
    size_t operator()(const FamilyKey& k) const {
      return std::hash<uint64_t>{}(k.device * 1000003u ^ k.value) ^ (k.clone ? 0x9e3779b9u : 0u);
    }
  };

  std::vector<InodeGroup> inodes;
  std::unordered_map<FamilyKey, size_t, KeyHash> inodeIndex;
  for (uint32_t index : indices) {
    const ReviewCandidate& c = member(index);
    auto [it, added] = inodeIndex.try_emplace(FamilyKey{false, c.device, c.inode}, inodes.size());
    if (added) inodes.push_back(InodeGroup{c.device, c.inode, {}});
    inodes[it->second].members.push_back(index);
  }

  struct Family {
    std::vector<uint32_t> members;
    int64_t distinctInodes = 0;
  };
  std::vector<Family> families;
  std::unordered_map<FamilyKey, size_t, KeyHash> familyIndex;
  for (InodeGroup& group : inodes) {
    FamilyKey key{false, group.device, group.inode};
    // One path with a clone identifier is enough to place the whole inode in that family; without
    // one the inode is a family of its own.
    for (uint32_t index : group.members) {
      if (member(index).cloneID) {
        key = FamilyKey{true, member(group.members.front()).device, *member(index).cloneID};
        break;
      }
    }
    auto [it, added] = familyIndex.try_emplace(key, families.size());
    if (added) families.emplace_back();
    Family& family = families[it->second];
    family.members.insert(family.members.end(), group.members.begin(), group.members.end());
    ++family.distinctInodes;
  }

  Units made;
  for (Family& family : families) {
    // The first member after this sort stands for the unit: its file is the one sampled. The path
    // as last resort keeps the choice independent of walk order.
    std::sort(family.members.begin(), family.members.end(), [&](uint32_t a, uint32_t b) {
      const ReviewCandidate& x = member(a);
      const ReviewCandidate& y = member(b);
      if (x.born != y.born) return x.born < y.born;
      if (x.path.size() != y.path.size()) return x.path.size() < y.path.size();
      return x.path < y.path;
    });
    const auto n = static_cast<int64_t>(family.members.size());
    // Five paths over three inodes give two clone copies and two extra hard links, which with the
    // one unit make up the five.
    made.cloneCopies += family.distinctInodes - 1;
    made.extraHardLinks += n - family.distinctInodes;
    made.units.push_back(Unit{std::move(family.members)});
  }
  return made;
}

// The smallest copy is taken as the one that stays: sizes of 3, 5 and 8 give 13.
uint64_t DuplicateComparer::savingsEstimate(const std::vector<Unit>& units) const {
  if (units.size() < 2) return 0;
  std::vector<uint64_t> bytes;
  bytes.reserve(units.size());
  for (const Unit& unit : units) bytes.push_back(member(unit.members.front()).physicalBytes);
  std::sort(bytes.begin(), bytes.end());
  uint64_t total = 0;
  for (size_t i = 1; i < bytes.size(); ++i) total = saturatingAdd(total, bytes[i]);
  return total;
}

namespace duplicateRun {

SizeGroups groupBySize(const DuplicateComparer& comparer) {
  const std::vector<ReviewCandidate>& all = comparer.candidates.walk.candidates;
  std::vector<uint32_t> order;
  for (size_t i = 0; i < all.size(); ++i)
    if (!all[i].isPackage && all[i].logicalSize >= comparer.options.minimumBytes)
      order.push_back(static_cast<uint32_t>(i));
  // Stable, so that files of one size stay in walk order, as makeUnits expects its indices.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return all[a].logicalSize < all[b].logicalSize; });

  SizeGroups made;
  for (size_t begin = 0; begin < order.size();) {
    size_t end = begin + 1;
    while (end < order.size() && all[order[end]].logicalSize == all[order[begin]].logicalSize) ++end;
    if (end - begin >= 2) {
      DuplicateComparer::Units units = comparer.makeUnits(std::span<const uint32_t>(order.data() + begin, end - begin));
      // Counted before the test below, so links and clones show in the report even when they were
      // the size's only copies.
      made.cloneCopies += units.cloneCopies;
      made.extraHardLinks += units.extraHardLinks;
      if (units.units.size() >= 2) made.groups.push_back({all[order[begin]].logicalSize, std::move(units.units)});
    }
    begin = end;
  }
  // Groups that could free the most come first, since the deadline may cut off the rest: three
  // units of 10 MB (20) go before two of 15 MB (15). The product is taken in floating point
  // because it could overflow 64 bits.
  std::stable_sort(made.groups.begin(), made.groups.end(), [](const SizedUnits& a, const SizedUnits& b) {
    const double x = static_cast<double>(a.units.size() - 1) * static_cast<double>(a.size);
    const double y = static_cast<double>(b.units.size() - 1) * static_cast<double>(b.size);
    if (x != y) return x > y;
    return a.size > b.size;
  });
  return made;
}

namespace {

// Copies sampled by one task of a size group.
constexpr size_t kSampleSlice = 16;

// Sampling: the workers take size groups in turn, a group of many copies in
// slices of copies so that every worker helps with it. The first slice of a
// group to start decides whether it is sampled at all: once one finds the
// sample deadline passed, the stage ends there and the groups not started yet
// are dropped; those started are sampled to their end. Copies whose samples
// agree become the full list's entries.
class SampleStage {
 public:
  SampleStage(RunContext& context, std::vector<SizedUnits> sampleList)
      : context_(context), sampleList_(std::move(sampleList)), groups_(sampleList_.size()) {}

  // Only groups in state 1 are sorted into buckets; those left out have no digests to compare.
  std::vector<FullEntry> run() {
    makeTasks();
    runConcurrently(context_.workersFor(tasks_.size()), [&](int worker) { work(worker); });
    std::vector<FullEntry> fullList;
    for (size_t g = 0; g < sampleList_.size(); ++g)
      if (groups_[g].state.load() == 1) bucket(g, fullList);
    return fullList;
  }

  // The deadline came before every group had started.
  bool cut() const { return cut_.load(); }

 private:
  // Workers share a group without a lock: the digests get their full size before the workers
  // start, and each slot belongs to one task.
  struct Group {
    std::atomic<int> state{0};  // 0: not started, 1: sampled, 2: left out
    std::vector<std::optional<Sha256Digest>> digests;
  };
  struct Task {
    size_t group = 0;
    size_t begin = 0;
    size_t end = 0;
    bool inPlaceOrder = false;  // a disk whose reads go one at a time: the whole group in the order it passes the files
  };

  void makeTasks() {
    for (size_t g = 0; g < sampleList_.size(); ++g) {
      const std::vector<Unit>& units = sampleList_[g].units;
      groups_[g].digests.resize(units.size());
      // A group read in place order has all its files open at once, so the limit on its size also
      // bounds the open descriptors.
      const bool inPlaceOrder =
          units.size() <= kMostSideBySide && std::any_of(units.begin(), units.end(), [&](const Unit& unit) {
            return context_.shared.pacing.oneAtATime(context_.member(unit.members.front()).device);
          });
      // Forty units make slices of 16, 16 and 8, or a single task when they are read in place
      // order.
      const size_t slice = inPlaceOrder ? units.size() : kSampleSlice;
      for (size_t begin = 0; begin < units.size(); begin += slice)
        tasks_.push_back(Task{g, begin, std::min(units.size(), begin + slice), inPlaceOrder});
    }
  }

  void work(int worker) {
    WorkerBuffers& buffers = context_.buffersByWorker.of(worker);
    while (true) {
      const size_t index = next_.fetch_add(1);
      if (index >= tasks_.size()) break;
      context_.checkCancel();
      const Task& task = tasks_[index];
      Group& group = groups_[task.group];
      const std::vector<Unit>& units = sampleList_[task.group].units;
      int state = group.state.load();
      if (state == 0) {
        // Once the stage is cut, later groups are left out without asking the clock.
        const int decided = cut_.load() || context_.now() >= context_.sampleDeadline ? 2 : 1;
        // Several workers may try to decide the same group, and one succeeds. For the others the
        // failed exchange loads the winner's decision into `state`, so all slices of a group are
        // treated alike and its progress is reported once.
        if (group.state.compare_exchange_strong(state, decided)) {
          state = decided;
          if (decided == 2)
            cut_ = true;
          else
            context_.reportProgress(context_.member(units.front().members.front()).path);
        }
      }
      // The deadline is not asked again here: a group with only some of its slices sampled would
      // miss pairs.
      if (state == 1) sample(task, group, units, buffers);
    }
  }

  void sample(const Task& task, Group& group, const std::vector<Unit>& units, WorkerBuffers& buffers) {
    const size_t count = task.end - task.begin;
    std::vector<UniqueFd> opened(count);
    std::vector<size_t> readOrder(count);
    std::iota(readOrder.begin(), readOrder.end(), task.begin);
    if (task.inPlaceOrder) {
      // A disk whose reads go one at a time is read in the order it passes the files.
      std::vector<std::pair<uint64_t, uint64_t>> place(count);
      for (size_t i = 0; i < count; ++i) {
        const ReviewCandidate& first = context_.member(units[task.begin + i].members.front());
        opened[i] = context_.comparer.openCandidate(first);
        // Device first, then position on it. A file whose position is unknown counts as lying at
        // 0.
        if (opened[i]) place[i] = {first.device, physicalOffsetOf(opened[i].get(), 0).value_or(0)};
      }
      std::stable_sort(readOrder.begin(), readOrder.end(),
                       [&](size_t a, size_t b) { return place[a - task.begin] < place[b - task.begin]; });
    }
    RunShared& shared = context_.shared;
    for (size_t i : readOrder) {
      context_.checkCancel();
      const uint32_t first = units[i].members.front();
      // A file opened for its position is used again; one that was not opened, or failed to, is
      // opened now. Moving the descriptor out lets it close after this file and not at the end of
      // the task.
      UniqueFd fd = opened[i - task.begin] ? std::move(opened[i - task.begin])
                                           : context_.comparer.openCandidate(context_.member(first));
      // A unit that cannot be opened keeps an empty digest and so leaves the comparison in bucket.
      if (!fd) continue;
      group.digests[i] = sampleOfOpen(fd.get(), context_.member(first), context_.options.sampleBytes, buffers.first,
                                      shared.marks[first], &shared.pacing, context_.comparer.clock);
      // Counts units whose sample was read, not paths.
      if (group.digests[i]) ++shared.compared;
    }
  }

  // The group's units by sample digest, in the order the digests first
  // appear; a unit alone with its digest leaves the comparison.
  void bucket(size_t g, std::vector<FullEntry>& fullList) {
    SizedUnits& entry = sampleList_[g];
    const std::vector<std::optional<Sha256Digest>>& digests = groups_[g].digests;
    std::vector<std::pair<Sha256Digest, std::vector<Unit>>> buckets;
    // Digests A, B, A and none give one entry with the first and third unit; the second is alone
    // and the fourth is passed over. The units are moved out of the list, so a group can be sorted
    // only once.
    for (size_t i = 0; i < entry.units.size(); ++i) {
      if (!digests[i]) continue;
      auto it = std::find_if(buckets.begin(), buckets.end(), [&](const auto& b) { return b.first == *digests[i]; });
      if (it == buckets.end()) it = buckets.insert(buckets.end(), {*digests[i], {}});
      it->second.push_back(std::move(entry.units[i]));
    }
    for (auto& [digest, units] : buckets) {
      if (units.size() < 2)
        context_.dropSampleOf(units.front());
      else
        fullList.push_back({entry.size, digest, std::move(units)});
    }
  }

  RunContext& context_;
  std::vector<SizedUnits> sampleList_;
  // A group holds an atomic and cannot be moved; the deque builds each in its place.
  std::deque<Group> groups_;
  std::vector<Task> tasks_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> cut_{false};
};

}  // namespace

Sampled sampleGroups(RunContext& context, std::vector<SizedUnits> groups) {
  SampleStage sampling(context, std::move(groups));
  Sampled sampled;
  sampled.fullList = sampling.run();
  // Asked after the run, since the workers set it.
  sampled.cut = sampling.cut();
  return sampled;
}

}  // namespace duplicateRun
}  // namespace bm
