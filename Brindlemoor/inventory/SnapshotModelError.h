#pragma once

#include <exception>
#include <string>

namespace bm {

// The errors of scan snapshots, their deltas and deletion plans. They carry
// at most a path, never a message of their own.
class SnapshotModelError : public std::exception {
 public:
  enum class Kind {
    invalidPath,
    duplicateEntry,
    invalidScope,
    incompatibleSnapshots,
    incompleteSnapshot,
    completeSnapshotHasErrors,
  };

  // The path as supplied, unchanged.
  static SnapshotModelError invalidPath(std::string path) { return {Kind::invalidPath, std::move(path)}; }
  // The path of the later of two entries with equal ids.
  static SnapshotModelError duplicateEntry(std::string path) { return {Kind::duplicateEntry, std::move(path)}; }
  static SnapshotModelError invalidScope() { return {Kind::invalidScope, {}}; }
  static SnapshotModelError incompatibleSnapshots() { return {Kind::incompatibleSnapshots, {}}; }
  static SnapshotModelError incompleteSnapshot() { return {Kind::incompleteSnapshot, {}}; }
  static SnapshotModelError completeSnapshotHasErrors() { return {Kind::completeSnapshotHasErrors, {}}; }

  Kind kind() const { return kind_; }
  // Empty for the cases without a path.
  const std::string& path() const { return path_; }
  // The case's name.
  const char* what() const noexcept override;

  bool operator==(const SnapshotModelError& other) const;

 private:
  SnapshotModelError(Kind kind, std::string path) : kind_(kind), path_(std::move(path)) {}
  Kind kind_;
  std::string path_;
};

}  // namespace bm
