#include "fs/FootprintWalks.h"

#include <array>
#include <cerrno>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "base/Cancellation.h"
#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "fs/DirectoryListing.h"
#include "fs/HardlinkLedger.h"
#include "fs/ParallelWalk.h"
#include "fs/PathPolicy.h"
#include "fs/WorkQueue.h"
#include "fs/WorkSharing.h"

namespace bm {
namespace {

constexpr int kDepthLimit = 256;
constexpr uint64_t kProgressEvery = 4096;
constexpr size_t kLinkShards = 64;
constexpr size_t kSpareListings = 64;

// A folder's names, read once and shared by every part of it a worker
// hands out.
struct Listing {
  UniqueFd fd;
  CoreFileSystem::PackedNames names;
};

struct RootState {
  std::mutex lock;
  FootprintRootResult result;
  uint64_t single = 0;      // bytes of files with one link
  int64_t outstanding = 0;  // parts of the root still to walk
  // Bytes of multiply-linked files that no earlier root reached; a file
  // moves to an earlier root that reaches it later.
  std::atomic<uint64_t> claimed{0};
};

struct Claim {
  size_t root = 0;
  uint64_t bytes = 0;
};

struct alignas(64) LinkShard {
  std::mutex lock;
  std::unordered_map<HardlinkLedger::Key, Claim, HardlinkLedger::KeyHash> claims;
};

}  // namespace

// Part of a folder for an idle worker: names `begin` to `end` of its
// listing, or the whole folder, not read yet (`unread`).
struct FootprintWalks::Task {
  size_t root = 0;
  std::shared_ptr<Listing> listing;
  bool unread = false;
  size_t begin = 0;
  size_t end = 0;
  std::string path;
  int depth = 0;
  FileStatus folder;
  bool wholePaths = true;  // whether the entries' whole paths are tested for protection
};

struct FootprintWalks::State {
  explicit State(size_t count) : roots(count), queue(count) {}
  std::deque<RootState> roots;
  std::array<LinkShard, kLinkShards> links;
  WorkQueue queue;
  std::optional<WorkSharing<Task>> sharing;

  // The file counts in the earliest root that reaches it.
  void claim(size_t root, const FileStatus& status) {
    const HardlinkLedger::Key key{status.device, status.inode};
    LinkShard& shard = links[HardlinkLedger::Counts::mixed(key) % kLinkShards];
    std::lock_guard guard(shard.lock);
    auto [it, added] = shard.claims.try_emplace(key, Claim{root, status.allocatedBytes()});
    Claim& claim = it->second;
    if (added) {
      roots[root].claimed += claim.bytes;
    } else if (root < claim.root) {
      roots[claim.root].claimed -= claim.bytes;
      roots[root].claimed += claim.bytes;
      claim.root = root;
    }
  }
};

struct FootprintWalks::Worker {
  struct Frame {
    std::shared_ptr<Listing> listing;
    size_t next = 0;
    size_t end = 0;
    std::string path;
    int depth = 0;
    FileStatus folder;
    bool wholePaths = true;
  };

  FootprintWalks& walks;
  const Events& events;
  State& state;
  WorkSharing<Task>& sharing;
  std::vector<Frame> stack;
  // Listings of walked folders no other worker holds, kept with their
  // buffers: a walk of many small folders then allocates none per folder.
  std::vector<std::shared_ptr<Listing>> spare;
  uint64_t counted = 0;  // visited, not yet in the shared count
  std::string child;
  std::string path;
  // The part being walked.
  size_t root = 0;
  uint64_t bytes = 0;
  bool rootUnread = false;  // the root's own folder could not be opened or listed
  std::vector<std::string> warnings;

  Worker(FootprintWalks& walks, const Events& events)
      : walks(walks), events(events), state(*walks.state_), sharing(*walks.state_->sharing) {}

  void walkRoot(size_t index) {
    RootState& rootState = state.roots[index];
    const std::string& rootPath = walks.roots_[index].path;
    {
      std::lock_guard guard(rootState.lock);
      rootState.outstanding = 1;
    }
    begin(index);
    std::optional<OpenedParent> parent;
    std::optional<FileStatus> parentStatus;
    try {
      throwIfStopped(walks.stop_);
      parent = CoreFileSystem::openParent(rootPath);
      if (parent) {
        parentStatus = statFd(parent->fd.get());
        if (!parentStatus) throw CoreFileSystem::posixErrorMessage("Reading parent metadata for", rootPath, errno);
      }
    } catch (const CleanerError& error) {
      if (error.isCancellation()) throw;
      std::lock_guard guard(rootState.lock);
      rootState.result.failure = error;
    }
    if (parentStatus) {
      {
        std::lock_guard guard(rootState.lock);
        rootState.result.reached = true;
      }
      if (events.started) events.started(index);
      visitTop(parent->fd.get(), parent->name, rootPath, *parentStatus);
      drain();
    }
    end();
  }

