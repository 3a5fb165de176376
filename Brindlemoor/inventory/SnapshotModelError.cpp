/*
 * Gives each kind of snapshot error its name as the what() text and compares errors by kind and
 * path.
 */
#include "inventory/SnapshotModelError.h"

#include "inventory/PathText.h"
#include "inventory/RawValues.h"

namespace bm {

namespace {

constexpr RawValues<SnapshotModelError::Kind, 6> kCaseNames{{"invalidPath", "duplicateEntry", "invalidScope",
                                                             "incompatibleSnapshots", "incompleteSnapshot",
                                                             "completeSnapshotHasErrors"}};

}  // namespace

const char* SnapshotModelError::what() const noexcept {
  return kCaseNames.of(kind_);
}

bool SnapshotModelError::operator==(const SnapshotModelError& other) const {
  // Kinds without a path hold an empty one, so for them the kind alone decides.
  return kind_ == other.kind_ && canonicallyEqual(path_, other.path_);
}

}  // namespace bm
