#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "jobs/qt/BMJob.h"

namespace bm {

class WorkerPool;

// Whether Brindlemoor can see the home folder: granted when the folder can
// be listed. The test runs on the worker pool and is given at most a
// time limit (a folder on a hung network mount must not freeze the window);
// a test that has not answered by then counts as not granted.
class DiskAccessProbe {
 public:
  using Test = std::function<bool()>;  // blocking
  static constexpr std::chrono::milliseconds kLimit{1000};

  // The app's test: `home` can be opened and read.
  static Test homeFolderCanBeListed(std::string home);
  static bool folderCanBeListed(const std::string& path);

  // The test runs on `workers`, which outlives the probe.
  DiskAccessProbe(WorkerPool& workers, Test test, std::chrono::milliseconds limit = kLimit);

  // Waits at most the limit.
  bool probeNow() const;
  // Answers `done` on the main thread (of `context`), at the latest after the
  // limit; nothing when `context` is gone. A probe asked for while the last
  // one still runs is not started.
  void probe(QObject* context, std::function<void(bool)> done);
  bool isProbing() const;

 private:
  struct Run;
  WorkerPool* workers_;
  Test test_;
  std::chrono::milliseconds limit_;
  std::shared_ptr<Run> running_;
  std::shared_ptr<BMJob> job_;  // shared by copies made while it runs
};

}  // namespace bm
