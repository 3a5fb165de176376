/*
 * Stands in for the Trash in tests by really moving files on disk, while recording what it was
 * asked to do. Each trashItems call logs its batch of paths first, then gives one outcome per item
 * in the order asked, so a failed item does not stop the rest.
 */
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Trash.h"

namespace bm::test {

// A trash folder of the test's own: items are renamed into <root>/files
// (never over anything), failures are reported per item, and the info
// removals Put Back asks for are recorded.
class FakeTrash : public Trash {
 public:
  explicit FakeTrash(std::string root) : root_(std::move(root)) {}

  std::vector<std::string> removedInfo;
  std::vector<std::vector<std::string>> batches;
  bool refuseEverything = false;

  std::vector<TrashMoveOutcome> trashItems(const std::vector<TrashRequest>& items) override {
    std::vector<std::string> paths;
    for (const TrashRequest& item : items) paths.push_back(item.path);
    batches.push_back(paths);
    std::vector<TrashMoveOutcome> outcomes;
    for (const std::string& path : paths) {
      TrashMoveOutcome outcome;
      outcome.originalPath = path;
      const std::string name = path.substr(path.rfind('/') + 1);
      std::string target = root_ + "/files/" + name;
      // Finds a free name by counting from 2: if "item" is taken, "item.2" is tried, then
      // "item.3".
      for (int n = 2; access(target.c_str(), F_OK) == 0; ++n)
        target = root_ + "/files/" + name + "." + std::to_string(n);
      if (refuseEverything) {
        outcome.failure = TrashFailure{TrashStep::rename, EPERM, {}, {}};
      } else if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        outcome.trashedPath = target;
      } else {
        outcome.failure = TrashFailure{TrashStep::rename, errno, {}, {}};
      }
      outcomes.push_back(outcome);
    }
    return outcomes;
  }
  bool removeInfoFor(const std::string& trashedPath) override {
    removedInfo.push_back(trashedPath);
    return true;
  }
  std::vector<std::string> trashDirectories() override { return {root_}; }
  std::vector<TrashListing> list() override { return {}; }
  std::optional<uint64_t> measure() override { return 0; }
  TrashEmptied empty(const TrashEmptying&) override { return {}; }

 private:
  std::string root_;
};

}  // namespace bm::test
