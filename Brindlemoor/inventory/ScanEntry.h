#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/ScanEntryID.h"

namespace bm {

enum class ScanEntryKind { regularFile, directory, symbolicLink, other };

const char* toString(ScanEntryKind kind);
// Exactly one of the raw values (case-sensitive), else nothing.
std::optional<ScanEntryKind> parseScanEntryKind(std::string_view text);

// A file-system object: device and inode.
struct ScanObjectIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const ScanObjectIdentity&) const = default;
};

// One source that led to an entry; both identifiers are opaque here.
// Equality and order follow the path-order string rules.
struct ScanProvenance {
  std::string targetID;
  std::string pathID;
  bool operator==(const ScanProvenance& other) const;
};

// Path order by targetID, then pathID.
bool provenanceBefore(const ScanProvenance& a, const ScanProvenance& b);

// One entry of a snapshot. Provenance and exclusions are stored free of
// duplicates and sorted in path order; nothing else ties the fields.
class ScanEntry {
 public:
  ScanEntry(ScanEntryID id, ScanEntryKind kind, uint64_t logicalBytes, std::optional<ScanObjectIdentity> objectIdentity,
            std::optional<std::string> revision, std::vector<ScanProvenance> provenance,
            std::vector<std::string> effectiveExclusions);

  const ScanEntryID& id() const { return id_; }
  ScanEntryKind kind() const { return kind_; }
  uint64_t logicalBytes() const { return logicalBytes_; }
  const std::optional<ScanObjectIdentity>& objectIdentity() const { return objectIdentity_; }
  const std::optional<std::string>& revision() const { return revision_; }
  const std::vector<ScanProvenance>& provenance() const { return provenance_; }
  const std::vector<std::string>& effectiveExclusions() const { return effectiveExclusions_; }

  bool operator==(const ScanEntry& other) const;

 private:
  ScanEntryID id_;
  ScanEntryKind kind_;
  uint64_t logicalBytes_;
  std::optional<ScanObjectIdentity> objectIdentity_;
  std::optional<std::string> revision_;
  std::vector<ScanProvenance> provenance_;
  std::vector<std::string> effectiveExclusions_;
};

}  // namespace bm

template <>
struct std::hash<bm::ScanObjectIdentity> {
  size_t operator()(const bm::ScanObjectIdentity& identity) const noexcept;
};
template <>
struct std::hash<bm::ScanProvenance> {
  size_t operator()(const bm::ScanProvenance& provenance) const noexcept;
};
template <>
struct std::hash<bm::ScanEntry> {
  size_t operator()(const bm::ScanEntry& entry) const noexcept;
};
