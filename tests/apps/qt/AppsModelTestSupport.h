#pragma once

#include <QCoreApplication>
#include <deque>
#include <functional>

#include "apps/qt/UninstallViewModel.h"

namespace bm::test {

// Workers that run only when a test says so, on the test's thread, so the
// order in which jobs finish is the test's to choose.
class ManualWorkers {
 public:
  std::function<void(std::function<void()>)> runner() {
    return [this](std::function<void()> work) { queue_.push_back(std::move(work)); };
  }
  size_t pending() const { return queue_.size(); }
  // Runs the queued job at `index` and lands what it posted.
  void runAt(size_t index) {
    std::function<void()> work = std::move(queue_.at(index));
    queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(index));
    work();
    land();
  }
  void runNext() { runAt(0); }
  // Runs everything, including the jobs that landing results start.
  void settle() {
    land();
    while (!queue_.empty()) runNext();
  }
  static void land() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

 private:
  std::deque<std::function<void()>> queue_;
};

// A removed app with one cache entry of each size, in
// /home/u/.cache/<id>/<n>.
inline LeftBehindApp leftBehindApp(const std::string& id, const std::vector<uint64_t>& sizes) {
  LeftBehindApp app;
  app.id = app.appId = app.name = id;
  for (uint64_t bytes : sizes) {
    OrphanLeftoverEntry entry;
    entry.path = "/home/u/.cache/" + id + "/" + std::to_string(app.entries.size());
    entry.locationId = "caches";
    entry.physicalBytes = bytes;
    app.entries.push_back(entry);
  }
  return app;
}

}  // namespace bm::test
