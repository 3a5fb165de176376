#include "scan/SharedExtentsPass.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "fs/DirectoryListing.h"
#include "scan/SharedCloneLedger.h"

namespace bm {
namespace {

// Files of one folder read by one worker at a time: a folder of thousands
// of files is still read by every worker.
constexpr size_t filesPerTurn = 256;

struct Turn {
  size_t batch = 0;
  size_t first = 0;
  size_t end = 0;
};

// The walk's status of a listed file, as much of it as reading needs.
FileStatus statusOf(const SharedExtentsPass::Batch::File& file) {
  FileStatus status;
  status.device = file.device;
  status.inode = file.inode;
  status.mode = file.mode;
  status.blocks = file.blocks;
  status.size = file.size;
  status.linkCount = 1;
  return status;
}

// `folder` below `root`, relative to it ("." for the root itself).
std::optional<std::string> relativePath(const std::string& root, const std::string& folder) {
  if (folder == root) return ".";
  const std::string prefix = root.ends_with('/') ? root : root + "/";
  if (!folder.starts_with(prefix) || folder.size() == prefix.size()) return std::nullopt;
  return folder.substr(prefix.size());
}

}  // namespace

void SharedExtentsPass::Batch::add(const std::string& folder, const char* name, const FileStatus& status) {
  if (folders.empty() || folders.back() != folder) folders.push_back(folder);
  files.push_back(File{static_cast<uint32_t>(folders.size() - 1), status.mode, status.device, status.inode,
                       status.blocks, status.size, name});
}

SharedExtentsPass::SharedExtentsPass(std::string root, std::vector<Batch> batches, std::vector<uint64_t> unseenDevices,
                                     bool complete, uint64_t ledgerMark, int workers, CloneAttributeReader& clones)
    : root_(std::move(root)),
      batches_(std::move(batches)),
      unseen_(std::move(unseenDevices)),
      complete_(complete),
      ledgerMark_(ledgerMark),
      workers_(std::max(workers, 1)),
      clones_(&clones) {}

size_t SharedExtentsPass::fileCount() const {
  size_t count = 0;
  for (const Batch& batch : batches_) count += batch.files.size();
  return count;
}

std::optional<SharedExtentsPass::Figures> SharedExtentsPass::run(const std::function<bool()>& stopped) {
  std::vector<Turn> turns;
  for (size_t b = 0; b < batches_.size(); ++b) {
    const std::vector<Batch::File>& files = batches_[b].files;
    for (size_t first = 0; first < files.size();) {
      size_t end = first + 1;
      while (end < files.size() && end - first < filesPerTurn && files[end].folder == files[first].folder) ++end;
      turns.push_back(Turn{b, first, end});
      first = end;
    }
  }

  // Folders are opened below the scanned one, never through a link.
  UniqueFd root;
  if (std::optional<OpenedParent> parent = openDirectoryPath(root_))
    root = openChildDirectory(parent->fd.get(), parent->name);

  SharedCloneLedger clones;
  std::atomic<size_t> next{0};
  std::atomic<bool> halted{false};
  std::atomic<uint64_t> groupShared{0};
  auto work = [&] {
    std::string path;
    uint64_t shared = 0;
    for (size_t t; !halted.load(std::memory_order_relaxed) && (t = next.fetch_add(1)) < turns.size();) {
      if (stopped && stopped()) {
        halted = true;
        break;
      }
      const Turn& turn = turns[t];
      const Batch& batch = batches_[turn.batch];
      const std::string& folder = batch.folders[batch.files[turn.first].folder];
      UniqueFd dir;
      if (std::optional<std::string> relative = root ? relativePath(root_, folder) : std::nullopt)
        dir = openNoSymlinks(root.get(), *relative, O_RDONLY | O_DIRECTORY);
      if (!dir) continue;  // gone since the walk: its files are gone from where they were
      for (size_t i = turn.first; i < turn.end; ++i) {
        const Batch::File& file = batch.files[i];
        const FileStatus status = statusOf(file);
        joinPathInto(path, folder, file.name.c_str());
        std::optional<CloneAttributes> record;
        try {
          record = CoreFileSystem::readCloneAttributes(dir.get(), file.name, status, path, *clones_);
        } catch (const std::exception&) {
          continue;  // counted without a clone adjustment, as the walk counts it
        }
        if (!record) continue;
        if (!record->sharedExtents.empty()) clones.recordExtents(record->device, record->inode, record->sharedExtents);
        // A later member of a clone group the file system names: the bytes
        // it shares with an earlier one are counted twice.
        if (!record->cloneID || record->cloneRefCount < 2 || clones.recordSighting(*record->cloneID)) continue;
        const uint64_t bytes = status.allocatedBytes();
        shared = saturatingAdd(shared, bytes - std::min(record->privateBytes, bytes));
      }
    }
    for (uint64_t now = groupShared.load(); !groupShared.compare_exchange_weak(now, saturatingAdd(now, shared));) {
    }
  };
  const auto threads = static_cast<size_t>(std::min<size_t>(static_cast<size_t>(workers_), turns.size()));
  {
    std::vector<std::jthread> pool;
    for (size_t i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
  }
  if (halted || (stopped && stopped())) return std::nullopt;

  auto ledger = std::make_shared<const ExtentLedger>(clones.takeReferences(), unseen_);
  Figures figures;
  figures.cloneSharedBytes = saturatingAdd(groupShared.load(), ledger->repeatedBytes());
  // Only a walk that saw every file may say that a set holds every user.
  if (complete_) ExtentLedger::publishSince(ledgerMark_, ledger);
  figures.ledger = std::move(ledger);
  return figures;
}

}  // namespace bm
