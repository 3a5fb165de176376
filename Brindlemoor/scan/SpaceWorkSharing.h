#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fs/DirectoryListing.h"
#include "scan/SpaceNode.h"
#include "scan/SpaceTreeScanner.h"

namespace bm {

// What the subfolders of one folder that were walked by other workers hand
// back, and the folder itself once it was read to its end while some were
// still out (the last subfolder to come back then finishes it).
struct SpaceFolderJunction {
  std::mutex lock;
  int64_t outstanding = 0;
  uint64_t total = 0;
  uint64_t files = 0;
  std::optional<int64_t> latest;
  bool complete = true;
  std::vector<SpaceNode> kept;
  std::optional<SpaceTreeScanner::Frame> waiting;
};

// A subfolder handed to an idle worker: opened, not read yet.
struct SpaceFolderTask {
  DirectoryStream stream;
  std::string path;
  int64_t depth = 0;
  FileStatus volume;  // device and mount the walk stays in
  int64_t modified = 0;
  std::shared_ptr<SpaceFolderJunction> parent;
};

// Lets the workers of one space scan share the walk of big work items: once
// the item queue is empty, idle workers wait here and busy ones hand them the
// subfolders they meet. The split never changes what is counted, only who
// counts it.
class SpaceWorkSharing {
 public:
  explicit SpaceWorkSharing(int workers) : workers_(workers) {}
  SpaceWorkSharing(const SpaceWorkSharing&) = delete;
  SpaceWorkSharing& operator=(const SpaceWorkSharing&) = delete;

  // Whether a walking worker should hand out its next subfolder: some worker
  // that can still walk is idle and nothing is queued for it. Read without
  // the lock, on every subfolder.
  bool wantsWork() const {
    return eager().load(std::memory_order_relaxed) || hungry_.load(std::memory_order_relaxed) > 0;
  }

  // Tests make walking workers hand out every subfolder they meet, so the
  // shared walk runs even with one worker.
  static void setEagerForTesting(bool eager) { SpaceWorkSharing::eager().store(eager); }

  void give(SpaceFolderTask task);

  // The oldest queued subfolder; blocks while there is none and some worker
  // is still busy; nothing once every worker is idle and the queue is empty.
  // A stopped worker still takes subfolders (to finish them unread) but does
  // not ask for them.
  std::optional<SpaceFolderTask> take(bool stopped);

  // A worker that failed, or whose thread never started, and takes no more
  // part.
  void leave();

 private:
  static std::atomic<bool>& eager() {
    static std::atomic<bool> flag{false};
    return flag;
  }
  void publish();  // under the lock

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<SpaceFolderTask> pool_;
  int workers_;
  int idle_ = 0;
  int idleWalkers_ = 0;
  bool done_ = false;
  std::atomic<int64_t> hungry_{0};
};

}  // namespace bm
