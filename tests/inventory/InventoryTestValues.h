// Small builders and an error catcher shared by the inventory tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/InventoryObservation.h"
#include "inventory/InventoryScope.h"
#include "inventory/ScanEntry.h"
#include "inventory/ScanSnapshot.h"

namespace bm::test {

// The error `run` throws, or nothing (a test failure) when it throws none.
template <typename Error, typename Run>
std::optional<Error> errorOf(Run run) {
  // An exception of another type is not caught here; it leaves this function and fails the test
  // through gtest.
  try {
    run();
  } catch (const Error& error) {
    // The error is returned by value, so whatever a derived exception type adds is cut off.
    return error;
  }
  // ADD_FAILURE does not end the test, so callers must check the result before they dereference
  // it.
  ADD_FAILURE() << "nothing was thrown";
  return std::nullopt;
}

// Sets byte 15 and leaves the others as a default Uuid has them, so a test can name the same id
// again by its number.
inline Uuid fixedUuid(uint8_t last) {
  Uuid uuid;
  uuid.bytes[15] = last;
  return uuid;
}

// Object identity, revision and provenance are left out; tests about those call the ScanEntry
// constructor themselves.
inline ScanEntry entry(std::string_view path, ScanEntryKind kind = ScanEntryKind::regularFile, uint64_t bytes = 0,
                       std::vector<std::string> exclusions = {}) {
  return ScanEntry(ScanEntryID(path), kind, bytes, std::nullopt, std::nullopt, {}, std::move(exclusions));
}

inline ScanEntry file(std::string_view path, uint64_t bytes, std::vector<std::string> exclusions = {}) {
  return entry(path, ScanEntryKind::regularFile, bytes, std::move(exclusions));
}

inline ScanEntry directory(std::string_view path, uint64_t bytes = 0, std::vector<std::string> exclusions = {}) {
  return entry(path, ScanEntryKind::directory, bytes, std::move(exclusions));
}

// Operation, scope and date are fixed, so two snapshots from here differ just by entries,
// completeness, errors or id. A test that needs different ids passes its own.
inline ScanSnapshot snapshot(std::vector<ScanEntry> entries, ScanCompleteness completeness = ScanCompleteness::complete,
                             std::vector<CleanError> errors = {}, Uuid id = fixedUuid(1)) {
  return ScanSnapshot(id, fixedUuid(2), "home", Date{1.7e9}, completeness, std::move(entries), std::move(errors));
}

inline InventoryScope scopeAt(std::string_view root, std::string grant = "grant-1", std::string policy = "policy-1") {
  return InventoryScope(fixedUuid(9), ScanEntryID(root), std::move(grant), std::move(policy));
}

// A size left out stays empty and is not turned into zero, which keeps an absent size apart from a
// real size of 0.
inline InventorySizeObservation fileSize(std::optional<uint64_t> logical, std::optional<uint64_t> allocated = {}) {
  return {logical, allocated, InventorySizeCoverage::complete, InventorySizeBasis::entry,
          InventoryAllocationSource::posixBlocks};
}

// Content availability is fixed to local. Date and epoch have shared defaults, so two observations
// differ just where the caller says so.
inline InventoryObservation observation(std::string_view path, ScanEntryKind kind, InventorySizeObservation size,
                                        Date observedAt = Date{1.7e9}, std::optional<Date> modified = std::nullopt,
                                        std::optional<ScanObjectIdentity> identity = std::nullopt,
                                        Uuid epoch = fixedUuid(7), std::optional<std::string> volume = std::nullopt,
                                        std::optional<bool> isPackage = std::nullopt) {
  return InventoryObservation(ScanEntryID(path), kind, observedAt, size, modified, InventoryContentAvailability::local,
                              epoch, identity, std::move(volume), isPackage);
}

inline InventoryObservation fileObservation(std::string_view path, std::optional<uint64_t> logical = 10) {
  return observation(path, ScanEntryKind::regularFile, fileSize(logical));
}

}  // namespace bm::test
