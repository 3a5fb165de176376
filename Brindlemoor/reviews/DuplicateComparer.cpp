#include "reviews/DuplicateComparer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "fs/DirectoryListing.h"
#include "platform/CloneAttributes.h"
#include "platform/FileStatus.h"
#include "reviews/ExactDuplicates.h"
#include "scan/ReviewTier.h"

namespace bm {
namespace {

constexpr double kInitialRate = 419'430'400.0;  // 400 MiB/s
constexpr double kRateFloor = 33'554'432.0;     // 32 MiB/s
constexpr double kShortestMeasurement = 0.05;   // seconds
constexpr size_t kChunk = 1'048'576;

struct SizedUnits {
  uint64_t size = 0;
  std::vector<DuplicateComparer::Unit> units;
};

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

double secondsLeft(uint64_t deadline, uint64_t now) {
  return deadline > now ? static_cast<double>(deadline - now) / 1e9 : 0.0;
}

// The bytes only this copy holds, where the file system shares extents and
// the file is still the one measured; nothing otherwise.
std::optional<uint64_t> privateBytesOf(const DuplicateFile& file) {
  std::optional<OpenedParent> parent = openDirectoryPath(file.path);
  if (!parent) return std::nullopt;
  std::optional<FileStatus> status = statAt(parent->fd.get(), parent->name);
  if (!status || !status->isRegular() || status->device != file.device || status->inode != file.inode)
    return std::nullopt;
  try {
    std::optional<CloneInfo> clone = CloneAttributeReader::current().read(parent->fd.get(), parent->name, *status);
    if (clone) return clone->privateBytes;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Which 1 MiB chunks of the file lie wholly in the page cache, asked before
// anything is read (so our own read-ahead does not count). A chunk we read
// that was not cached is dropped again after reading; what the user had
// cached stays.
class CachedChunks {
 public:
  CachedChunks(int fd, int64_t size) {
    static const int64_t page = ::sysconf(_SC_PAGESIZE);
    constexpr int64_t kWindow = 256 * static_cast<int64_t>(kChunk);
    const int64_t chunks = (size + static_cast<int64_t>(kChunk) - 1) / static_cast<int64_t>(kChunk);
    cached_.assign(static_cast<size_t>(chunks), false);
    std::vector<unsigned char> pages;
    for (int64_t start = 0; start < size; start += kWindow) {
      const auto span = static_cast<size_t>(std::min(kWindow, size - start));
      void* map = ::mmap(nullptr, span, PROT_READ, MAP_SHARED, fd, start);
      if (map == MAP_FAILED) continue;  // unknown counts as not cached
      pages.resize((span + static_cast<size_t>(page) - 1) / static_cast<size_t>(page));
      if (::mincore(map, span, pages.data()) == 0) {
        const int64_t pagesPerChunk = static_cast<int64_t>(kChunk) / page;
        for (int64_t first = 0; first < static_cast<int64_t>(pages.size()); first += pagesPerChunk) {
          const int64_t last = std::min<int64_t>(first + pagesPerChunk, static_cast<int64_t>(pages.size()));
          bool all = true;
          for (int64_t p = first; p < last && all; ++p) all = pages[static_cast<size_t>(p)] & 1;
          cached_[static_cast<size_t>((start + first * page) / static_cast<int64_t>(kChunk))] = all;
        }
      }
      ::munmap(map, span);
    }
  }

  // After reading [offset, offset + length): drops the chunks that were not
  // cached before.
  void release(int fd, int64_t offset, int64_t length) const {
    const int64_t chunk = static_cast<int64_t>(kChunk);
    for (int64_t at = offset / chunk * chunk; at < offset + length; at += chunk)
      if (!cached_[static_cast<size_t>(at / chunk)]) ::posix_fadvise(fd, at, chunk, POSIX_FADV_DONTNEED);
  }

 private:
  std::vector<bool> cached_;
};

// Reads `length` bytes at `offset` into the digest through `buffer`; false
// when a read fails or the file ends early.
bool digestRegion(int fd, int64_t offset, int64_t length, Sha256& digest, std::vector<uint8_t>& buffer) {
  while (length > 0) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(buffer.size())));
    size_t done = 0;
    while (done < want) {
      const ssize_t got = ::pread(fd, buffer.data() + done, want - done, offset + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    digest.update(std::span<const uint8_t>(buffer.data(), want));
    offset += static_cast<int64_t>(want);
    length -= static_cast<int64_t>(want);
  }
  return true;
}

}  // namespace

int openFileNoFollow(const std::string& name, int dirfd) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dirfd, name.c_str(), kFlags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::openat(dirfd, name.c_str(), kFlags);  // not the owner
  return fd;
}

bool DuplicateComparer::isSameFile(int fd, const ReviewCandidate& candidate) {
  std::optional<FileStatus> status = statFd(fd);
  if (!status || !status->isRegular()) return false;
  if (DatalessPredicate::isDataless(*status, candidate.path)) return false;
  return status->device == candidate.device && status->inode == candidate.inode &&
         status->size == candidate.logicalSize && status->changed.seconds == candidate.changedSec &&
         status->changed.nanoseconds == candidate.changedNsec;
}

UniqueFd DuplicateComparer::openCandidate(const ReviewCandidate& candidate) {
  std::optional<OpenedParent> parent = openDirectoryPath(candidate.path);
  if (!parent) return {};
  UniqueFd fd(openFileNoFollow(parent->name, parent->fd.get()));
  if (!fd || !isSameFile(fd.get(), candidate)) return {};
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_NOREUSE);
  return fd;
}

