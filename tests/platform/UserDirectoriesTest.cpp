#include <gtest/gtest.h>

#include "platform/UserDirectories.h"

namespace bm {
namespace {

TEST(UserDirectoriesTest, DownloadFolderComesFromTheDesktopsSettings) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"", "/home/ann/Downloads"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n", "/home/ann/Téléchargements"},
      {"# XDG_DOWNLOAD_DIR=\"$HOME/Old\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/home/ann/Downloads"},
      {"XDG_DOWNLOAD_DIR=\"/data/dl/\"\n", "/data/dl"},
      // A disabled folder (the home itself) or a relative one is not taken.
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/home/ann/Downloads"},
      {"XDG_DOWNLOAD_DIR=\"dl\"\n", "/home/ann/Downloads"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/A\"\nXDG_DOWNLOAD_DIR=\"$HOME/B\"\n", "/home/ann/B"},
  };
  for (const Case& c : cases) EXPECT_EQ(downloadDirectoryOf(c.text, "/home/ann"), c.expected) << c.text;
}

}  // namespace
}  // namespace bm
