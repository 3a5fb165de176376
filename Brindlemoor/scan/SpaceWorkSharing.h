#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fs/DirectoryListing.h"
#include "fs/EntryReader.h"
#include "fs/WorkSharing.h"
#include "scan/SpaceNode.h"
#include "scan/SpaceTreeScanner.h"

namespace bm {

// What the subfolders of one folder that were walked by other workers hand
// back, and the folder itself once it was read to its end while some were
// still out (the last subfolder to come back then finishes it).
struct SpaceFolderJunction {
  std::mutex lock;
  int64_t outstanding = 0;
  uint64_t total = 0;
  uint64_t files = 0;
  uint64_t entries = 0;  // read by the slices of the folder's own listing
  std::optional<int64_t> latest;
  bool complete = true;
  bool stoppedEarly = false;
  MeasuredWalk walk;  // below the folder, gathered by its subfolders and slices
  std::vector<SpaceNode> kept;
  std::optional<SpaceTreeScanner::Frame> waiting;
};

// Work handed to an idle worker: a subfolder, opened and not read yet, or a
// slice of a very large folder's entries (`slice`: `path` and `depth` are
// that folder's, and what the slice counts joins it through `parent`).
struct SpaceFolderTask {
  EntryReader reader;
  std::string path;
  int64_t depth = 0;
  FileStatus volume;  // device and mount the walk stays in
  int64_t modified = 0;
  std::shared_ptr<SpaceFolderJunction> parent;
  bool slice = false;
  bool filesOnly = false;
};

// The sharing of one space scan's walk.
class SpaceWorkSharing : public WorkSharing<SpaceFolderTask> {
 public:
  using WorkSharing::WorkSharing;
};

}  // namespace bm
