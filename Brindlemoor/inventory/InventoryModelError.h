#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace bm {

// The one error type of the inventory models. It carries at most a path or
// a schema number, never a message of its own.
class InventoryModelError : public std::exception {
 public:
  enum class Kind {
    invalidMetadata,
    outsideScope,
    duplicatePath,
    unsupportedSchema,
    invalidScope,
    inconsistentIdentity,
    tooManyRecords,
    tooManyBytes,
    incompatibleScope,
    invalidCheckpoint,
  };

  static InventoryModelError invalidMetadata(std::string path) { return {Kind::invalidMetadata, std::move(path)}; }
  static InventoryModelError outsideScope(std::string path) { return {Kind::outsideScope, std::move(path)}; }
  static InventoryModelError duplicatePath(std::string path) { return {Kind::duplicatePath, std::move(path)}; }
  static InventoryModelError unsupportedSchema(int64_t schema) { return {Kind::unsupportedSchema, {}, schema}; }
  static InventoryModelError invalidScope() { return {Kind::invalidScope}; }
  static InventoryModelError inconsistentIdentity() { return {Kind::inconsistentIdentity}; }
  static InventoryModelError tooManyRecords() { return {Kind::tooManyRecords}; }
  static InventoryModelError tooManyBytes() { return {Kind::tooManyBytes}; }
  static InventoryModelError incompatibleScope() { return {Kind::incompatibleScope}; }
  static InventoryModelError invalidCheckpoint() { return {Kind::invalidCheckpoint}; }

  Kind kind() const { return kind_; }
  // The payload path; empty for the cases without one.
  const std::string& path() const { return path_; }
  // The schema number of unsupportedSchema; 0 otherwise.
  int64_t schema() const { return schema_; }
  // The case's name.
  const char* what() const noexcept override;

  bool operator==(const InventoryModelError& other) const;

 private:
  InventoryModelError(Kind kind, std::string path = {}, int64_t schema = 0)
      : kind_(kind), path_(std::move(path)), schema_(schema) {}
  Kind kind_;
  std::string path_;
  int64_t schema_;
};

}  // namespace bm
