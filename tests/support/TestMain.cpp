#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // A program started for chosen tests (a test's own child) runs them all,
  // whichever shard of the suite its parent was.
  if (GTEST_FLAG_GET(filter) != "*") {
    ::unsetenv("GTEST_TOTAL_SHARDS");
    ::unsetenv("GTEST_SHARD_INDEX");
  }
  return RUN_ALL_TESTS();
}
