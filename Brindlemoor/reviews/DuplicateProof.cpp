#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <numeric>

#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "fs/DirectoryListing.h"
#include "platform/BlockDevice.h"
#include "platform/CloneAttributes.h"
#include "platform/FileStatus.h"
#include "reviews/DuplicateRun.h"
#include "reviews/ExactDuplicates.h"

namespace bm {
namespace {

std::string hexText(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

// The bytes only this copy holds, where the file system shares extents and
// the file is still the one measured; nothing otherwise.
std::optional<uint64_t> privateBytesOf(const DuplicateFile& file, CloneAttributeReader& clones) {
  std::optional<OpenedParent> parent = openDirectoryPath(file.path);
  if (!parent) return std::nullopt;
  std::optional<FileStatus> status = statAt(parent->fd.get(), parent->name);
  if (!status || !status->isRegular() || status->device != file.device || status->inode != file.inode)
    return std::nullopt;
  try {
    std::optional<CloneInfo> clone = clones.read(parent->fd.get(), parent->name, *status);
    if (clone) return clone->privateBytes;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

std::string DuplicateComparer::groupId(const Sha256Digest& sample, const std::vector<Unit>& units) const {
  std::pair<uint64_t, uint64_t> smallest{UINT64_MAX, UINT64_MAX};
  for (const Unit& unit : units)
    for (uint32_t index : unit.members) smallest = std::min(smallest, {member(index).device, member(index).inode});
  Sha256 id;
  id.update(std::span<const uint8_t>(sample.data(), sample.size()));
  uint8_t bytes[16];
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<uint8_t>(smallest.first >> (8 * i));
    bytes[8 + i] = static_cast<uint8_t>(smallest.second >> (8 * i));
  }
  id.update(std::span<const uint8_t>(bytes, sizeof bytes));
  return hexText(id.finish());
}

std::optional<DuplicateGroup> DuplicateComparer::makeGroup(const std::string& id, uint64_t size,
                                                           const std::vector<Unit>& units,
                                                           const std::vector<std::string>& preferredFolders) const {
  std::vector<DuplicateFile> files;
  files.reserve(units.size());
  for (const Unit& unit : units) {
    const ReviewCandidate& c = member(unit.members.front());
    DuplicateFile file;
    file.path = c.path;
    file.physicalBytes = c.physicalBytes;
    file.device = c.device;
    file.inode = c.inode;
    file.changedSec = c.changedSec;
    file.changedNsec = c.changedNsec;
    file.born = Date::fromSeconds(c.born);
    for (size_t i = 1; i < unit.members.size(); ++i) file.sharedWith.push_back(member(unit.members[i]).path);
    if (file.sharedWith.empty()) file.privateBytes = privateBytesOf(file, *clones);
    files.push_back(std::move(file));
  }
  DuplicateGroup group;
  group.suggestedKeep = ExactDuplicates::suggestedKeep(files, preferredFolders);
  group.files = std::move(files);
  ExactDuplicates::putKeepFirst(group);
  group.id = id;
  group.size = size;
  if (group.extraCopies().empty()) return std::nullopt;
  return group;
}

namespace duplicateRun {
namespace {

constexpr double kInitialRate = 419'430'400.0;  // 400 MiB/s
constexpr double kRateFloor = 33'554'432.0;     // 32 MiB/s
constexpr double kShortestMeasurement = 0.05;   // seconds

// Copies hashed by one task of a group of very many.
constexpr size_t kFilesPerTask = 4;
// The copies of a group of very many whose middles pair up are compared side
// by side, all at once, so no byte is read twice from the disk: the middles
// they hashed stay in the page cache for that comparison. Up to this many
// hold a descriptor through the comparison; more are opened for each read
// and closed again, so a group of any size holds at most one per worker.
constexpr size_t kMostPairedSideBySide = 256;
// Copies of at least this size are read in large chunks, and their regions
// compared by several workers at once where the disk serves reads together
// or the page cache holds them.
constexpr int64_t kLargeFile = 64 * 1'048'576;
constexpr size_t kLargeChunk = 4 * kChunk;
// What a comparison reads of each copy at once where the page cache holds
// them all: the piece of the first and one other stay in a core's own cache.
constexpr size_t kCachedPiece = 256 * 1024;
constexpr int64_t kSmallestRegion = 64 * 1'048'576;

// Compares copies over one range of their bytes, a chunk at a time, every
// copy against the first of its class byte for byte: a copy that differs
// starts a class of its own with the copies whose chunk hashes as its does
// (those are compared within the same row), a copy alone in its class is
// done. Labels tell the classes apart: equal labels, equal bytes over the
// range; -1 for a copy that could not be read.
class RangeComparer {
 public:
  struct Outcome {
    bool complete = true;  // false: the deadline came first
    uint64_t bytesRead = 0;
    std::vector<int> labels;  // by copy
  };

  RangeComparer(const DuplicateComparer& comparer, RunShared& shared, WorkerBuffers& buffers)
      : comparer_(comparer), shared_(shared), buffers_(buffers) {}

  // `order`: the copies to compare, the first is compared against. Stops
  // early, complete, when `abandoned` turns true.
  Outcome compare(std::vector<OpenCopy>& copies, const std::vector<size_t>& order, int64_t begin, int64_t end,
                  uint64_t deadline, const std::atomic<bool>* abandoned = nullptr) {
    copies_ = &copies;
    outcome_ = Outcome{};
    outcome_.labels.assign(copies.size(), -1);
    nextLabel_ = 0;
    classes_.clear();
    classes_.push_back(order);
    // A large file is read in large chunks, so its copies are read in long
    // sequential runs; where the page cache holds every copy, in pieces that
    // stay in the processor's cache until they are compared.
    // Copies opened for each read are read in whole chunks, so opening costs
    // little beside reading.
    const bool cached = std::all_of(order.begin(), order.end(), [&](size_t i) { return copies[i].chunks.allCached(); });
    const bool opening = std::any_of(order.begin(), order.end(), [&](size_t i) { return copies[i].opensEachRead; });
    const size_t wanted = cached && !opening                       ? kCachedPiece
                          : begin > 0 || end - begin >= kLargeFile ? kLargeChunk
                                                                   : kChunk;
    const auto chunk = static_cast<int64_t>(std::min(buffers_.chunk(), wanted));
    for (int64_t offset = begin; offset < end; offset += chunk) {
      settleSingles();
      if (classes_.empty()) break;
      if (abandoned && abandoned->load()) break;
      if (comparer_.clock() >= deadline) {
        outcome_.complete = false;
        break;
      }
      const auto length = static_cast<size_t>(std::min(end - offset, chunk));
      for (size_t c = 0; c < classes_.size(); ++c)
        if (classes_[c].size() >= 2) compareRow(c, offset, length);
    }
    settleSingles();
    for (const std::vector<size_t>& group : classes_) {
      const int label = nextLabel_++;
      for (size_t index : group) outcome_.labels[index] = label;
    }
    return std::move(outcome_);
  }

 private:
  enum class Read { unread, same, differs };

  // One chunk of a copy into `into`; unread (and the copy is done) when it
  // cannot be read. Given `against`, the chunk is compared with it: one that
  // differs keeps what it brought into the page cache, as another copy may
  // differ alike and be read again in this row; else that is dropped.
  Read readChunk(size_t index, int64_t offset, size_t length, uint8_t* into, const uint8_t* against = nullptr) {
    if (comparer_.stop.stop_requested()) throw CleanerError::operationCancelled();
    OpenCopy& copy = (*copies_)[index];
    UniqueFd reopened;
    if (copy.opensEachRead) reopened = comparer_.openCandidate(*copy.candidate);
    const int fd = copy.opensEachRead ? reopened.get() : copy.fd.get();
    const int64_t firstChunk = offset / CachedChunks::kChunk;
    const int64_t endChunk = (offset + static_cast<int64_t>(length) + CachedChunks::kChunk - 1) / CachedChunks::kChunk;
    bool cached = true;
    for (int64_t c = firstChunk; cached && c < endChunk; ++c) cached = copy.chunks.cached(c);
    bool read = false;
    if (fd >= 0) {
      std::unique_lock<std::mutex> turn;
      if (!cached) turn = shared_.pacing.turn(copy.candidate->device);
      read = readRegion(fd, offset, length, into);
    }
    const Read outcome = !read                                                 ? Read::unread
                         : !against || std::memcmp(against, into, length) == 0 ? Read::same
                                                                               : Read::differs;
    if (!cached && fd >= 0 && outcome != Read::differs) copy.chunks.dropBetween(fd, firstChunk, endChunk);
    if (!read) {
      outcome_.labels[index] = -1;
      return Read::unread;
    }
    outcome_.bytesRead += length;
    return outcome;
  }

  // Drops what a read that differed brought into the page cache.
  void dropKept(size_t index, int64_t offset, size_t length) {
    OpenCopy& copy = (*copies_)[index];
    UniqueFd reopened;
    if (copy.opensEachRead) reopened = comparer_.openCandidate(*copy.candidate);
    const int fd = copy.opensEachRead ? reopened.get() : copy.fd.get();
    if (fd >= 0)
      copy.chunks.dropBetween(
          fd, offset / CachedChunks::kChunk,
          (offset + static_cast<int64_t>(length) + CachedChunks::kChunk - 1) / CachedChunks::kChunk);
  }

  void compareRow(size_t c, int64_t offset, size_t length) {
    uint8_t* first = buffers_.first.data();
    uint8_t* other = buffers_.other.data();
    std::vector<size_t> copies = std::move(classes_[c]);
    while (!copies.empty() && readChunk(copies.front(), offset, length, first) == Read::unread)
      copies.erase(copies.begin());
    classes_[c].clear();
    if (copies.size() < 2) {
      classes_[c] = std::move(copies);
      return;
    }
    std::vector<size_t> same{copies.front()};
    std::vector<std::pair<ContentHash::Value, size_t>> differing;
    for (size_t i = 1; i < copies.size(); ++i) {
      const Read read = readChunk(copies[i], offset, length, other, first);
      if (read == Read::unread) continue;
      if (read == Read::same) {
        same.push_back(copies[i]);
        continue;
      }
      // Which of the differing copies may agree among themselves: only
      // those whose chunks hash alike are read again, so a row where every
      // copy differs costs one read of each.
      ContentHash hash;
      hash.update(std::span<const uint8_t>(other, length));
      differing.emplace_back(hash.finish(), copies[i]);
    }
    classes_[c] = std::move(same);
    std::stable_sort(differing.begin(), differing.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t at = 0; at < differing.size();) {
      size_t to = at + 1;
      while (to < differing.size() && differing[to].first == differing[at].first) ++to;
      std::vector<size_t> split;
      for (size_t i = at; i < to; ++i) split.push_back(differing[i].second);
      if (split.size() == 1) dropKept(split.front(), offset, length);
      classes_.push_back(std::move(split));  // one copy: settled before the next row
      at = to;
    }
  }

  // A class of one copy is done: that copy equals no other here.
  void settleSingles() {
    for (const std::vector<size_t>& group : classes_)
      if (group.size() == 1) outcome_.labels[group.front()] = nextLabel_++;
    std::erase_if(classes_, [](const std::vector<size_t>& group) { return group.size() < 2; });
  }

  const DuplicateComparer& comparer_;
  RunShared& shared_;
  WorkerBuffers& buffers_;
  std::vector<OpenCopy>* copies_ = nullptr;
  Outcome outcome_;
  int nextLabel_ = 0;
  std::vector<std::vector<size_t>> classes_;
};

// The classes of two or more copies that the labels of every range agree
// on, in the order of their first copies; copies unreadable in any range or
// changed since the walk take no part.
std::vector<std::vector<Unit>> classesOf(const DuplicateComparer& comparer, std::vector<OpenCopy>& copies,
                                         const std::vector<std::vector<int>>& labels) {
  std::vector<std::pair<std::vector<int>, size_t>> keyed;
  for (size_t i = 0; i < copies.size(); ++i) {
    std::vector<int> key;
    bool readable = copies[i].opensEachRead || copies[i].fd.get() >= 0;
    for (const std::vector<int>& range : labels) {
      readable = readable && range[i] >= 0;
      key.push_back(range[i]);
    }
    if (!readable) continue;
    // Opened again, a copy is still the file the walk measured or not at all.
    if (copies[i].opensEachRead ? static_cast<bool>(comparer.openCandidate(*copies[i].candidate))
                                : comparer.isSameFile(copies[i].fd.get(), *copies[i].candidate))
      keyed.emplace_back(std::move(key), i);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<size_t, std::vector<Unit>>> classes;
  for (size_t at = 0; at < keyed.size();) {
    size_t to = at + 1;
    while (to < keyed.size() && keyed[to].first == keyed[at].first) ++to;
    if (to - at >= 2) {
      std::vector<size_t> members;
      for (size_t i = at; i < to; ++i) members.push_back(keyed[i].second);
      std::sort(members.begin(), members.end());
      std::vector<Unit> units;
      for (size_t index : members) units.push_back(*copies[index].unit);
      classes.emplace_back(members.front(), std::move(units));
    }
    at = to;
  }
  std::sort(classes.begin(), classes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::vector<Unit>> ordered;
  for (auto& [first, units] : classes) ordered.push_back(std::move(units));
  return ordered;
}

// One full-list entry being confirmed: its tasks run on any worker, the one
// that ends the last task finishes the entry.
struct EntryJob {
  enum class Way { sideBySide, regions, byFile };

  size_t order = 0;  // its place in the score order
  const FullEntry* entry = nullptr;
  Way way = Way::sideBySide;
  uint64_t startedAt = 0;
  std::vector<OpenCopy> copies;          // side by side and regions: opened when the entry starts
  std::vector<size_t> readOrder;         // of `copies`, the first compared against
  std::vector<Region> regions;           // one task each
  std::vector<std::vector<int>> labels;  // by region
  // Regions of a group of very many: the copies whose middles pair up, by
  // pile (indices into `copies`); a pile is compared apart from the others.
  std::vector<std::vector<size_t>> piles;
  // File by file: every copy's middle hashed (`active`: the copies).
  std::vector<size_t> active;
  std::vector<DuplicateComparer::FullHash> hashes;  // by unit
  std::atomic<size_t> tasksLeft{0};
  std::atomic<bool> abandoned{false};   // a region found every copy different
  std::atomic<bool> incomplete{false};  // the deadline came first
  std::atomic<uint64_t> bytesRead{0};

  size_t taskCount() const {
    return way == Way::byFile ? (active.size() + kFilesPerTask - 1) / kFilesPerTask : regions.size();
  }
};

struct EntryResult {
  bool confirmed = false;  // false: skipped, or not finished in time
  std::vector<DuplicateGroup> groups;
};

// Confirming: workers start the full list's entries in score order when the
// shared read-rate forecast says they can finish in the time left; a big
// entry's tasks go to a queue that idle workers serve before they start
// another. Entries are settled in score order whatever order they finish in,
// so the group cap counts exactly the groups of the entries before: an entry
// read while the cap was being reached leaves its groups unconfirmed.
class ConfirmStage {
 public:
  ConfirmStage(RunContext& context, std::vector<FullEntry> fullList)
      : context_(context),
        comparer_(context.comparer),
        shared_(context.shared),
        fullList_(std::move(fullList)),
        preferred_(ExactDuplicates::preferredKeepFolders(comparer_.candidates.scope)),
        capReached_(context.options.maximumGroups <= 0) {
    scoreEntries();
    fullWorkers_ = workersNeeded();
    results_.resize(scored_.size());
  }

  void run() {
    runConcurrently(fullWorkers_, [&](int worker) { work(worker); });
  }

  std::vector<DuplicateGroup> groups;
  uint64_t unconfirmed = 0;
  bool truncated = false;  // an entry was left unconfirmed

 private:
  struct Scored {
    double score = 0;
    size_t index = 0;
  };

  // Largest score first: what an entry may free, weighed against the bytes it reads.
  void scoreEntries() {
    for (size_t i = 0; i < fullList_.size(); ++i) {
      const double s = static_cast<double>(comparer_.savingsEstimate(fullList_[i].units));
      const double cost =
          std::max(1.0, static_cast<double>(fullList_[i].size) * static_cast<double>(fullList_[i].units.size()));
      scored_.push_back({s * std::sqrt(s) / cost, i});
    }
    std::stable_sort(scored_.begin(), scored_.end(), [&](const Scored& a, const Scored& b) {
      if (a.score != b.score) return a.score > b.score;
      return fullList_[a.index].size > fullList_[b.index].size;
    });
  }

  int workersNeeded() const {
    size_t tasks = 0;
    for (const FullEntry& entry : fullList_) {
      if (entry.units.size() > kMostSideBySide)
        tasks += (entry.units.size() + kFilesPerTask - 1) / kFilesPerTask;
      else if (clampedSize(entry.size) >= kLargeFile)
        tasks += static_cast<size_t>(clampedSize(entry.size) / kSmallestRegion) + 1;
      else
        ++tasks;
    }
    return context_.workersFor(tasks);
  }

  void work(int worker) {
    while (true) {
      context_.checkCancel();
      std::optional<std::pair<std::shared_ptr<EntryJob>, size_t>> task;
      {
        std::lock_guard guard(queueLock_);
        if (!queue_.empty()) {
          task = std::move(queue_.front());
          queue_.pop_front();
        }
      }
      if (task) {
        EntryJob& job = *task->first;
        runTask(job, task->second, worker);
        if (--job.tasksLeft == 0) afterRound(task->first);
        continue;
      }
      const size_t next = nextEntry_.fetch_add(1);
      if (next >= scored_.size()) break;
      start(next);
    }
  }

  void settle(size_t at, EntryResult result) {
    std::lock_guard guard(resultLock_);
    results_[at] = std::move(result);
    const int64_t cap = context_.options.maximumGroups;
    while (settled_ < results_.size() && results_[settled_]) {
      EntryResult& next = *results_[settled_];
      const FullEntry& entry = fullList_[scored_[settled_].index];
      if (!next.confirmed || settledGroups_ >= cap) {
        unconfirmed = saturatingAdd(unconfirmed, comparer_.savingsEstimate(entry.units));
        truncated = true;
      } else {
        settledGroups_ += static_cast<int64_t>(next.groups.size());
        for (DuplicateGroup& group : next.groups) groups.push_back(std::move(group));
        if (settledGroups_ >= cap) capReached_ = true;
      }
      results_[settled_]->groups.clear();
      ++settled_;
    }
  }

  void leaveUnconfirmed(size_t at) {
    for (const Unit& unit : fullList_[scored_[at].index].units) context_.dropSampleOf(unit);
    settle(at, EntryResult{});
  }

  void measureRate(const EntryJob& job) {
    const double elapsed = static_cast<double>(context_.now() - job.startedAt) / 1e9;
    if (elapsed > kShortestMeasurement)
      rate_ = std::max(static_cast<double>(job.bytesRead.load()) / elapsed, kRateFloor);
  }

  void enqueue(const std::shared_ptr<EntryJob>& job) {
    job->tasksLeft = job->taskCount();
    std::lock_guard guard(queueLock_);
    for (size_t task = 0; task < job->taskCount(); ++task) queue_.emplace_back(job, task);
  }

  // Starts the entry at `at` in score order, or leaves it unconfirmed.
  void start(size_t at) {
    const FullEntry& entry = fullList_[scored_[at].index];
    const double left = secondsLeft(context_.compareDeadline, context_.now());
    const double bytes = static_cast<double>(entry.size) * static_cast<double>(entry.units.size());
    if (capReached_.load() || left <= 0 || left < bytes / rate_.load()) {
      leaveUnconfirmed(at);
      return;
    }
    context_.reportProgress(context_.member(entry.units.front().members.front()).path);
    auto job = std::make_shared<EntryJob>();
    job->order = at;
    job->entry = &entry;
    job->startedAt = context_.now();
    if (entry.units.size() <= kMostSideBySide) {
      openSideBySide(*job);
    } else if (!openAllCached(*job)) {
      job->way = EntryJob::Way::byFile;
      job->hashes.resize(entry.units.size());
      job->active.resize(entry.units.size());
      std::iota(job->active.begin(), job->active.end(), size_t{0});
    }
    enqueue(job);
  }

  // A group of very many whose copies the page cache holds whole is compared
  // side by side at once: a middle read first would only be read again.
  // False (and nothing open) otherwise.
  bool openAllCached(EntryJob& job) {
    const FullEntry& entry = *job.entry;
    std::vector<const Unit*> units;
    for (const Unit& unit : entry.units) units.push_back(&unit);
    std::vector<OpenCopy> copies =
        openCopies(comparer_, shared_, clampedSize(entry.size), units, entry.units.size() > kMostPairedSideBySide);
    const bool cached =
        std::all_of(copies.begin(), copies.end(), [](const OpenCopy& c) { return c.chunks.allCached(); });
    if (!cached || copies.size() < 2) return false;  // closed without dropping: nothing was read yet
    std::vector<size_t> all(copies.size());
    std::iota(all.begin(), all.end(), size_t{0});
    job.copies = std::move(copies);
    job.piles = {std::move(all)};
    splitIntoRegions(job, true);
    return true;
  }

  // Opens every copy of an entry of few copies, to be compared side by side
  // as a whole or, for a large file, by regions.
  void openSideBySide(EntryJob& job) {
    const FullEntry& entry = *job.entry;
    const int64_t n = clampedSize(entry.size);
    std::vector<const Unit*> units;
    for (const Unit& unit : entry.units) units.push_back(&unit);
    job.copies = openCopies(comparer_, shared_, n, units);
    job.readOrder.resize(job.copies.size());
    std::iota(job.readOrder.begin(), job.readOrder.end(), size_t{0});
    bool together = true;
    bool cached = true;
    for (const OpenCopy& copy : job.copies) {
      together = together && !shared_.pacing.oneAtATime(copy.candidate->device);
      cached = cached && copy.chunks.allCached();
    }
    if (!together && job.readOrder.size() >= 3) {
      // A disk whose reads go one at a time is read in the order it passes the
      // copies; the first stays first, the others are compared against it.
      std::vector<std::pair<uint64_t, uint64_t>> place(job.copies.size());
      for (size_t i = 0; i < job.copies.size(); ++i)
        place[i] = {job.copies[i].candidate->device, physicalOffsetOf(job.copies[i].fd.get(), 0).value_or(0)};
      std::stable_sort(job.readOrder.begin() + 1, job.readOrder.end(),
                       [&](size_t a, size_t b) { return place[a] < place[b]; });
    }
    int64_t regions = 1;
    if (n >= kLargeFile && fullWorkers_ > 1 && (together || cached))
      regions = std::clamp<int64_t>(n / kSmallestRegion, 1, 4 * static_cast<int64_t>(fullWorkers_));
    job.way = regions > 1 ? EntryJob::Way::regions : EntryJob::Way::sideBySide;
    const int64_t step = (n / regions + static_cast<int64_t>(kLargeChunk) - 1) / static_cast<int64_t>(kLargeChunk) *
                         static_cast<int64_t>(kLargeChunk);
    for (int64_t offset = 0; offset < n || job.regions.empty(); offset += step)
      job.regions.push_back(Region{offset, std::min(step, n - offset)});
    job.labels.resize(job.regions.size());
  }

  void runTask(EntryJob& job, size_t task, int worker) {
    if (job.way == EntryJob::Way::byFile)
      hashFiles(job, task, context_.buffersByWorker.of(worker));
    else
      compareRegion(job, task, worker);
  }

  // One task of a group of very many: the middles of a few copies, hashed;
  // what they read from the disk stays for the comparison side by side.
  void hashFiles(EntryJob& job, size_t task, WorkerBuffers& buffers) {
    const FullEntry& entry = *job.entry;
    const int64_t n = clampedSize(entry.size);
    const std::vector<ByteRange> ranges = middleOf(n);
    std::vector<DuplicateComparer::FullHash>& hashes = job.hashes;
    for (size_t k = task * kFilesPerTask; k < std::min(job.active.size(), (task + 1) * kFilesPerTask); ++k) {
      if (job.incomplete) break;
      context_.checkCancel();
      const size_t i = job.active[k];
      const uint32_t first = entry.units[i].members.front();
      bool kept = false;
      hashes[i] = comparer_.rangesHash(context_.member(first), ranges, context_.compareDeadline, buffers.first, &kept);
      if (kept) shared_.marks[first] = static_cast<SampleMark>(shared_.marks[first] | kMiddleMark);
      if (hashes[i].outcome == ReadOutcome::outOfTime) job.incomplete = true;
      if (hashes[i].outcome == ReadOutcome::digest) job.bytesRead += static_cast<uint64_t>(lengthOf(ranges));
    }
  }

  // One region of the copies opened side by side, each pile apart.
  void compareRegion(EntryJob& job, size_t task, int worker) {
    const Region region = job.regions[task];
    WorkerBuffers& buffers =
        context_.buffersByWorker.of(worker, clampedSize(job.entry->size) >= kLargeFile ? kLargeChunk : kChunk);
    RangeComparer comparer(comparer_, shared_, buffers);
    const uint64_t deadline = context_.compareDeadline;
    RangeComparer::Outcome outcome;
    if (job.piles.empty()) {
      outcome = comparer.compare(job.copies, job.readOrder, region.offset, region.offset + region.length, deadline,
                                 &job.abandoned);
    } else {
      // Each pile's labels follow those of the piles before.
      outcome.labels.assign(job.copies.size(), -1);
      int base = 0;
      for (const std::vector<size_t>& pile : job.piles) {
        RangeComparer::Outcome part =
            comparer.compare(job.copies, pile, region.offset, region.offset + region.length, deadline, &job.abandoned);
        outcome.bytesRead += part.bytesRead;
        outcome.complete = outcome.complete && part.complete;
        for (size_t i : pile)
          if (part.labels[i] >= 0) outcome.labels[i] = base + part.labels[i];
        base += static_cast<int>(pile.size());
        if (!outcome.complete) break;
      }
    }
    job.bytesRead += outcome.bytesRead;
    if (!outcome.complete) job.incomplete = true;
    std::vector<int> counts(outcome.labels.size(), 0);
    bool anyPair = false;
    for (int label : outcome.labels)
      if (label >= 0 && ++counts[static_cast<size_t>(label)] >= 2) anyPair = true;
    if (!anyPair) job.abandoned = true;  // no two copies agree here: the other regions need not be read
    job.labels[task] = std::move(outcome.labels);
  }

  // After the last task of a round. A group of very many: the copies whose
  // middles pair up are compared side by side; the others are done.
  void afterRound(const std::shared_ptr<EntryJob>& job) {
    if (job->way == EntryJob::Way::byFile && !job->incomplete) {
      std::vector<std::pair<ContentHash::Value, size_t>> middles;
      for (size_t i : job->active)
        if (job->hashes[i].outcome == ReadOutcome::digest) middles.emplace_back(job->hashes[i].hash, i);
      std::stable_sort(middles.begin(), middles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<size_t> paired;
      std::vector<size_t> pileOf(job->entry->units.size(), SIZE_MAX);
      size_t pileCount = 0;
      for (size_t at = 0; at < middles.size();) {
        size_t to = at + 1;
        while (to < middles.size() && middles[to].first == middles[at].first) ++to;
        if (to - at >= 2) {
          for (size_t i = at; i < to; ++i) {
            paired.push_back(middles[i].second);
            pileOf[middles[i].second] = pileCount;
          }
          ++pileCount;
        }
        at = to;
      }
      openPaired(*job, pileOf, pileCount, paired.size() > kMostPairedSideBySide);
      if (!job->regions.empty()) {
        enqueue(job);
        return;
      }
    }
    finish(*job);
  }

  // Makes the job of a group of very many compare the copies whose middles
  // pair up side by side, pile by pile, over regions any worker takes; the
  // other copies leave the comparison. No regions: nothing to compare.
  void openPaired(EntryJob& job, const std::vector<size_t>& pileOf, size_t pileCount, bool opensEachRead) {
    const FullEntry& entry = *job.entry;
    const int64_t n = clampedSize(entry.size);
    std::vector<const Unit*> units;
    for (size_t i = 0; i < entry.units.size(); ++i) {
      if (pileOf[i] == SIZE_MAX)
        context_.dropSampleOf(entry.units[i]);
      else
        units.push_back(&entry.units[i]);
    }
    job.way = EntryJob::Way::regions;
    job.copies = openCopies(comparer_, shared_, n, units, opensEachRead);
    std::vector<std::vector<size_t>> piles(pileCount);
    bool together = true;
    bool cached = true;
    for (size_t c = 0; c < job.copies.size(); ++c) {
      piles[pileOf[static_cast<size_t>(job.copies[c].unit - entry.units.data())]].push_back(c);
      together = together && !shared_.pacing.oneAtATime(job.copies[c].candidate->device);
      cached = cached && job.copies[c].chunks.allCached();
    }
    std::erase_if(piles, [](const std::vector<size_t>& pile) { return pile.size() < 2; });
    job.piles = std::move(piles);
    if (job.piles.empty()) {
      closeCopies(comparer_, job.copies);
      job.copies.clear();
      return;
    }
    splitIntoRegions(job, together || cached);
  }

  // Regions of whole chunks for the piles of a group of very many, as many as
  // keep every worker busy where reads may go together.
  void splitIntoRegions(EntryJob& job, bool together) {
    const int64_t n = clampedSize(job.entry->size);
    job.way = EntryJob::Way::regions;
    constexpr auto chunk = static_cast<int64_t>(kChunk);
    int64_t regions = 1;
    if (fullWorkers_ > 1 && together)
      regions = std::clamp<int64_t>(n / chunk, 1, 4 * static_cast<int64_t>(fullWorkers_));
    const int64_t step = (n / regions + chunk - 1) / chunk * chunk;
    for (int64_t offset = 0; offset < n || job.regions.empty(); offset += step)
      job.regions.push_back(Region{offset, std::min(step, n - offset)});
    job.labels.resize(job.regions.size());
  }

  // The entry's groups; none when the deadline came first (a group of very
  // many still read file by file has met it).
  void finish(EntryJob& job) {
    const FullEntry& entry = *job.entry;
    std::optional<std::vector<std::vector<Unit>>> classes;
    if (job.way == EntryJob::Way::byFile) {
      for (const Unit& unit : entry.units) context_.dropSampleOf(unit);
    } else {
      if (!job.incomplete) classes = classesOf(context_.comparer, job.copies, job.labels);
      closeCopies(comparer_, job.copies);
    }
    measureRate(job);
    EntryResult result;
    if (classes) {
      result.confirmed = true;
      for (const std::vector<Unit>& units : *classes)
        if (std::optional<DuplicateGroup> group =
                comparer_.makeGroup(comparer_.groupId(entry.sample, units), entry.size, units, preferred_))
          result.groups.push_back(std::move(*group));
    }
    settle(job.order, std::move(result));
  }

  RunContext& context_;
  const DuplicateComparer& comparer_;
  RunShared& shared_;
  const std::vector<FullEntry> fullList_;
  const std::vector<std::string> preferred_;
  std::vector<Scored> scored_;
  int fullWorkers_ = 1;
  std::mutex resultLock_;
  std::vector<std::optional<EntryResult>> results_;
  size_t settled_ = 0;
  int64_t settledGroups_ = 0;
  std::atomic<bool> capReached_;
  std::atomic<double> rate_{kInitialRate};
  std::atomic<size_t> nextEntry_{0};
  std::mutex queueLock_;
  std::deque<std::pair<std::shared_ptr<EntryJob>, size_t>> queue_;
};

}  // namespace

Confirmed confirmEntries(RunContext& context, std::vector<FullEntry> fullList) {
  ConfirmStage confirming(context, std::move(fullList));
  confirming.run();
  return {std::move(confirming.groups), confirming.unconfirmed, confirming.truncated};
}

}  // namespace duplicateRun
}  // namespace bm
