#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/SignalCounter.h"
#include "support/TempTree.h"
#include "vault/qt/JournalFootprint.h"

namespace bm {
namespace {

// The size is read by the job's runner (here: at once, on this thread) and
// lands through the main thread's queue; a file that cannot be read clears it.
TEST(JournalFootprintTest, ReadsTheFilesSizeOffTheViewAndClearsItWhenGone) {
  test::TempTree tree;
  const std::string file = tree.sizedFile("journal.json", 64 * 1024);
  JournalFootprint footprint(nullptr, [](std::function<void()> work) { work(); });
  test::SignalCounter changed(&footprint, &JournalFootprint::bytesChanged);

  footprint.measure(file);
  EXPECT_FALSE(footprint.bytes());  // not before the main thread takes it
  QCoreApplication::sendPostedEvents();
  ASSERT_TRUE(footprint.bytes());
  EXPECT_GE(*footprint.bytes(), 64u * 1024u);
  EXPECT_EQ(changed.count(), 1);

  footprint.measure(file);  // the same size: no change
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(changed.count(), 1);

  footprint.measure(tree.path("missing.json"));
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(footprint.bytes());
  EXPECT_EQ(changed.count(), 2);
}

}  // namespace
}  // namespace bm
