/*
 * Runs fileExtension and nameWithoutExtension over one table, so that both agree on where a name
 * splits.
 */
#include <gtest/gtest.h>

#include "base/FileExtension.h"

namespace bm {
namespace {

TEST(FileExtensionTest, TheOneExtensionRule) {
  struct Case {
    const char* name;
    const char* extension;
    const char* withoutExtension;
  } cases[] = {
      {"disk.vmdk", "vmdk", "disk"},
      {"Backup.ZIP", "ZIP", "Backup"},
      {"logs.tar.gz", "gz", "logs.tar"},
      {"a..b", "b", "a."},
      {"photo-thumb.png", "png", "photo-thumb"},
      {"notes", "", "notes"},
      {"notes.", "", "notes."},  // a trailing dot gives no extension
      {".zip", "", ".zip"},      // nor does a leading one
      {".profile.bak", "bak", ".profile"},
      {"..", "", ".."},
      {".", "", "."},
      {"", "", ""},
      {"caf\u00e9.m\u00f6v", "m\u00f6v", "caf\u00e9"},
  };
  // The split is at the last dot: logs.tar.gz gives gz and logs.tar, and a..b keeps its first dot
  // in a. as the rest. Letter case stays as written.
  for (const Case& c : cases) {
    EXPECT_EQ(fileExtension(c.name), c.extension) << c.name;
    EXPECT_EQ(nameWithoutExtension(c.name), c.withoutExtension) << c.name;
  }
}

}  // namespace
}  // namespace bm
