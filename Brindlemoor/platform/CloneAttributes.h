#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/FileStatus.h"

namespace bm {

// What the file system says of one regular file's shared storage.
struct CloneInfo {
  uint64_t privateBytes = 0;              // bytes only this file owns
  std::optional<uint64_t> cloneId;        // never reported on Linux
  std::optional<uint64_t> cloneRefCount;  // never reported on Linux
  bool operator==(const CloneInfo&) const = default;
};

// Reads clone information relative to a directory descriptor, never
// following links. The live reader asks only file systems that can share
// extents (btrfs, XFS, bcachefs, by statfs f_type, cached per device) with
// FIEMAP: extents flagged shared are shared, the rest private. Elsewhere it
// answers nothing without an extra call. Tests install their own reader.
class CloneAttributeReader {
 public:
  virtual ~CloneAttributeReader() = default;
  // Nothing when the file has no clone information. Throws
  // std::system_error when the file system call fails.
  virtual std::optional<CloneInfo> read(int dirfd, const std::string& name, const FileStatus& status) = 0;

  static CloneAttributeReader& live();
  // The reader the app uses; tests swap it for the duration of a test.
  static CloneAttributeReader& current();
  static void setCurrent(std::shared_ptr<CloneAttributeReader> reader);  // nullptr restores live
};

// Whether a file is a dataless placeholder of a cloud provider. Never true on
// a Linux disk; tests install a predicate to drive the dataless paths.
class DatalessPredicate {
 public:
  using Function = bool (*)(const FileStatus&, const std::string& path);
  static bool isDataless(const FileStatus& status, const std::string& path);
  static void setForTesting(Function f);  // nullptr restores "never"
};

}  // namespace bm
