#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/SaturatingAdd.h"
#include "platform/CloneAttributes.h"
#include "scan/OpenWorldScanner.h"
#include "scan/ScanProgress.h"

namespace bm {
namespace {

constexpr uint64_t kCheckpointEvery = 8192;
constexpr int kDeepestLevel = 255;   // folders below level 256 are not entered
constexpr size_t kShallowSlice = 8;  // entries of a shallow folder handed to an idle worker at once

UniqueFd openFolderAt(int parent, const char* name) {
  return UniqueFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder holding `path`: the path cut at its last "/", or "/".
std::string parentPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

void appendWarningOnce(ScanPartial& partial, ScanWarning warning) {
  // Repeats collapse at the end of the scan anyway; not piling them up keeps
  // a deep tree from growing the list.
  if (partial.warnings.empty() || partial.warnings.back() != warning) partial.warnings.push_back(std::move(warning));
}

struct Frame {
  EntryReader reader;
  std::string path;
  int depth = 0;
  bool filesOnly = false;
  uint64_t total = 0;
  bool split = false;  // part of its total is counted by another worker
  uint64_t read = 0;   // entries read here
};

// Counts one regular file into the partial; answers the bytes it counted.
uint64_t countFile(const OpenWorldScanner& scanner, const FileStatus& status, const std::string& path,
                   ScanPartial& partial, OpenWorldScanner::WorkerState& state) {
  if (scanner.dataless.isDataless(status, path)) return 0;
  if (!state.hardlinks->recordSighting(status)) return 0;
  const uint64_t bytes = status.allocatedBytes();
  partial.totalBytes = saturatingAdd(partial.totalBytes, bytes);
  const OpenScanOptions& options = scanner.options;
  if (bytes < options.minNodeBytes && bytes < scanner.streamMinimumBytes) return bytes;
  if (bytes >= scanner.streamMinimumBytes && bytes > state.largestStreamed) {
    state.largestStreamed = bytes;
    scanner.report(makeBigItemProgress(path, bytes));
  }
  if (bytes >= options.minNodeBytes)
    partial.recordTopFile(ScanPartial::FileNode{path, bytes, status.size, status.device, status.inode},
                          options.limit());
  return bytes;
}

// Every 8192 entries: cancellation, the deadline and a progress event.
// Answers whether the worker must stop.
bool checkpoint(const OpenWorldScanner& scanner, const ScanPartial& partial, OpenWorldScanner::WorkerState& state) {
  bool stop = false;
  if (scanner.isCancelled()) {
    state.stopped = true;
    stop = true;
  }
  const uint64_t now = scanner.clock();
  double remaining = 0;
  if (state.deadline <= now) {
    state.stopped = true;
    state.timeLimitHit = true;
    stop = true;
  } else {
    remaining = static_cast<double>(state.deadline - now) / 1e9;
  }
  const double d = scanner.budget > 0.001 ? scanner.budget : 0.001;
  const double fraction = std::clamp((scanner.budget - remaining) / d, 0.0, 1.0);
  scanner.report(makeCountProgress(state.currentPath, fraction, partial.nodeCount));
  return stop;
}

}  // namespace

void OpenWorldScanner::walkItem(const WorkItem& item, ScanPartial& partial, WorkerState& state) const {
  if (clock() >= state.deadline) {
    state.stopped = true;
    state.timeLimitHit = true;
    return;
  }
  std::optional<OpenedParent> parent = openDirectoryPath(item.path);
  if (!parent) return;
  std::optional<FileStatus> status = statAt(parent->fd.get(), parent->name);
  if (!status || status->isSymlink()) return;

  // A second-level item is an entry its top-level folder's own walk has
  // already read and counted.
  if (item.depth < 2) ++partial.nodeCount;
  const uint64_t before = partial.totalBytes;
  uint64_t total = 0;
  if (status->isDirectory()) {
    UniqueFd folder = openFolderAt(parent->fd.get(), parent->name.c_str());
    const int error = errno;
    if (folder) {
      // The walk stays in the item's mount: a bind mount below keeps the
      // device of its source, so only the mount id tells it apart.
      FileStatus volume;
      volume.device = status->device;
      if (std::optional<FileStatus> own = statFd(folder.get()); own && own->device == status->device)
        volume.mountId = own->mountId;
      DirectoryStream stream(std::move(folder));
      if (stream)
        total =
            walkDirectory(EntryReader(std::move(stream)), item.path, item.depth, volume, item.shallow, partial, state);
    } else if (error == EACCES || error == EPERM) {
      partial.warnings.push_back(ScanWarning::cannotRead(item.path, systemErrorText(error)));
    }
  } else if (status->isRegular()) {
    total = countFile(*this, *status, item.path, partial, state);
  }
  addTotalUpward(item.path, item.depth, status->isDirectory(), total, partial);

  const uint64_t grown = partial.totalBytes - before;
  if (grown >= streamMinimumBytes) report(makeBigItemProgress(item.path, grown));
}

void OpenWorldScanner::walkTask(OpenFolderTask task, ScanPartial& partial, WorkerState& state) const {
  if (!state.stopped && clock() >= state.deadline) state.stopped = state.timeLimitHit = true;
  if (state.stopped) return;  // never read
  const uint64_t total =
      walkDirectory(std::move(task.reader), task.path, task.depth, task.volume, task.filesOnly, partial, state);
  addTotalUpward(task.path, task.depth, true, total, partial);
}

void OpenWorldScanner::addTotalUpward(const std::string& path, int depth, bool isFolder, uint64_t total,
                                      ScanPartial& partial) const {
  if (total == 0) return;
  if (isFolder && depth >= 0 && static_cast<uint64_t>(depth) <= options.maxTreeDepth)
    partial.addDirectoryTotal(path, total);
  std::string ancestor = path;
  for (int level = depth - 1; level >= 0; --level) {
    ancestor = parentPath(ancestor);
    if (static_cast<uint64_t>(level) <= options.maxTreeDepth) partial.addDirectoryTotal(ancestor, total);
  }
}

uint64_t OpenWorldScanner::walkDirectory(EntryReader reader, const std::string& path, int depth,
                                         const FileStatus& volume, bool filesOnly, ScanPartial& partial,
                                         WorkerState& state) const {
  const bool typesHidden = entryTypes == EntryTypes::hidden;
  std::vector<Frame> stack;
  stack.push_back(Frame{std::move(reader), path, depth, filesOnly, 0});
  state.currentPath = path;
  uint64_t result = 0;

  auto popFrame = [&] {
    Frame frame = std::move(stack.back());
    stack.pop_back();
    frame.reader.reset();
    if (stack.empty()) {
      result = frame.total;
      return;
    }
    Frame& parent = stack.back();
    parent.total = saturatingAdd(parent.total, frame.total);
    parent.split = parent.split || frame.split;
    // Small totals are left out to save memory, unless other workers add to
    // the same folder: only the sum of the parts tells.
    if (frame.total != 0 && frame.depth >= 0 && static_cast<uint64_t>(frame.depth) <= options.maxTreeDepth &&
        (frame.total >= options.minNodeBytes || frame.split))
      partial.addDirectoryTotal(frame.path, frame.total);
    state.currentPath = parent.path;
  };
  auto popAll = [&] {
    while (!stack.empty()) popFrame();
  };

  // Opens a subfolder of the top frame and pushes it, unless it must be
  // skipped (files-only frame, too deep, unopenable, another device).
  auto enterFolder = [&](const char* name) {
    Frame& top = stack.back();
    if (top.filesOnly) return;
    if (top.depth > kDeepestLevel) {
      appendWarningOnce(partial, ScanWarning::tooDeep(kDeepestLevel + 1));
      return;
    }
    UniqueFd fd = openFolderAt(top.reader.fd(), name);
    if (!fd) return;
    std::optional<FileStatus> status = statFd(fd.get());
    if (!status || isOtherDevice(*status, volume)) return;
    DirectoryStream child(std::move(fd));
    if (!child) return;
    std::string childPath = joinPath(top.path, name);
    const int childDepth = top.depth + 1;
    if (state.sharing && state.sharing->wantsWork()) {
      top.split = true;
      state.sharing->give(OpenFolderTask{EntryReader(std::move(child)), std::move(childPath), childDepth, volume});
      return;
    }
    stack.push_back(Frame{EntryReader(std::move(child)), std::move(childPath), childDepth, false, 0});
    state.currentPath = stack.back().path;
  };

  while (!stack.empty()) {
    if (state.stopped) {
      popAll();
      break;
    }
    // An idle worker gets the rest of the shallowest folder still being
    // listed: its entries hold the largest subtrees left, so the receiver is
    // not idle again soon (a subfolder met deep down is small).
    if (state.sharing && stack.size() > 1 && state.sharing->wantsWork()) {
      for (Frame& frame : stack) {
        if (&frame == &stack.back() || frame.reader.isSlice()) continue;
        std::optional<EntrySlice> slice = frame.reader.cut(kShallowSlice);
        if (!slice) continue;
        frame.split = true;
        state.sharing->give(
            OpenFolderTask{EntryReader(std::move(*slice)), frame.path, frame.depth, volume, frame.filesOnly});
        break;
      }
    }
    Frame& top = stack.back();
    // Before the next entry is read: cutting a slice reads on in the stream,
    // which reuses the memory of the entries read before.
    if (state.sharing && handOutSlices(*state.sharing, top.reader, top.read, [&](EntrySlice slice) {
          return OpenFolderTask{EntryReader(std::move(slice)), top.path, top.depth, volume, top.filesOnly};
        }))
      top.split = true;
    std::optional<EntryReader::Entry> entry = top.reader.next();
    if (!entry) {
      popFrame();
      continue;
    }
    ++top.read;
    ++partial.nodeCount;
    if (partial.nodeCount % kCheckpointEvery == 0 && checkpoint(*this, partial, state)) {
      popAll();
      break;
    }
    if (typesHidden) entry->type = DT_UNKNOWN;
    if (entry->type == DT_LNK) continue;
    if (entry->type == DT_DIR) {
      enterFolder(entry->name);
      continue;
    }
    std::optional<FileStatus> status = statAt(top.reader.fd(), entry->name);
    if (!status) continue;
    if (status->isRegular()) {
      joinPathInto(state.scratchPath, top.path, entry->name);
      const uint64_t bytes = countFile(*this, *status, state.scratchPath, partial, state);
      top.total = saturatingAdd(top.total, bytes);
    } else if (status->isDirectory() && entry->type == DT_UNKNOWN) {
      enterFolder(entry->name);
    }
  }
  return result;
}

}  // namespace bm
