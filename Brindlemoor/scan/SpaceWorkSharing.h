#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fs/DirectoryListing.h"
#include "scan/SpaceNode.h"
#include "scan/SpaceTreeScanner.h"
#include "scan/WorkSharing.h"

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

// The sharing of one space scan's walk.
class SpaceWorkSharing : public WorkSharing<SpaceFolderTask> {
 public:
  using WorkSharing::WorkSharing;
};

}  // namespace bm
