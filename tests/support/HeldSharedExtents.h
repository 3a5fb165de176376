#pragma once

#include <algorithm>
#include <future>
#include <memory>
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

// Reads through the reader a test chose, the live one until then: a harness
// hands it to the models it makes before the test picks what it answers.
class ChosenCloneReader : public CloneAttributeReader {
 public:
  void use(std::shared_ptr<CloneAttributeReader> reader) {
    std::lock_guard lock(mutex_);
    chosen_ = std::move(reader);
  }

  std::optional<CloneInfo> read(int dirfd, const std::string& name, const FileStatus& status) override {
    std::shared_ptr<CloneAttributeReader> reader = chosen();
    return (reader ? *reader : live()).read(dirfd, name, status);
  }
  bool mayShare(int dirfd, const FileStatus& status) override {
    std::shared_ptr<CloneAttributeReader> reader = chosen();
    return (reader ? *reader : live()).mayShare(dirfd, status);
  }

 private:
  // A read in flight keeps the reader it started with.
  std::shared_ptr<CloneAttributeReader> chosen() {
    std::lock_guard lock(mutex_);
    return chosen_;
  }

  std::mutex mutex_;
  std::shared_ptr<CloneAttributeReader> chosen_;
};

}  // namespace bm::test