  void walkTask(Task task) {
    begin(task.root);
    if (task.unread) {
      try {
        CoreFileSystem::readDirectoryNamesUnsorted(task.listing->fd.get(), task.path, walks.stop_, task.listing->names);
        task.end = task.listing->names.size();
      } catch (const CleanerError& error) {
        fail(error);
        task.end = 0;
        rootUnread = rootUnread || task.depth == 0;
      }
    }
    stack.push_back(Frame{std::move(task.listing), task.begin, task.end, std::move(task.path), task.depth, task.folder,
                          task.wholePaths});
    drain();
    end();
  }

 private:
  const FootprintRoot& current() const { return walks.roots_[root]; }

  void begin(size_t index) {
    root = index;
    bytes = 0;
    rootUnread = false;
    warnings.clear();
  }

  void end() {
    flushVisited(false);
    RootState& rootState = state.roots[root];
    bool done = false;
    {
      std::lock_guard guard(rootState.lock);
      rootState.single = saturatingAdd(rootState.single, bytes);
      rootState.result.unread = rootState.result.unread || rootUnread;
      for (std::string& warning : warnings) rootState.result.warnings.push_back(std::move(warning));
      done = --rootState.outstanding == 0;
    }
    warnings.clear();
    if (done && events.finished) events.finished(root);
  }

  // A failure below the root's parent is a warning; a stop ends the run.
  void fail(const CleanerError& error) {
    if (error.isCancellation()) throw error;
    throwIfStopped(walks.stop_);
    warnings.push_back(error.message());
  }

  void countVisited() {
    if (++counted == kProgressEvery) flushVisited(true);
  }

  void flushVisited(bool report) {
    if (counted == 0) return;
    const uint64_t total = walks.visited_.fetch_add(counted, std::memory_order_relaxed) + counted;
    counted = 0;
    if (report && events.visited) events.visited(root, total);
  }

  void countFile(const FileStatus& status) {
    if (status.linkCount < 2)
      bytes = saturatingAdd(bytes, status.allocatedBytes());
    else
      state.claim(root, status);
  }

  // Whether the entry lies in the Trash's mount, where a rename from its
  // folder cannot reach the Trash: in another btrfs subvolume (a ~/.cache
  // kept out of snapshots) and not a subvolume's root. Another mount goes to
  // a Trash of its own.
  bool beyondTrash(const FileStatus& entry, const FileStatus& folder) const {
    const std::optional<FileStatus>& trash = walks.trash_;
    return trash && !isOtherMount(entry, *trash) && !renameReaches(entry, folder, *trash);
  }

  static std::string beyondTrashWarning(const std::string& path) {
    return "Skipped " + path + ": it is in another subvolume than the Trash";
  }

  // The root entry itself: in its parent's device, not necessarily a folder.
  void visitTop(int parentFd, const std::string& name, const std::string& rootPath, const FileStatus& parentStatus) {
    try {
      throwIfStopped(walks.stop_);
      const FootprintRoot& top = current();
      if (walks.policy_.isProtectedPath(rootPath, true)) return;
      if (!top.exclusions.empty() && CoreFileSystem::matchesExclusion(rootPath, rootPath, top.exclusions)) return;
      std::optional<FileStatus> status = CoreFileSystem::statEntry(parentFd, name, rootPath);
      if (!status || status->isSymlink()) return;
      // A bind mount keeps its source's device: only the mount tells it apart.
      if (isOtherMount(*status, parentStatus)) {
        warnings.push_back("Skipped mounted filesystem: " + rootPath);
        return;
      }
      if (beyondTrash(*status, parentStatus) && !walks.policy_.isReservedCleanRoot(rootPath)) {
        warnings.push_back(beyondTrashWarning(rootPath));
        return;
      }
      countVisited();
      if (status->isRegular()) return countFile(*status);
      if (status->isDirectory()) enter(parentFd, name, rootPath, *status, 0, true);
    } catch (const CleanerError& error) {
      fail(error);
      rootUnread = true;
    }
  }

  // Opens and lists a folder met at `depth` and walks it next, or hands it
  // to an idle worker unread.
  void enter(int parentFd, const std::string& name, std::string folderPath, const FileStatus& status, int depth,
             bool wholePaths) {
    std::shared_ptr<Listing> listing;
    if (spare.empty()) {
      listing = std::make_shared<Listing>();
    } else {
      listing = std::move(spare.back());
      spare.pop_back();
    }
    listing->fd = openVerifiedDirectory(parentFd, name, folderPath, status);
    const bool childrenWholePaths = wholePaths && walks.policy_.holdsProtectedBelow(folderPath);
    if (sharing.wantsWork()) {
      give(Task{root, std::move(listing), true, 0, 0, std::move(folderPath), depth, status, childrenWholePaths});
      return;
    }
    CoreFileSystem::readDirectoryNamesUnsorted(listing->fd.get(), folderPath, walks.stop_, listing->names);
    const size_t count = listing->names.size();
    stack.push_back(Frame{std::move(listing), 0, count, std::move(folderPath), depth, status, childrenWholePaths});
  }

