#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ProgressCallback.h"
#include "base/ProgressEvent.h"
#include "cleanup/Target.h"
#include "fs/PathPolicy.h"
#include "support/FixturePaths.h"
#include "support/Stops.h"
#include "support/TempTree.h"

namespace bm::test {

// A fixture home handed to the code under test as the user's home, with
// helpers to build targets whose paths lie in it.
class CleanupHomeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    home = tree.dir("home");
    homePolicy = pathsOf(home);
  }

  // The fixture home's path policy, handed to the code under test.
  const PathPolicy& policy() const { return *homePolicy; }

  // A file of real data below the home folder.
  std::string file(const std::string& relative, size_t bytes = 8192) {
    return tree.sizedFile("home/" + relative, bytes);
  }
  std::string dir(const std::string& relative) { return tree.dir("home/" + relative); }

  static PathSpec spec(std::optional<std::string> id, std::string templatePath,
                       std::optional<std::string> pattern = std::nullopt, std::vector<std::string> exclude = {}) {
    return PathSpec{std::move(id),      std::nullopt,       std::nullopt, std::move(templatePath),
                    std::move(pattern), std::move(exclude), true};
  }
  static Target target(std::string id, std::vector<PathSpec> paths) {
    Target t;
    t.id = id;
    t.title = "Title " + id;
    t.paths = std::move(paths);
    return t;
  }

  TempTree tree;
  std::string home;
  std::shared_ptr<const PathPolicy> homePolicy;
};

// Records every event; stops once `cancelAfter` events were seen (when set).
struct RecordingCallback : OwnStop, ProgressCallback {
  RecordingCallback() : ProgressCallback(stopSource.get_token()) {}
  std::vector<ProgressEvent> events;
  void cancelAfter(size_t count) {
    cancelAfter_ = count;
    if (events.size() >= count) stopSource.request_stop();
  }
  void report(const ProgressEvent& event) override {
    events.push_back(event);
    if (cancelAfter_ && events.size() >= *cancelAfter_) stopSource.request_stop();
  }

 private:
  std::optional<size_t> cancelAfter_;
};

}  // namespace bm::test
