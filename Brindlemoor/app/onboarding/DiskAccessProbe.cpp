/*
 * Runs a blocking yes-or-no test on the worker pool and gives an answer by a time limit.
 * probeNow() waits for it, while probe() returns at once and lets the test race a timer. Both
 * settle a shared Run, where the first answer counts.
 */
#include "app/onboarding/DiskAccessProbe.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "jobs/qt/WorkerPool.h"

namespace bm {

// One test in flight: answered once, by the test or by the time limit.
struct DiskAccessProbe::Run {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<bool> result;
  // Set when the test returns, not when the limit answers, so isProbing() stays true for a test
  // that hangs past it.
  std::atomic<bool> finished{false};

  // True for the first caller only: once the timer has settled false, a late true is dropped.
  bool settle(bool granted) {
    std::lock_guard lock(mutex);
    if (result) return false;
    result = granted;
    answered.notify_all();
    return true;
  }
};

bool DiskAccessProbe::folderCanBeListed(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // On success the stream owns the descriptor and closedir() closes it; on failure it must be
  // closed here.
  DIR* folder = ::fdopendir(fd);
  if (!folder) {
    ::close(fd);
    return false;
  }
  // readdir() returns null both at the end and on an error, and only errno tells them apart.
  errno = 0;
  // Reading the first entry is what listing needs; "." is always there.
  const bool listed = ::readdir(folder) != nullptr || errno == 0;
  ::closedir(folder);
  return listed;
}

DiskAccessProbe::Test DiskAccessProbe::homeFolderCanBeListed(std::string home) {
  return [home = std::move(home)] { return folderCanBeListed(home); };
}

DiskAccessProbe::DiskAccessProbe(WorkerPool& workers, Test test, std::chrono::milliseconds limit)
    : workers_(&workers), test_(std::move(test)), limit_(limit) {}

bool DiskAccessProbe::probeNow() const {
  auto run = std::make_shared<Run>();
  // The task shares ownership of the Run, so a test that ends after the wait still has somewhere
  // to write.
  workers_->submit([run, test = test_] { run->settle(test()); });
  std::unique_lock lock(run->mutex);
  run->answered.wait_for(lock, limit_, [&] { return run->result.has_value(); });
  return run->result.value_or(false);
}

bool DiskAccessProbe::isProbing() const {
  return running_ && !running_->finished.load();
}

void DiskAccessProbe::probe(QObject* context, std::function<void(bool)> done) {
  // A test that hangs (a stuck mount) is not joined by more of its kind.
  if (isProbing()) return;
  auto run = std::make_shared<Run>();
  running_ = run;
  auto deliver = [run, done = std::move(done)](bool granted) {
    if (run->settle(granted)) done(granted);
  };
  QTimer::singleShot(limit_, context, [deliver] { deliver(false); });
  job_ = std::make_shared<BMJob>(context, *workers_);
  job_->start<bool>(
      [run, test = test_](const BMJob::Context&) {
        const bool granted = test();
        run->finished = true;
        return granted;
      },
      [deliver](BMJob::Result<bool> result) { deliver(result.value.value_or(false)); });
}

}  // namespace bm
