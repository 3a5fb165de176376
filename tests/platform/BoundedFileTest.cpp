/*
 * Checks the two guards on input from disk: the file read that takes a byte limit, and the JSON
 * parse that takes a nesting limit. The file cases each build one kind of thing at the same name
 * in a fresh tree and read it on a second thread, so that a read that blocks becomes a test
 * failure. The JSON cases need no files and go straight from a built string to the parser.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include "platform/BoundedFile.h"
#include "platform/BoundedJson.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// One row of the table: make puts something at path, always the name "f" in the tree, and problem
// is the exact text the read must report.
struct HostileFile {
  const char* name;
  std::function<void(test::TempTree&, const std::string& path)> make;
  const char* problem;  // empty: read whole
};

std::string text(size_t bytes) {
  return std::string(bytes, 'x');
}

// Whatever sits at the path, the read ends at once, within its limit.
TEST(BoundedFileTest, RefusesWhatIsNoSmallRegularFile) {
  // The limit is inclusive: 1024 bytes are read whole and 1025 are refused. The sparse file has a
  // size of 1 GiB but no data written. Links are refused for being links, even when the target is
  // a small regular file.
  const HostileFile cases[] = {
      {"regular", [](test::TempTree& t, const std::string&) { t.file("f", "ok"); }, ""},
      {"at the limit", [](test::TempTree& t, const std::string&) { t.file("f", text(1024)); }, ""},
      {"one byte over", [](test::TempTree& t, const std::string&) { t.file("f", text(1025)); }, "larger than 1 KiB"},
      {"fifo", [](test::TempTree&, const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"sparse 1 GiB",
       [](test::TempTree& t, const std::string&) { ASSERT_EQ(truncate(t.file("f").c_str(), 1ll << 30), 0); },
       "larger than 1 KiB"},
      {"link to /dev/zero", [](test::TempTree& t, const std::string&) { t.symlink("/dev/zero", "f"); },
       "a symbolic link"},
      {"link to a small file",
       [](test::TempTree& t, const std::string&) {
         t.file("real", "ok");
         t.symlink("real", "f");
       },
       "a symbolic link"},
      {"folder", [](test::TempTree& t, const std::string&) { t.dir("f"); }, "not a regular file"},
  };
  for (const HostileFile& hostile : cases) {
    test::TempTree tree;
    const std::string path = tree.path("f");
    hostile.make(tree, path);
    // Opening a FIFO for reading can block until a writer appears, so the read runs on its own
    // thread with ten seconds to finish.
    auto reading = std::async(std::launch::async, [&] { return readBoundedFile(path, 1024); });
    if (reading.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
      ADD_FAILURE() << hostile.name << ": the read waits";
      // A writer that opens and closes lets a reader stuck on the FIFO go on to end of file;
      // without it, get() below could wait forever. O_NONBLOCK keeps this open from hanging when
      // no reader is there.
      int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) close(writer);
    }
    const BoundedFile read = reading.get();
    if (std::string(hostile.problem).empty()) {
      EXPECT_FALSE(read.unreadable) << hostile.name << ": " << read.problem;
      ASSERT_TRUE(read.contents) << hostile.name;
    } else {
      EXPECT_TRUE(read.unreadable) << hostile.name;
      EXPECT_EQ(read.problem, hostile.problem) << hostile.name;
      EXPECT_FALSE(read.contents) << hostile.name;
    }
  }
}

// Absence is a third outcome beside contents and refusal: no contents, yet not unreadable. A
// missing parent folder counts the same as a missing file.
TEST(BoundedFileTest, AMissingFileIsNotUnreadable) {
  test::TempTree tree;
  for (const std::string& path : {tree.path("missing"), tree.path("no/such/folder/file")}) {
    const BoundedFile read = readBoundedFile(path, 1024);
    EXPECT_FALSE(read.contents);
    EXPECT_FALSE(read.unreadable) << read.problem;
  }
}

TEST(BoundedJsonTest, RefusesNestingBeyondTheLimitBeforeParsing) {
  // Builds depth opening brackets, the inner text and depth closing ones, so nested(2, "1") is
  // "[[1]]".
  auto nested = [](int depth, const std::string& inner = "") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
  };
  EXPECT_TRUE(parseBoundedJson(nested(256)));
  std::string why;
  EXPECT_FALSE(parseBoundedJson(nested(257), &why));
  EXPECT_EQ(why, "nested deeper than 256 levels");
  // A million levels, unterminated: refused at once, nothing built.
  EXPECT_FALSE(parseBoundedJson(std::string(1'000'000, '['), &why));
  EXPECT_EQ(why, "nested deeper than 256 levels");
  // Brackets and escaped quotes inside strings are text.
  EXPECT_TRUE(parseBoundedJson(nested(200, "\"" + std::string(500, '[') + "\\\"{{{\"")));
  EXPECT_TRUE(parseBoundedJson("{\"a\":{\"b\":[1,2,{\"c\":null}]}}"));
  EXPECT_FALSE(parseBoundedJson("{\"a\":", &why));
  EXPECT_NE(why.find("parse"), std::string::npos) << why;
}

}  // namespace
}  // namespace bm
