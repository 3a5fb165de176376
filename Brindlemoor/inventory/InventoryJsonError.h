#pragma once

#include <stdexcept>
#include <string>

namespace bm {

// The inventory JSON reader's and writer's own errors, kept apart from the
// model errors: what the text says is wrong with the document.
class InventoryJsonError : public std::runtime_error {
 public:
  enum class Kind {
    malformed,     // not JSON at all
    tooDeep,       // nested deeper than any inventory document
    duplicateKey,  // one object names a key twice
    missingKey,    // a required key is absent or null
    wrongType,     // a value of the wrong JSON type
    invalidValue,  // the right type, but not a value of its field
    unwritable,    // the writer refused (text that is not UTF-8)
  };

  InventoryJsonError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace bm
