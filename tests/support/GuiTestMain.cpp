#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <cstdlib>

#include "platform/qt/Words.h"

int main(int argc, char** argv) {
  // Pixel-exact tests need the same platform and scale everywhere.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_SCALE_FACTOR", "1", 1);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  QApplication app(argc, argv);
  // Every program with Qt code holds the English plurals.
  bm::installEnglishPlurals(app);
  testing::InitGoogleTest(&argc, argv);
  // A program started for chosen tests (a test's own child) runs them all,
  // whichever shard of the suite its parent was.
  if (GTEST_FLAG_GET(filter) != "*") {
    ::unsetenv("GTEST_TOTAL_SHARDS");
    ::unsetenv("GTEST_SHARD_INDEX");
  }
  return RUN_ALL_TESTS();
}

// Qt keeps allocations for the life of the process; the leak checker is for
// the logic's test programs.
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}
