// The walk of the space scan: the workers, the item walk and the iterative
// folder walk with its frames.

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <limits>
#include <mutex>

#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "fs/ProtectedPlaces.h"
#include "fs/WorkQueue.h"
#include "platform/CloneAttributes.h"
#include "scan/ScanProgress.h"
#include "scan/SharedCloneLedger.h"
#include "scan/SharedHardlinkLedger.h"
#include "scan/SpaceRetention.h"
#include "scan/SpaceTreeScanner.h"
#include "scan/SpaceWorkSharing.h"

namespace bm {
namespace {

constexpr uint64_t checkpointInterval = 8192;
constexpr int64_t deepestWalkedDepth = 255;  // folders at 256 are not entered
constexpr uint64_t cloneQueryMinimum = 16384;
constexpr size_t kShallowSlice = 8;  // entries of a shallow folder handed to an idle worker at once

UniqueFd openFolderAt(int parent, const char* name) {
  return UniqueFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// A folder that could not be read: no bytes, not complete.
SpaceTreeScanner::ItemResult unreadFolder(const std::string& path, int64_t modified) {
  SpaceTreeScanner::ItemResult unread;
  unread.node.name = SpaceNode::nameForPath(path);
  unread.node.path = path;
  unread.node.latestChange = modified;
  unread.node.isComplete = false;
  unread.walk.refused = true;  // the vault's walk would not get in either
  unread.walk.complete = false;
  return unread;
}

// The walk of one worker over its frames; one instance per call.
class SpaceScanWalk {
 public:
  SpaceScanWalk(const SpaceTreeScanner& scanner, ScanPartial& partial, SpaceTreeScanner::WorkerState& state)
      : scanner_(scanner),
        options_(scanner.options),
        typesHidden_(scanner.entryTypes == EntryTypes::hidden),
        partial_(partial),
        state_(state) {}

  using Frame = SpaceTreeScanner::Frame;
  using ItemResult = SpaceTreeScanner::ItemResult;

  // Reads the frames on `stack` (one to start with) until they are all
  // finished, here or, for folders with subfolders out, by whoever brings
  // back the last one. A bottom frame without an item index or upward link
  // leaves its result in `result`.
  // `volume` is the device and mount of the walked item: a subfolder in
  // another mount (another device, or a bind mount of the same one) is not
  // entered.
  void walk(std::vector<Frame>& stack, const FileStatus& volume, std::optional<ItemResult>* result) {
    result_ = result;
    while (!stack.empty() && !state_.stopped) {
      // An idle worker gets the rest of the shallowest folder still being
      // listed: its entries hold the largest subtrees left, so the receiver
      // is not idle again soon (a subfolder met deep down is small).
      if (state_.sharing && stack.size() > 1 && state_.sharing->wantsWork()) {
        for (Frame& frame : stack) {
          if (&frame == &stack.back() || frame.reader.isSlice()) continue;
          std::optional<EntrySlice> slice = frame.reader.cut(kShallowSlice);
          if (!slice) continue;
          state_.sharing->give(sliceTask(frame, std::move(*slice), volume));
          break;
        }
      }
      Frame& top = stack.back();
      // Before the next entry is read: cutting a slice reads on in the
      // stream, which reuses the memory of the entries read before.
      if (state_.sharing)
        handOutSlices(*state_.sharing, top.reader, top.entries,
                      [&](EntrySlice slice) { return sliceTask(top, std::move(slice), volume); });
      const std::optional<EntryReader::Entry> entry = top.reader.next();
      if (!entry) {
        // A read error ends the folder as its end would, but it was not read whole.
        if (top.reader.failed()) top.complete = false;
        finishTop(stack);
        continue;
      }
      ++partial_.nodeCount;
      ++top.entries;
      ++top.walk.entries;
      if (partial_.nodeCount % checkpointInterval == 0 && checkpoint()) break;
      if (state_.vault) measureEntry(top, entry->name);

      const unsigned char type = typesHidden_ ? static_cast<unsigned char>(DT_UNKNOWN) : entry->type;
      if (type == DT_LNK) continue;
      if (type == DT_DIR) {
        folderStep(stack, entry->name, volume);
        continue;
      }
      const std::optional<FileStatus> status = statAt(top.reader.fd(), entry->name);
      if (!status) {
        top.walk.refused = true;  // an entry the vault's walk could not measure either
        continue;
      }
      if (status->isRegular())
        fileStep(top, entry->name, *status);
      else if (status->isDirectory() && type == DT_UNKNOWN)
        folderStep(stack, entry->name, volume);
    }
    if (stack.empty()) return;
    if (state_.stopped)
      for (Frame& frame : stack) {
        frame.complete = false;
        frame.stoppedEarly = true;
      }
    while (!stack.empty()) finishTop(stack);
  }

  // A subfolder handed over by another worker.
  void walkTask(SpaceFolderTask task) {
    if (!state_.stopped && scanner_.clock() >= state_.deadline) state_.stopped = state_.timedOut = true;
    Frame frame;
    frame.reader = std::move(task.reader);
    frame.path = std::move(task.path);
    frame.depth = task.depth;
    frame.filesOnly = task.filesOnly;
    frame.latest = task.modified;
    frame.upward = std::move(task.parent);
    frame.slice = task.slice;
    if (state_.vault) frame.rules = state_.vault->entryRules(frame.path);
    if (state_.stopped) {
      // Never read: an unfinished folder.
      frame.reader.reset();
      frame.complete = false;
      frame.stoppedEarly = true;
      complete(std::move(frame), nullptr);
      return;
    }
    state_.currentPath = frame.path;
    std::vector<Frame> stack;
    stack.reserve(16);
    stack.push_back(std::move(frame));
    walk(stack, task.volume, nullptr);
  }

  // What every finished work item adds: its folder totals up to the root, a
  // big-item event and its result.
  void finishItem(size_t index, const std::string& path, int64_t depth, bool isFolder, ItemResult result) {
    const uint64_t bytes = result.node.bytes;
    const auto maxTreeDepth = static_cast<int64_t>(options_.findings.maxTreeDepth);
    if (isFolder) recordWalk(path, depth, result.walk);
    if (bytes != 0) {
      if (isFolder && depth >= 0 && depth <= maxTreeDepth) partial_.addDirectoryTotal(path, bytes);
      std::string ancestor = path;
      for (int64_t d = depth - 1; d >= 0; --d) {
        ancestor = SpaceNode::parentPath(ancestor);
        if (d <= maxTreeDepth) partial_.addDirectoryTotal(ancestor, bytes);
      }
    }
    if (bytes >= scanner_.streamMinimumBytes) report(makeBigItemProgress(path, bytes));
    if (state_.results) state_.results->emplace(index, std::move(result));
  }

  // What lies below an item's folder reaches it and every recorded
  // ancestor, whatever their bytes.
  void recordWalk(const std::string& path, int64_t depth, const MeasuredWalk& walk) {
    if (!state_.vault) return;
    const auto maxTreeDepth = static_cast<int64_t>(options_.findings.maxTreeDepth);
    if (depth >= 0 && depth <= maxTreeDepth) partial_.addDirectoryWalk(path, walk, 0);
    std::string ancestor = path;
    for (int64_t d = depth - 1; d >= 0; --d) {
      ancestor = SpaceNode::parentPath(ancestor);
      if (d <= maxTreeDepth) partial_.addDirectoryWalk(ancestor, walk, static_cast<int32_t>(depth - d));
    }
  }

  // Leaves the file's path in scratchPath when it returns bytes enough to
  // be a node or a big item; others are never joined.
  std::optional<uint64_t> accountFile(int dirfd, const char* name, const FileStatus& status,
                                      const std::string& folderPath) {
    bool joined = false;
    if (scanner_.dataless.mayAnswerYes()) {
      joinPathInto(state_.scratchPath, folderPath, name);
      joined = true;
      if (scanner_.dataless.isDataless(status, state_.scratchPath)) return 0;
    }
    if (!state_.hardlinks->recordSighting(status)) return std::nullopt;

    const uint64_t bytes = status.allocatedBytes();
    partial_.totalBytes = saturatingAdd(partial_.totalBytes, bytes);
    // Extent maps are read once the walk is done: here the file is only listed.
    if (bytes >= cloneQueryMinimum && state_.extents && scanner_.clones->mayShare(dirfd, status))
      state_.extents->add(folderPath, name, status);

    const uint64_t minNodeBytes = options_.findings.minNodeBytes;
    if (bytes >= minNodeBytes || bytes >= scanner_.streamMinimumBytes) {
      if (!joined) joinPathInto(state_.scratchPath, folderPath, name);
      const std::string& path = state_.scratchPath;
      if (bytes >= scanner_.streamMinimumBytes && bytes > state_.largestStreamed) {
        state_.largestStreamed = bytes;
        report(makeBigItemProgress(path, bytes));
      }
      if (bytes >= minNodeBytes)
        partial_.recordTopFile(ScanPartial::FileNode{path, bytes, status.size, status.device, status.inode},
                               options_.findings.limit());
    }
    return bytes;
  }

  // Offers a node size to the shared retention and keeps the worker's
  // cached floor fresh: after a refusal or every 64 offers.
  bool offer(uint64_t bytes) {
    bool accepted = state_.retention->offer(bytes);
    if (!accepted || ++state_.offersSinceRefresh >= 64) {
      state_.floor = state_.retention->current();
      state_.offersSinceRefresh = 0;
    }
    return accepted;
  }

 private:
  void report(const ProgressEvent& event) const { scanner_.report(event); }

  // The vault's checks of one entry's name and place (the checks of its
  // kind follow where it is looked at): by its name alone where the
  // folder's rules tell, leaving it read in entryName; else by its path,
  // left in scratchPath.
  void measureEntry(Frame& top, const char* entryName) {
    const std::string_view name(entryName);
    const std::optional<bool> denied = state_.vault->judgeName(top.rules, name, state_.entryName);
    state_.entryNameRead = denied.has_value();
    if (denied) {
      state_.entryDenied = *denied;
    } else {
      joinPathInto(state_.scratchPath, top.path, entryName);
      state_.entryDenied = state_.vault->denyReasonForPath(state_.scratchPath).has_value();
    }
    if (state_.entryDenied || isVersionControlFolderName(name)) top.walk.refused = true;
  }

  // True when the walk must stop (cancelled or at the deadline).
  bool checkpoint() {
    bool stop = false;
    if (scanner_.isCancelled()) {
      state_.stopped = true;
      stop = true;
    }
    const uint64_t now = scanner_.clock();
    if (now >= state_.deadline) {
      state_.stopped = state_.timedOut = true;
      stop = true;
    }
    const double remaining = now >= state_.deadline ? 0.0 : static_cast<double>(state_.deadline - now) / 1e9;
    const double elapsed = scanner_.budget - remaining;
    const double fraction = std::clamp(elapsed / std::max(scanner_.budget, 0.001), 0.0, 1.0);
    report(makeCountProgress(state_.currentPath, fraction, partial_.nodeCount));
    return stop;
  }

  void folderStep(std::vector<Frame>& stack, const char* name, const FileStatus& volume) {
    Frame& top = stack.back();
    if (top.filesOnly) return;
    if (top.depth > deepestWalkedDepth) {
      partial_.warnings.push_back(ScanWarning::tooDeep(deepestWalkedDepth + 1));
      top.complete = false;
      return;
    }
    UniqueFd fd = openFolderAt(top.reader.fd(), name);
    if (!fd) {
      // Gone meanwhile is no loss; one that may not be read leaves its
      // folder short, as at the top levels. The vault's walk refuses either.
      top.walk.refused = true;
      if (errno == EACCES || errno == EPERM) unreadBelow(top, name, errno);
      return;
    }
    std::optional<FileStatus> status = statFd(fd.get());
    if (!status) {
      unreadBelow(top, name, errno);
      return;
    }
    if (isOtherDevice(*status, volume)) {
      // The vault never moves a folder with another mount inside; one with a
      // subvolume inside (which its rename carries) it walks itself.
      if (isOtherMount(*status, volume))
        top.walk.refused = true;
      else
        top.walk.complete = false;
      // A snapshot or subvolume inside may share extents with this one.
      if (status->device != volume.device && isBtrfsSubvolumeRoot(fd.get(), *status))
        state_.clones->recordUnseen(volume.device);
      return;  // another volume mounted inside
    }
    DirectoryStream stream(std::move(fd));
    if (!stream) {
      unreadBelow(top, name, errno);
      return;
    }

    std::string path = joinPath(top.path, name);
    if (state_.sharing && state_.sharing->wantsWork()) {
      if (!top.junction) top.junction = std::make_shared<SpaceFolderJunction>();
      {
        std::lock_guard guard(top.junction->lock);
        ++top.junction->outstanding;
      }
      state_.sharing->give(SpaceFolderTask{EntryReader(std::move(stream)), std::move(path), top.depth + 1, volume,
                                           status->modified.seconds, top.junction});
      return;
    }
    Frame child;
    child.reader = EntryReader(std::move(stream));
    child.path = std::move(path);
    child.depth = top.depth + 1;
    child.latest = status->modified.seconds;
    // measureEntry judged this entry.
    if (state_.vault)
      child.rules = state_.entryNameRead
                        ? state_.vault->childRules(top.rules, child.path, state_.entryDenied, state_.entryName)
                        : state_.vault->entryRules(child.path);
    state_.currentPath = child.path;
    stack.push_back(std::move(child));
  }

  // A slice of the top frame's listing for an idle worker: what it counts
  // comes back like a subfolder's.
  SpaceFolderTask sliceTask(Frame& top, EntrySlice slice, const FileStatus& volume) {
    if (!top.junction) top.junction = std::make_shared<SpaceFolderJunction>();
    {
      std::lock_guard guard(top.junction->lock);
      ++top.junction->outstanding;
    }
    SpaceFolderTask task{EntryReader(std::move(slice)), top.path, top.depth, volume, top.latest, top.junction};
    task.slice = true;
    task.filesOnly = top.filesOnly;
    return task;
  }

  void unreadBelow(Frame& top, const char* name, int error) {
    partial_.warnings.push_back(ScanWarning::cannotRead(joinPath(top.path, name), systemErrorText(error)));
    top.complete = false;
    top.walk.refused = true;
    top.walk.complete = false;
  }

  void fileStep(Frame& top, const char* name, const FileStatus& status) {
    if (state_.vault && !top.walk.sensitiveFile) {
      // measureEntry left this file's name read, or its path.
      if (state_.entryNameRead ? VaultPolicy::namesPersonalContent(top.rules, state_.entryName)
                               : isPersonalContentPath(state_.scratchPath))
        top.walk.sensitiveFile = true;
    }
    const std::optional<uint64_t> counted = accountFile(top.reader.fd(), name, status, top.path);
    const uint64_t bytes = counted.value_or(0);
    top.total = saturatingAdd(top.total, bytes);
    // Every file once, empty ones too, as `find -type f` counts them.
    if (counted) ++top.files;
    top.latest = std::max(top.latest, status.modified.seconds);
    if (top.depth >= options_.maxDepth || bytes < state_.floor || !offer(bytes)) return;
    SpaceNode node;
    node.name = name;
    joinPathInto(state_.scratchPath, top.path, name);
    node.path = state_.scratchPath;
    node.kind = SpaceNode::Kind::file;
    node.bytes = bytes;
    node.fileCount = 1;
    node.latestChange = status.modified.seconds;
    keep(top.kept, std::move(node));
  }

  // Kept lists are cut back to maxChildren whenever they reach four times
  // that, so a folder with millions of entries holds few nodes.
  void keep(std::vector<SpaceNode>& kept, SpaceNode node) const {
    kept.push_back(std::move(node));
    trim(kept);
  }
  void trim(std::vector<SpaceNode>& kept) const {
    const auto most = static_cast<size_t>(std::max<int64_t>(options_.maxChildren, 0));
    if (kept.size() < 4 * most) return;
    sortInNodeOrder(kept);
    kept.resize(most);
  }

  // What came back from subfolders walked elsewhere joins the folder.
  void absorb(Frame& frame, SpaceFolderJunction& junction) const {
    frame.total = saturatingAdd(frame.total, junction.total);
    frame.files = saturatingAdd(frame.files, junction.files);
    frame.entries = saturatingAdd(frame.entries, junction.entries);
    if (junction.latest) frame.latest = std::max(frame.latest, *junction.latest);
    frame.complete = frame.complete && junction.complete;
    frame.stoppedEarly = frame.stoppedEarly || junction.stoppedEarly;
    frame.walk.add(junction.walk, 0);
    for (SpaceNode& node : junction.kept) frame.kept.push_back(std::move(node));
    junction.kept.clear();
    trim(frame.kept);
  }

  // What a finished folder's walk measured; not complete when the folder
  // was not read whole (the time limit, the depth limit, an unread folder).
  static MeasuredWalk walkOf(const Frame& frame) {
    MeasuredWalk walk = frame.walk;
    walk.complete = walk.complete && frame.complete;
    return walk;
  }

  void recordDirectoryTotal(const Frame& frame) {
    if (frame.total != 0 && frame.total >= options_.findings.minNodeBytes && frame.depth >= 0 &&
        frame.depth <= static_cast<int64_t>(options_.findings.maxTreeDepth)) {
      partial_.addDirectoryTotal(frame.path, frame.total);
      if (state_.vault) partial_.addDirectoryWalk(frame.path, walkOf(frame), 0);
    }
  }

  // The top frame was read to its end (or the walk stopped).
  void finishTop(std::vector<Frame>& stack) {
    Frame frame = std::move(stack.back());
    stack.pop_back();
    frame.reader.reset();
    if (frame.junction) {
      // Subfolders are out: unless they are all back, the last one to come
      // back finishes this folder, and the folder below waits for it.
      std::shared_ptr<SpaceFolderJunction> junction = frame.junction;
      std::shared_ptr<SpaceFolderJunction> below;
      const bool onStack = !frame.itemIndex && !frame.upward && !stack.empty();
      if (onStack) {
        Frame& parent = stack.back();
        if (!parent.junction) parent.junction = std::make_shared<SpaceFolderJunction>();
        below = parent.junction;
        std::lock_guard guard(below->lock);
        ++below->outstanding;
      }
      {
        std::lock_guard guard(junction->lock);
        if (junction->outstanding > 0) {
          if (below) frame.upward = below;
          junction->waiting = std::move(frame);
          return;
        }
        absorb(frame, *junction);
      }
      if (below) {
        std::lock_guard guard(below->lock);
        --below->outstanding;
      }
    }
    complete(std::move(frame), &stack);
  }

  // A folder with everything below it counted goes to its parent.
  void complete(Frame&& frame, std::vector<Frame>* stack) {
    while (true) {
      if (frame.itemIndex) {
        const size_t index = *frame.itemIndex;
        std::string path = frame.path;
        const int64_t depth = frame.depth;
        ItemResult result{scanner_.makeNode(frame), frame.entries, walkOf(frame)};
        finishItem(index, path, depth, true, std::move(result));
        return;
      }
      if (!frame.upward) {
        if (!stack || stack->empty()) {
          if (result_) *result_ = ItemResult{scanner_.makeNode(frame), frame.entries, walkOf(frame)};
          return;
        }
        Frame& parent = stack->back();
        parent.total = saturatingAdd(parent.total, frame.total);
        parent.files = saturatingAdd(parent.files, frame.files);
        parent.latest = std::max(parent.latest, frame.latest);
        if (!frame.complete) parent.complete = false;
        if (frame.stoppedEarly) parent.stoppedEarly = true;
        parent.walk.add(frame.walk, 1);
        recordDirectoryTotal(frame);
        if (parent.depth < options_.maxDepth && frame.total >= state_.floor && offer(frame.total))
          keep(parent.kept, scanner_.makeNode(frame));
        state_.currentPath = parent.path;
        return;
      }

      // The parent is walked by another worker, or waits for its subfolders.
      std::shared_ptr<SpaceFolderJunction> junction = std::move(frame.upward);
      std::optional<SpaceNode> node;
      if (!frame.slice) {
        recordDirectoryTotal(frame);
        if (frame.depth - 1 < options_.maxDepth && frame.total >= state_.floor && offer(frame.total))
          node = scanner_.makeNode(frame);
      }
      std::optional<Frame> next;
      {
        std::lock_guard guard(junction->lock);
        junction->total = saturatingAdd(junction->total, frame.total);
        junction->files = saturatingAdd(junction->files, frame.files);
        junction->latest = std::max(junction->latest.value_or(frame.latest), frame.latest);
        if (!frame.complete) junction->complete = false;
        if (frame.stoppedEarly) junction->stoppedEarly = true;
        junction->walk.add(frame.walk, frame.slice ? 0 : 1);
        if (node) keep(junction->kept, std::move(*node));
        if (frame.slice) {
          // A slice is part of the folder itself: its entries and kept nodes are the folder's.
          junction->entries = saturatingAdd(junction->entries, frame.entries);
          for (SpaceNode& kept : frame.kept) keep(junction->kept, std::move(kept));
        }
        if (--junction->outstanding == 0 && junction->waiting) {
          next = std::move(junction->waiting);
          junction->waiting.reset();
          absorb(*next, *junction);
        }
      }
      if (!next) return;
      frame = std::move(*next);
      stack = nullptr;
    }
  }

  const SpaceTreeScanner& scanner_;
  const SpaceScanOptions& options_;
  const bool typesHidden_;  // read once per walk: every entry taken as of unknown type
  ScanPartial& partial_;
  SpaceTreeScanner::WorkerState& state_;
  std::optional<ItemResult>* result_ = nullptr;
};

}  // namespace

SpaceTreeScanner::ItemResult SpaceTreeScanner::walkDirectory(UniqueFd descriptor, const std::string& path,
                                                             int64_t depth, bool filesOnly, uint64_t device,
                                                             int64_t modified, ScanPartial& partial,
                                                             WorkerState& state) const {
  FileStatus volume;
  volume.device = device;
  if (std::optional<FileStatus> own = statFd(descriptor.get()); own && own->device == device)
    volume.mountId = own->mountId;
  DirectoryStream stream(std::move(descriptor));
  if (!stream) return unreadFolder(path, modified);
  Frame frame;
  frame.reader = EntryReader(std::move(stream));
  frame.path = path;
  frame.depth = depth;
  frame.filesOnly = filesOnly;
  frame.latest = modified;
  if (state.vault) frame.rules = state.vault->entryRules(path);
  state.currentPath = path;

  SpaceWorkSharing* sharing = std::exchange(state.sharing, nullptr);  // alone: the result comes back here
  std::optional<ItemResult> result;
  std::vector<Frame> stack;
  stack.reserve(16);
  stack.push_back(std::move(frame));
  SpaceScanWalk(*this, partial, state).walk(stack, volume, &result);
  state.sharing = sharing;
  return result ? std::move(*result) : unreadFolder(path, modified);
}

std::optional<uint64_t> SpaceTreeScanner::accountFile(int dirfd, const char* name, const FileStatus& status,
                                                      const std::string& folderPath, ScanPartial& partial,
                                                      WorkerState& state) const {
  return SpaceScanWalk(*this, partial, state).accountFile(dirfd, name, status, folderPath);
}

namespace {

// One work item: a top-level file, a top-level folder (only its own files
// when shallow) or a second-level folder.
void walkItem(const SpaceTreeScanner& scanner, size_t index, const SpaceTreeScanner::WorkItem& item,
              ScanPartial& partial, SpaceTreeScanner::WorkerState& state) {
  if (scanner.clock() >= state.deadline) {
    state.stopped = state.timedOut = true;
    return;
  }
  std::optional<OpenedParent> holder = openDirectoryPath(item.path);
  if (!holder) return;
  std::optional<FileStatus> status = statAt(holder->fd.get(), holder->name);
  if (!status || status->isSymlink()) return;
  // A second-level item is an entry its top-level folder's own walk has
  // already read and counted.
  if (item.depth < 2) ++partial.nodeCount;
  SpaceScanWalk walk(scanner, partial, state);

  if (status->isDirectory()) {
    UniqueFd fd = openFolderAt(holder->fd.get(), holder->name.c_str());
    if (!fd) {
      if (errno == EACCES || errno == EPERM)
        partial.warnings.push_back(ScanWarning::cannotRead(item.path, systemErrorText(errno)));
      walk.recordWalk(item.path, item.depth, unreadFolder(item.path, 0).walk);
      return;
    }
    holder->fd.reset();
    DirectoryStream stream(std::move(fd));
    if (!stream) {
      walk.finishItem(index, item.path, item.depth, true, unreadFolder(item.path, status->modified.seconds));
      return;
    }
    SpaceTreeScanner::Frame frame;
    frame.reader = EntryReader(std::move(stream));
    frame.path = item.path;
    frame.depth = item.depth;
    frame.filesOnly = item.shallow;
    frame.latest = status->modified.seconds;
    frame.itemIndex = index;
    if (state.vault) frame.rules = state.vault->entryRules(item.path);
    state.currentPath = item.path;
    std::vector<SpaceTreeScanner::Frame> stack;
    stack.reserve(16);
    stack.push_back(std::move(frame));
    walk.walk(stack, *status, nullptr);
    return;
  }

  if (status->isRegular()) {
    const std::optional<uint64_t> counted =
        walk.accountFile(holder->fd.get(), holder->name.c_str(), *status, SpaceNode::parentPath(item.path));
    SpaceTreeScanner::ItemResult result;
    result.node.name = holder->name;
    result.node.path = item.path;
    result.node.kind = SpaceNode::Kind::file;
    result.node.bytes = counted.value_or(0);
    result.node.fileCount = counted ? 1 : 0;
    result.node.latestChange = status->modified.seconds;
    walk.finishItem(index, item.path, item.depth, false, std::move(result));
    return;
  }

  // A pipe, socket or device node holds no bytes: it was looked at, so it
  // leaves its folder complete, as it does below the top two levels.
  SpaceTreeScanner::ItemResult special;
  special.node.name = holder->name;
  special.node.path = item.path;
  special.node.kind = SpaceNode::Kind::file;
  if (state.results) state.results->emplace(index, std::move(special));
}

}  // namespace

SpaceTreeScanner::Drained SpaceTreeScanner::runParallel(const std::vector<WorkItem>& items, uint64_t deadline) const {
  WorkQueue queue(items.size());
  // Not bounded by the items: work sharing feeds every worker, so a root
  // holding one very large folder is walked by all of them.
  const int workers = walkWorkerCount(8, processors, std::numeric_limits<size_t>::max());
  std::mutex resultsLock;
  std::vector<ScanPartial> partials;
  Drained drained;
  SharedHardlinkLedger hardlinks;
  SharedCloneLedger clones;
  SpaceRetention retention(options.nodeBudget, options.minimumNodeBytes);
  SpaceWorkSharing sharing(workers, handout);
  // Entries inside the home are judged alike whatever system roots hold it.
  std::optional<VaultPolicy> vault;
  if (paths) vault.emplace(paths, std::vector<std::string>{}, VCSIgnoreCheck{});

  auto runWorker = [&](int) {
    ScanPartial partial;
    std::map<size_t, ItemResult> mine;
    SharedExtentsPass::Batch extents;
    WorkerState state;
    state.deadline = deadline;
    state.hardlinks = &hardlinks;
    state.clones = &clones;
    state.extents = &extents;
    state.retention = &retention;
    state.floor = retention.current();
    state.sharing = &sharing;
    state.results = &mine;
    state.vault = vault ? &*vault : nullptr;
    while (true) {
      if (!state.stopped && isCancelled()) state.stopped = true;
      if (!state.stopped) {
        if (std::optional<size_t> index = queue.next()) {
          walkItem(*this, *index, items[*index], partial, state);
          continue;
        }
      }
      std::optional<SpaceFolderTask> task = sharing.take(state.stopped);
      if (!task) break;
      SpaceScanWalk(*this, partial, state).walkTask(std::move(*task));
    }
    if (state.timedOut) partial.warnings.push_back(ScanWarning::timeLimit());
    std::lock_guard guard(resultsLock);
    partials.push_back(std::move(partial));
    drained.results.merge(mine);
    if (!extents.files.empty()) drained.extentFiles.push_back(std::move(extents));
  };
  runSharingWorkers(workers, sharing, runWorker);

  if (isCancelled()) throw CleanerError::operationCancelled();
  std::stable_sort(partials.begin(), partials.end(), [](const ScanPartial& a, const ScanPartial& b) {
    return a.directoryTotals.size() > b.directoryTotals.size();
  });
  for (size_t i = 0; i < partials.size(); ++i) {
    if (i == 0)
      drained.partial = std::move(partials[0]);
    else
      drained.partial.merge(std::move(partials[i]));
  }
  drained.unseenDevices = clones.unseenDevices();
  return drained;
}

}  // namespace bm
