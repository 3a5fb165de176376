#pragma once

#include "platform/PreferenceStore.h"
#include "support/TempTree.h"

namespace bm::test {

// A preference store of a test's own, in a temporary folder that goes with it.
class ScratchPreferences {
 public:
  PreferenceStore& store() { return store_; }

 private:
  TempTree folder_;
  PreferenceStore store_{folder_.path("preferences.json")};
};

}  // namespace bm::test
