#pragma once

#include <sys/mount.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/ProgressCallback.h"
#include "fs/WorkSharing.h"
#include "scan/ScanWarning.h"
#include "support/ScopedMount.h"
#include "support/Stops.h"

namespace bm::test {

// Eager: walking workers hand out every subfolder they meet.
inline WorkHandout handoutOf(bool eager) {
  return eager ? WorkHandout::always : WorkHandout::whenIdle;
}

// Records every event; stopped when the test raises its stop.
struct RecordingCallback : OwnStop, ProgressCallback {
  RecordingCallback() : ProgressCallback(stopSource.get_token()) {}
  std::mutex lock;
  std::vector<ProgressEvent> events;
  void report(const ProgressEvent& event) override {
    std::lock_guard<std::mutex> guard(lock);
    events.push_back(event);
  }
  // The events that start walking `path`.
  std::vector<ProgressEvent> announcing(const std::string& path) {
    return matching([&](const ProgressEvent& e) {
      return e.kind == ProgressKind::progress && e.currentTarget == path && e.itemsProcessed == 0;
    });
  }
  std::vector<ProgressEvent> finished() {
    return matching([](const ProgressEvent& e) { return e.kind == ProgressKind::finished; });
  }
  // The events that report `count` items scanned.
  std::vector<ProgressEvent> withCount(uint64_t count) {
    return matching(
        [&](const ProgressEvent& e) { return e.kind == ProgressKind::progress && e.itemsProcessed == count; });
  }
  template <typename Predicate>
  std::vector<ProgressEvent> matching(Predicate holds) {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<ProgressEvent> out;
    for (const auto& e : events)
      if (holds(e)) out.push_back(e);
    return out;
  }
  std::vector<ProgressEvent> bigItems() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<ProgressEvent> out;
    for (const auto& e : events)
      if (e.kind == ProgressKind::bigItem) out.push_back(e);
    return out;
  }
};

// The texts of `warnings`, in order.
// A warning in the sentence its kind stands for, so the walks' tests read
// as what a person would be told.
inline std::string sentenceOf(const ScanWarning& warning) {
  switch (warning.kind) {
    case ScanWarning::Kind::unreadable:
      return "Cannot read " + warning.path + ": " + warning.reason;
    case ScanWarning::Kind::otherDisk:
      return "Scan didn't enter " + warning.path + ": another disk is mounted there";
    case ScanWarning::Kind::tooDeep:
      return "Scan skipped folders nested deeper than " + std::to_string(warning.levels) + " levels";
    case ScanWarning::Kind::timeLimit:
      return "Scan stopped at the time limit \u2014 showing the biggest items found so far.";
  }
  return {};
}

inline std::vector<std::string> messagesOf(const std::vector<ScanWarning>& warnings) {
  std::vector<std::string> messages;
  for (const ScanWarning& warning : warnings) messages.push_back(sentenceOf(warning));
  return messages;
}

// A small tmpfs (another device) on each of `mountPoints` (existing folders).
inline int runWithMounts(const std::vector<std::string>& mountPoints, const std::function<bool()>& body) {
  return runInMountNamespace(
      [&] {
        for (const std::string& point : mountPoints)
          if (mount("bm-test", point.c_str(), "tmpfs", 0, "size=4m") != 0) return false;
        return true;
      },
      body);
}

// `source` bind-mounted on each of `mountPoints`: the same device on both
// sides, only the mount differs.
inline int runWithBindMounts(const std::string& source, const std::vector<std::string>& mountPoints,
                             const std::function<bool()>& body) {
  return runInMountNamespace(
      [&] {
        for (const std::string& point : mountPoints)
          if (mount(source.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        return true;
      },
      body);
}

}  // namespace bm::test
