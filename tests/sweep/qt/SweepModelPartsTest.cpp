#include "support/PartRelays.h"
#include "sweep/qt/SweepModelFixture.h"

namespace bm {
namespace {

class SweepModelPartsTest : public test::SweepModelFixture {};

// A part's signal is the model's signal of the same name, once, and no
// other; every signal of the model comes from a part.
TEST_F(SweepModelPartsTest, EachPartSignalIsTheModelsSignalOfTheSameName) {
  auto model = makeModel();
  // The generation is the model's own: that of its runs.
  test::expectPartsRelayed(*model, {"generationChanged"});
}

}  // namespace
}  // namespace bm
