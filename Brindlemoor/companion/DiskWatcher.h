#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bm {

// One delivery of the disk watcher.
struct DiskChangeBatch {
  std::vector<std::string> paths;  // in arrival order, at most 32
  bool applicationsChanged = false;
  bool trashChanged = false;
  bool mustRescan = false;  // always comes with the two above
  bool operator==(const DiskChangeBatch&) const = default;
};

// Flags of one file-system event, as the watcher's event source gives them.
namespace diskEventFlags {
inline constexpr uint32_t mustScanSubDirs = 0x01;  // a folder must be read again
inline constexpr uint32_t userDropped = 0x02;
inline constexpr uint32_t kernelDropped = 0x04;  // the event queue overflowed
inline constexpr uint32_t rootChanged = 0x20;    // a watched root was deleted, moved or unmounted
inline constexpr uint32_t rescanMask = 0x27;
}  // namespace diskEventFlags

// Trailing "/" removed ("/" stays "/").
std::string normalizedEventPath(std::string path);
// The path is one of the roots or lies below one.
bool isWithinAnyRoot(const std::string& path, const std::vector<std::string>& roots);

// Classifies events and merges them into batches delivered at most once per
// latency window (and no sooner than a short delay after the first event),
// on one thread, against the caller's monotonic clock in milliseconds.
class DiskChangeCollector {
 public:
  static constexpr int64_t minimumGapMs = 45000;
  static constexpr int64_t shortestDelayMs = 3000;
  static constexpr size_t pathsPerBatch = 32;

  struct Timing {
    int64_t minimumGapMs = DiskChangeCollector::minimumGapMs;
    int64_t shortestDelayMs = DiskChangeCollector::shortestDelayMs;
  };

  DiskChangeCollector(std::vector<std::string> applicationRoots, std::vector<std::string> trashRoots, int64_t nowMs,
                      Timing timing);

  // One callback's events, one flag word per path (a flag-only event has an
  // empty path).
  void handleEvents(const std::vector<std::string>& paths, const std::vector<uint32_t>& flags, int64_t nowMs);
  // When the next batch is due, while one is being collected.
  std::optional<int64_t> flushDeadline() const { return deadline_; }
  // The collected batch, once its time has come.
  std::optional<DiskChangeBatch> flush(int64_t nowMs);

 private:
  void enqueue(DiskChangeBatch batch, int64_t nowMs);

  std::vector<std::string> applicationRoots_;
  std::vector<std::string> trashRoots_;
  std::optional<DiskChangeBatch> pending_;
  std::optional<int64_t> deadline_;
  Timing timing_;
  int64_t lastFlushMs_;
};

// Watches the apps' folders and the Trash folders with inotify, each folder
// on its own (not the folders below it), and hands batches to its handler on
// its own thread. A folder that does not exist yet is waited for from its
// nearest existing parent, so a Trash or an AppImage folder made later is
// watched from then on. The home folder as a whole is never watched: a few
// dozen watches, not one per folder.
class DiskWatcher {
 public:
  struct Options {
    std::vector<std::string> folders;  // each watched for its own entries
    std::vector<std::string> applicationRoots;
    std::vector<std::string> trashRoots;
    DiskChangeCollector::Timing timing;
    // The apps' folders, and each Trash folder with its files/ and info/.
    static Options standard(const std::vector<std::string>& applicationRoots,
                            const std::vector<std::string>& trashRoots);
  };
  using Handler = std::function<void(const DiskChangeBatch&)>;

  DiskWatcher(Options options, Handler handler);
  ~DiskWatcher();
  DiskWatcher(const DiskWatcher&) = delete;
  DiskWatcher& operator=(const DiskWatcher&) = delete;

  // True when it runs afterwards, its watches set; false with the reason
  // when the system refused (no inotify instance, no watch left).
  bool start(std::string* problem = nullptr);
  // Stops the thread and waits for it: no batch is delivered after it
  // returns.
  void stop();
  bool isRunning() const { return thread_.joinable(); }
  // How many inotify watches it holds (of the user's budget).
  size_t watchCount() const;

 private:
  struct Worker;
  Options options_;
  Handler handler_;
  std::shared_ptr<Worker> worker_;
  std::thread thread_;
};

}  // namespace bm
