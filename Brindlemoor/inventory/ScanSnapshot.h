#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Uuid.h"
#include "fs/CleanError.h"
#include "inventory/ScanEntry.h"
#include "platform/Date.h"

namespace bm {

struct ScanDelta;

enum class ScanCompleteness { complete, partial, cancelled };

const char* toString(ScanCompleteness completeness);
std::optional<ScanCompleteness> parseScanCompleteness(std::string_view text);

// One scan of one scope: validated at construction and immutable; copies
// share the entries.
class ScanSnapshot {
 public:
  // Throws SnapshotModelError: invalidScope for an empty scope, then
  // completeSnapshotHasErrors, then duplicateEntry with the path of the first
  // entry (in the order given) whose id came before. Entries are stored in
  // path order; errors as given.
  ScanSnapshot(Uuid id, Uuid operationID, std::string scopeID, Date capturedAt, ScanCompleteness completeness,
               std::vector<ScanEntry> entries, std::vector<CleanError> errors);

  const Uuid& id() const { return data_->id; }
  const Uuid& operationID() const { return data_->operationID; }
  const std::string& scopeID() const { return data_->scopeID; }
  Date capturedAt() const { return data_->capturedAt; }
  ScanCompleteness completeness() const { return data_->completeness; }
  const std::vector<ScanEntry>& entries() const { return data_->entries; }
  const std::vector<CleanError>& errors() const { return data_->errors; }

  // What changed since `previous` (this is the current snapshot). Throws
  // SnapshotModelError incompatibleSnapshots when the scopes differ, then
  // incompleteSnapshot when either is not complete.
  ScanDelta delta(const ScanSnapshot& previous) const;

  bool operator==(const ScanSnapshot& other) const;

 private:
  struct Data {
    Uuid id;
    Uuid operationID;
    std::string scopeID;
    Date capturedAt;
    ScanCompleteness completeness;
    std::vector<ScanEntry> entries;
    std::vector<CleanError> errors;
  };
  std::shared_ptr<const Data> data_;
};

}  // namespace bm

template <>
struct std::hash<bm::ScanSnapshot> {
  size_t operator()(const bm::ScanSnapshot& snapshot) const noexcept;
};
