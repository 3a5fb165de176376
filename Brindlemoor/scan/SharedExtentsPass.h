#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fs/ExtentLedger.h"
#include "platform/CloneAttributes.h"
#include "platform/FileStatus.h"

namespace bm {

// The clone figures of a space scan, read once its walk is done: the files
// that may share extents are only listed by the walk, and this pass opens
// each one for its extent map. On btrfs and XFS that reading costs more
// than the whole walk, so whoever shows the tree need not wait for it.
class SharedExtentsPass {
 public:
  // The files one walker listed, by folder.
  struct Batch {
    struct File {
      uint32_t folder = 0;  // index in `folders`
      uint32_t mode = 0;
      uint64_t device = 0;
      uint64_t inode = 0;
      uint64_t blocks = 0;
      uint64_t size = 0;
      std::string name;
    };
    std::vector<std::string> folders;  // full paths
    std::vector<File> files;

    void add(const std::string& folder, const char* name, const FileStatus& status);
  };

  // What the reading found: the bytes every file counted in full counts
  // twice (shared extents, and clone groups where the file system names
  // them), and the ledger of shared extents.
  struct Figures {
    uint64_t cloneSharedBytes = 0;
    std::shared_ptr<const ExtentLedger> ledger;
  };

  // `root` is the scanned folder every listed folder lies in; `unseenDevices`
  // those whose files may share with files the walk did not see. Only a
  // complete walk's ledger is published, and only when no other scan has
  // withdrawn the published one since `ledgerMark`. The extents are read
  // through `clones`, which outlives the pass.
  SharedExtentsPass(std::string root, std::vector<Batch> batches, std::vector<uint64_t> unseenDevices, bool complete,
                    uint64_t ledgerMark, int workers, CloneAttributeReader& clones);

  size_t fileCount() const;

  // Reads every listed file's extents on up to `workers` threads. Nothing
  // when `stopped` says so before the end.
  std::optional<Figures> run(const std::function<bool()>& stopped);

 private:
  std::string root_;
  std::vector<Batch> batches_;
  std::vector<uint64_t> unseen_;
  bool complete_ = false;
  uint64_t ledgerMark_ = 0;
  int workers_ = 1;
  CloneAttributeReader* clones_;
};

}  // namespace bm
