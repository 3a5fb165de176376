#include <gtest/gtest.h>

#include "ScanModelHarness.h"
#include "support/PartRelays.h"

namespace bm {
namespace {

using test::ScanModelHarness;

// A part's signal is the model's signal of the same name, once, and no
// other; every signal of the model but the page notice's comes from a part.
TEST(ScanModelPartsTest, EachPartSignalIsTheModelsSignalOfTheSameName) {
  ScanModelHarness h;
  test::expectPartsRelayed(*h.model, {"pageNoticeChanged", "outsideHomeChanged"});
}

}  // namespace
}  // namespace bm