  // A walked folder's listing is kept for the next folder once no other
  // worker shares it; its folder is closed now.
  void popFrame() {
    std::shared_ptr<Listing> listing = std::move(stack.back().listing);
    stack.pop_back();
    if (listing && listing.use_count() == 1 && spare.size() < kSpareListings) {
      listing->fd.reset();
      spare.push_back(std::move(listing));
    }
  }

  void give(Task task) {
    RootState& rootState = state.roots[task.root];
    {
      std::lock_guard guard(rootState.lock);
      ++rootState.outstanding;
    }
    sharing.give(std::move(task));
  }

  // An idle worker gets the later half of the names left in the shallowest
  // folder being walked: the largest subtrees still to come.
  void shareWork() {
    if (!sharing.wantsWork()) return;
    for (Frame& frame : stack) {
      const size_t left = frame.end - frame.next;
      if (left < 2) continue;
      const size_t middle = frame.next + (left + 1) / 2;
      give(
          Task{root, frame.listing, false, middle, frame.end, frame.path, frame.depth, frame.folder, frame.wholePaths});
      frame.end = middle;
      return;
    }
  }

  void drain() {
    while (!stack.empty()) {
      shareWork();
      Frame& top = stack.back();
      if (top.next >= top.end) {
        popFrame();
        continue;
      }
      throwIfStopped(walks.stop_);
      const size_t index = top.next++;
      const int depth = top.depth + 1;
      const int folderFd = top.listing->fd.get();
      const bool wholePaths = top.wholePaths;
      const FileStatus& folder = top.folder;  // read before the stack grows
      child.assign(top.listing->names[index]);
      joinPathInto(path, top.path, child.c_str());
      if (depth > kDepthLimit) {
        warnings.push_back("Traversal depth limit: " + path);
        continue;
      }
      if (wholePaths ? walks.policy_.isProtectedPath(path, true) : PathPolicy::isSensitiveName(child)) continue;
      const FootprintRoot& walked = current();
      if (!walked.exclusions.empty() && CoreFileSystem::matchesExclusion(path, walked.path, walked.exclusions))
        continue;
      try {
        std::optional<FileStatus> status = CoreFileSystem::statEntry(folderFd, child, path);
        if (!status || status->isSymlink()) continue;
        if (isOtherMount(*status, folder)) {
          warnings.push_back("Skipped mounted filesystem: " + path);
          continue;
        }
        // The entries of a root that stays itself are its items.
        if (depth == 1 && beyondTrash(*status, folder) && walks.policy_.isReservedCleanRoot(walked.path)) {
          warnings.push_back(beyondTrashWarning(path));
          continue;
        }
        countVisited();
        if (status->isRegular()) {
          countFile(*status);
        } else if (status->isDirectory()) {
          // `top` may move as the stack grows.
          enter(folderFd, child, path, *status, depth, wholePaths);
        }
      } catch (const CleanerError& error) {
        fail(error);
      }
    }
  }
};

FootprintWalks::FootprintWalks(const PathPolicy& policy, std::vector<FootprintRoot> roots, std::stop_token stop,
                               std::optional<FileStatus> trash)
    : policy_(policy),
      roots_(std::move(roots)),
      stop_(std::move(stop)),
      trash_(std::move(trash)),
      state_(std::make_unique<State>(roots_.size())) {}

FootprintWalks::~FootprintWalks() = default;

void FootprintWalks::run(int workers, const Events& events, WorkHandout handout) {
  workers = std::max(1, workers);
  raiseOpenFileLimit();
  state_->sharing.emplace(workers, handout);
  runSharingWorkers(workers, *state_->sharing, [&](int) {
    Worker worker(*this, events);
    while (true) {
      if (std::optional<size_t> index = state_->queue.next()) {
        worker.walkRoot(*index);
        continue;
      }
      std::optional<Task> task = state_->sharing->take(false);
      if (!task) break;
      worker.walkTask(std::move(*task));
    }
  });
  throwIfStopped(stop_);
}

const FootprintRootResult& FootprintWalks::result(size_t root) const {
  return state_->roots.at(root).result;
}

uint64_t FootprintWalks::bytes(size_t root) const {
  RootState& rootState = state_->roots.at(root);
  std::lock_guard guard(rootState.lock);
  return saturatingAdd(rootState.single, rootState.claimed.load());
}

}  // namespace bm
