#pragma once

#include <algorithm>
#include <future>
#include <mutex>
#include <set>
#include <string>

#include "platform/CloneAttributes.h"

namespace bm::test {

// A clone reader for which the named files share one run of `shared` bytes
// of the disk, and every read waits until the test lets them go: what the
// app shows while the extent maps are still being read.
class HeldSharedExtents : public CloneAttributeReader {
 public:
  HeldSharedExtents(std::set<std::string> names, uint64_t shared) : names_(std::move(names)), shared_(shared) {}

  std::optional<CloneInfo> read(int, const std::string& name, const FileStatus& status) override {
    released_.wait();
    CloneInfo info{status.allocatedBytes(), std::nullopt, std::nullopt};
    if (!names_.contains(name)) return info;
    const uint64_t length = std::min(shared_, info.privateBytes);
    info.sharedExtents.push_back({uint64_t{1} << 40, length});
    info.privateBytes -= length;
    return info;
  }

  // Lets every read go; again changes nothing.
  void release() {
    std::call_once(once_, [this] { release_.set_value(); });
  }

 private:
  std::set<std::string> names_;
  uint64_t shared_;
  std::once_flag once_;
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
};

}  // namespace bm::test
