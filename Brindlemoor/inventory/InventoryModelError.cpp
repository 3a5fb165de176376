#include "inventory/InventoryModelError.h"

#include "inventory/PathText.h"
#include "inventory/RawValues.h"

namespace bm {

namespace {

constexpr RawValues<InventoryModelError::Kind, 10> kCaseNames{
    {"invalidMetadata", "outsideScope", "duplicatePath", "unsupportedSchema", "invalidScope", "inconsistentIdentity",
     "tooManyRecords", "tooManyBytes", "incompatibleScope", "invalidCheckpoint"}};

}  // namespace

const char* InventoryModelError::what() const noexcept {
  return kCaseNames.of(kind_);
}

bool InventoryModelError::operator==(const InventoryModelError& other) const {
  return kind_ == other.kind_ && schema_ == other.schema_ && canonicallyEqual(path_, other.path_);
}

}  // namespace bm