std::optional<Sha256Digest> DuplicateComparer::sampleDigest(const ReviewCandidate& candidate,
                                                            std::vector<uint8_t>& buffer) const {
  UniqueFd fd = openCandidate(candidate);
  if (!fd) return std::nullopt;
  Sha256 digest;
  uint8_t sizeBytes[8];
  for (int i = 0; i < 8; ++i) sizeBytes[i] = static_cast<uint8_t>(candidate.logicalSize >> (8 * i));
  digest.update(std::span<const uint8_t>(sizeBytes, 8));
  const int64_t n = static_cast<int64_t>(std::min<uint64_t>(candidate.logicalSize, INT64_MAX));
  const int64_t s = std::max<int64_t>(options.sampleBytes, 0);
  const CachedChunks cached(fd.get(), n);
  bool ok = true;
  if (s >= n / 2 + n % 2) {  // 2 × s ≥ n without overflow
    ok = digestRegion(fd.get(), 0, n, digest, buffer);
    cached.release(fd.get(), 0, n);
  } else {
    ok = digestRegion(fd.get(), 0, s, digest, buffer) && digestRegion(fd.get(), n - s, s, digest, buffer);
    cached.release(fd.get(), 0, s);
    cached.release(fd.get(), n - s, s);
  }
  if (!ok) return std::nullopt;
  return digest.finish();
}

DuplicateComparer::FullDigest DuplicateComparer::fullDigest(const ReviewCandidate& candidate, uint64_t deadline,
                                                            std::vector<uint8_t>& buffer) const {
  UniqueFd fd = openCandidate(candidate);
  if (!fd) return {};
  Sha256 digest;
  const int64_t n = static_cast<int64_t>(std::min<uint64_t>(candidate.logicalSize, INT64_MAX));
  const CachedChunks cached(fd.get(), n);
  int64_t offset = 0;
  for (uint64_t chunk = 1; offset < n; ++chunk) {
    if (chunk % 64 == 0) {
      if (clock() >= deadline) return {ReadOutcome::outOfTime, {}};
      if (stop.stop_requested()) return {};
    }
    const int64_t length = std::min<int64_t>(n - offset, static_cast<int64_t>(kChunk));
    const bool read = digestRegion(fd.get(), offset, length, digest, buffer);
    cached.release(fd.get(), offset, length);
    if (!read) return {};
    offset += length;
  }
  if (!isSameFile(fd.get(), candidate)) return {};
  return {ReadOutcome::digest, digest.finish()};
}

DuplicateComparer::Units DuplicateComparer::makeUnits(std::span<const uint32_t> indices) const {
  struct InodeGroup {
    uint64_t device = 0;
    uint64_t inode = 0;
    std::vector<uint32_t> members;
  };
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
    std::sort(family.members.begin(), family.members.end(), [&](uint32_t a, uint32_t b) {
      const ReviewCandidate& x = member(a);
      const ReviewCandidate& y = member(b);
      if (x.born != y.born) return x.born < y.born;
      if (x.path.size() != y.path.size()) return x.path.size() < y.path.size();
      return x.path < y.path;
    });
    const auto n = static_cast<int64_t>(family.members.size());
    made.cloneCopies += family.distinctInodes - 1;
    made.extraHardLinks += n - family.distinctInodes;
    made.units.push_back(Unit{std::move(family.members)});
  }
  return made;
}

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

std::optional<DuplicateGroup> DuplicateComparer::makeGroup(const Sha256Digest& digest, uint64_t size,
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
    if (file.sharedWith.empty()) file.privateBytes = privateBytesOf(file);
    files.push_back(std::move(file));
  }
  DuplicateGroup group;
  group.suggestedKeep = ExactDuplicates::suggestedKeep(files, preferredFolders);
  std::stable_sort(files.begin(), files.end(), [&](const DuplicateFile& a, const DuplicateFile& b) {
    const bool aKeep = a.path == group.suggestedKeep;
    const bool bKeep = b.path == group.suggestedKeep;
    if (aKeep != bKeep) return aKeep;
    if (a.born != b.born) return a.born < b.born;
    return a.path < b.path;
  });
  group.files = std::move(files);
  group.id = hexText(digest);
  group.size = size;
  if (group.extraCopies().empty()) return std::nullopt;
  return group;
}

DuplicateReport DuplicateComparer::run() const {
  const std::vector<ReviewCandidate>& all = candidates.walk.candidates;
  auto checkCancel = [&] {
    if (stop.stop_requested()) throw CleanerError::operationCancelled();
  };
  auto reportProgress = [&](int64_t itemsSeen, const std::string& path, uint64_t deadline) {
    if (!progress) return;
    const double budget = options.compareBudget;
    const double left = secondsLeft(deadline, clock());
    const double fraction = std::clamp((budget - left) / std::max(0.001, budget), 0.0, 1.0);
    progress(ReviewProgress{ReviewProgress::Stage::comparing, static_cast<uint64_t>(std::max<int64_t>(itemsSeen, 0)),
                            path, fraction});
  };

  // Grouping: indices of the candidates that take part, by size, walk order kept.
  std::vector<uint32_t> order;
  for (size_t i = 0; i < all.size(); ++i)
    if (!all[i].isPackage && all[i].logicalSize >= options.minimumBytes) order.push_back(static_cast<uint32_t>(i));
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return all[a].logicalSize < all[b].logicalSize; });

  int64_t cloneCopies = 0;
  int64_t extraHardLinks = 0;
  std::vector<SizedUnits> sampleList;
  for (size_t begin = 0; begin < order.size();) {
    size_t end = begin + 1;
    while (end < order.size() && all[order[end]].logicalSize == all[order[begin]].logicalSize) ++end;
    if (end - begin >= 2) {
      Units units = makeUnits(std::span<const uint32_t>(order.data() + begin, end - begin));
      cloneCopies += units.cloneCopies;
      extraHardLinks += units.extraHardLinks;
      if (units.units.size() >= 2) sampleList.push_back({all[order[begin]].logicalSize, std::move(units.units)});
    }
    begin = end;
  }
  std::vector<uint32_t>().swap(order);
  std::stable_sort(sampleList.begin(), sampleList.end(), [](const SizedUnits& a, const SizedUnits& b) {
    const double x = static_cast<double>(a.units.size() - 1) * static_cast<double>(a.size);
    const double y = static_cast<double>(b.units.size() - 1) * static_cast<double>(b.size);
    if (x != y) return x > y;
    return a.size > b.size;
  });

  const uint64_t compareDeadline = ReviewTier::deadlineAfter(options.compareBudget, clock);
  const uint64_t sampleDeadline = ReviewTier::deadlineAfter(options.compareBudget * 0.5, clock);
  bool truncated = candidates.walk.truncated;
  uint64_t unconfirmed = 0;
  int64_t compared = 0;
  std::vector<uint8_t> buffer(kChunk);

  // Sample stage.
  std::vector<SizedUnits> fullList;
  for (SizedUnits& entry : sampleList) {
    checkCancel();
    if (clock() >= sampleDeadline) {
      truncated = true;
      break;
    }
    reportProgress(compared, member(entry.units.front().members.front()).path, compareDeadline);
    std::vector<std::pair<Sha256Digest, std::vector<Unit>>> buckets;
    for (Unit& unit : entry.units) {
      std::optional<Sha256Digest> digest = sampleDigest(member(unit.members.front()), buffer);
      if (!digest) continue;
      ++compared;
      auto it = std::find_if(buckets.begin(), buckets.end(), [&](const auto& b) { return b.first == *digest; });
      if (it == buckets.end()) {
        buckets.push_back({*digest, {}});
        it = buckets.end() - 1;
      }
      it->second.push_back(std::move(unit));
    }
    for (auto& [digest, units] : buckets)
      if (units.size() >= 2) fullList.push_back({entry.size, std::move(units)});
  }
  std::vector<SizedUnits>().swap(sampleList);

  struct Scored {
    double score = 0;
    size_t index = 0;
  };
  std::vector<Scored> scored;
  for (size_t i = 0; i < fullList.size(); ++i) {
    const double s = static_cast<double>(savingsEstimate(fullList[i].units));
    const double cost =
        std::max(1.0, static_cast<double>(fullList[i].size) * static_cast<double>(fullList[i].units.size()));
    scored.push_back({s * std::sqrt(s) / cost, i});
  }
  std::stable_sort(scored.begin(), scored.end(), [&](const Scored& a, const Scored& b) {
    if (a.score != b.score) return a.score > b.score;
    return fullList[a.index].size > fullList[b.index].size;
  });

  // Full stage.
  const std::vector<std::string> preferred = ExactDuplicates::preferredKeepFolders(candidates.scope.home);
  std::vector<DuplicateGroup> groups;
  double rate = kInitialRate;
  for (const Scored& s : scored) {
    const SizedUnits& entry = fullList[s.index];
    checkCancel();
    const double left = secondsLeft(compareDeadline, clock());
    const double bytes = static_cast<double>(entry.size) * static_cast<double>(entry.units.size());
    if (static_cast<int64_t>(groups.size()) >= options.maximumGroups || left <= 0 || left < bytes / rate) {
      unconfirmed = saturatingAdd(unconfirmed, savingsEstimate(entry.units));
      truncated = true;
      continue;
    }
    reportProgress(compared, member(entry.units.front().members.front()).path, compareDeadline);
    const uint64_t startedAt = clock();
    bool complete = true;
    std::vector<std::pair<Sha256Digest, std::vector<Unit>>> buckets;
    for (const Unit& unit : entry.units) {
      checkCancel();
      FullDigest digest = fullDigest(member(unit.members.front()), compareDeadline, buffer);
      if (digest.outcome == ReadOutcome::unreadable) continue;
      if (digest.outcome == ReadOutcome::outOfTime) {
        complete = false;
        break;
      }
      auto it = std::find_if(buckets.begin(), buckets.end(), [&](const auto& b) { return b.first == digest.digest; });
      if (it == buckets.end()) {
        buckets.push_back({digest.digest, {}});
        it = buckets.end() - 1;
      }
      it->second.push_back(unit);
    }
    const double elapsed = static_cast<double>(clock() - startedAt) / 1e9;
    if (elapsed > kShortestMeasurement) rate = std::max(bytes / elapsed, kRateFloor);
    if (!complete) {
      unconfirmed = saturatingAdd(unconfirmed, savingsEstimate(entry.units));
      truncated = true;
      continue;
    }
    for (const auto& [digest, units] : buckets) {
      if (units.size() < 2) continue;
      if (std::optional<DuplicateGroup> group = makeGroup(digest, entry.size, units, preferred))
        groups.push_back(std::move(*group));
    }
  }
  checkCancel();

  std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
    const uint64_t x = a.extraBytes();
    const uint64_t y = b.extraBytes();
    if (x != y) return x > y;
    return a.id < b.id;
  });
  DuplicateReport report;
  report.groups = std::move(groups);
  report.scope = candidates.scope;
  report.scannedCount = candidates.walk.nodeCount;
  report.comparedFiles = compared;
  report.cloneCopiesIgnored = cloneCopies;
  report.hardLinksIgnored = extraHardLinks;
  report.truncated = truncated;
  report.unconfirmedBytes = unconfirmed;
  report.datalessSkipped = candidates.walk.datalessSkipped;
  report.warnings = candidates.walk.warnings;
  const double ms = Date::now().secondsSince(candidates.started) * 1000.0;
  report.durationMs = ms > 0 ? static_cast<uint64_t>(ms) : 0;
  return report;
}

}  // namespace bm
