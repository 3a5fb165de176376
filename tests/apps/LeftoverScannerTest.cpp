/*
 * Exercises how a leftover's path is judged against an app, and how a chosen list of leftovers is
 * removed from a temporary home. The first test feeds invented paths to leftoverMatchReason; the
 * second runs cleanLeftoverPaths on real files, then looks at the disk, the result and the errors.
 * All cleans share one stop source, so the test that requests a stop does so last: a later clean
 * with that token would start out stopped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "apps/LeftoverCleaner.h"
#include "apps/LeftoverScanner.h"
#include "base/CleanerError.h"
#include "base/LstatIdentityToken.h"
#include "base/ProgressCallback.h"
#include "support/AppHome.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

struct LeftoverScannerTest : ::testing::Test {
  test::AppHome fixture;
  // Reads fixture.home(), so fixture must stay declared above it; in the same way stop must stay
  // above progress, which takes its token.
  std::shared_ptr<const PathPolicy> paths = test::pathsOf(fixture.home());
  std::vector<ProgressEvent> events;
  std::stop_source stop;
  ClosureProgressCallback progress{[this](const ProgressEvent& event) { events.push_back(event); }, stop.get_token()};

  std::vector<std::string> pathsOf(const LeftoverScanResult& scan) {
    std::vector<std::string> paths;
    for (const Leftover& leftover : scan.leftovers) paths.push_back(leftover.path);
    std::sort(paths.begin(), paths.end());
    return paths;
  }
};

// An app never claims the files of a neighbour whose identifier or name
// extends its own.
TEST_F(LeftoverScannerTest, MatchReasonsAreStrongOnlyForWholeIdentifierParts) {
  InstalledApp app;
  app.kind = AppKind::flatpakUser;
  app.appId = "com.foo.bar";
  app.name = "Code";
  struct Case {
    const char* location;
    const char* path;
    LeftoverMatchReason reason;
  };
  // True marks a strong reason, and %1 stays unfilled in the text with the folder name carried
  // beside it. After com.foo.bar the name must end or go on at a dot: com.foo.bar.helper.desktop
  // is strong, com.foo.barista and com.foo.bar-old are weak. Letter case and a trailing slash make
  // no difference.
  const Case cases[] = {
      {"cache", "/h/.cache/com.foo.bar", {"app ID match", true, ""}},
      {"autostart", "/h/.config/autostart/COM.FOO.BAR.desktop", {"app ID match", true, ""}},
      {"cache", "/h/.cache/com.foo.barista", {"folder named \u201c%1\u201d", false, "com.foo.barista"}},
      {"flatpak_data", "/h/.var/app/xcom.foo.bar", {"folder named \u201c%1\u201d", false, "xcom.foo.bar"}},
      {"cache", "/h/.cache/com.foo.bar-old", {"folder named \u201c%1\u201d", false, "com.foo.bar-old"}},
      {"cache", "/h/.cache/com.foo.bar/", {"app ID match", true, ""}},
      {"menu_entry", "/h/.local/share/applications/com.foo.bar.helper.desktop", {"app ID match", true, ""}},
      {"data", "/h/.local/share/Code", {"folder named \u201c%1\u201d", false, "Code"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(leftoverMatchReason({c.location, "", c.path, 0, LeftoverCategory::cache, true}, app), c.reason) << c.path;
}

TEST_F(LeftoverScannerTest, TheCleanerKeepsUnselectedItemsAndCarriesWhatItRemovedWhenStopped) {
  const std::string cache = fixture.keep("org.sample.tool", "cache");
  // Keep lies inside the selected cache folder and is listed unselected below, so the clean has to
  // work around it.
  const std::string inner = fixture.tree().sizedFile("home/.cache/org.sample.tool/Keep/inner", 100);
  const std::string prefs = fixture.keep("org.sample.tool", "autostart");
  std::vector<Leftover> leftovers = {
      {"cache", "Caches", cache, 0, LeftoverCategory::cache, true},
      {"cache", "Caches", inner.substr(0, inner.rfind('/')), 0, LeftoverCategory::cache, false},
      {"autostart", "Autostart entry", prefs, 0, LeftoverCategory::system, true},
      {"extra", "Extra (read-only)", fixture.home() + "/x", 0, LeftoverCategory::appData, true},
  };
  LeftoverCleanResult result = cleanLeftoverPaths(leftovers, *paths, progress);
  EXPECT_TRUE(test::pathExists(inner));
  EXPECT_FALSE(test::pathExists(cache + "/data.bin"));
  EXPECT_FALSE(test::pathExists(prefs));
  // The one counted item is the autostart entry.
  EXPECT_EQ(result.itemsRemoved, 1u);  // the folder stayed for what it keeps
  ASSERT_FALSE(result.errors.empty());
  EXPECT_EQ(result.errors.back().path, fixture.home() + "/x");
  EXPECT_EQ(result.errors.back().message, "Read-only catalog extra; leftover cleanup is not permitted for this item.");

  // An unselected path names something to keep, so one that cannot be understood refuses the whole
  // clean by exception instead of being skipped.
  std::vector<Leftover> invalid = {{"cache", "Caches", "relative", 0, LeftoverCategory::cache, false}};
  try {
    cleanLeftoverPaths(invalid, *paths, progress);
    ADD_FAILURE();
  } catch (const CleanerError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot clean leftovers because an unselected path is invalid: An absolute path without NUL bytes is "
              "required");
  }

  // Stopped after the first removal: what went is reported with the stop.
  const std::string first = fixture.keep("org.sample.first", "cache");
  const std::string second = fixture.keep("org.sample.second", "cache");
  std::vector<Leftover> two = {{"cache", "Caches", first, 0, LeftoverCategory::cache, true},
                               {"cache", "Caches", second, 0, LeftoverCategory::cache, true}};
  events.clear();
  ClosureProgressCallback stopping(
      [&](const ProgressEvent& event) {
        // Asked for from inside the callback, at the first removing event above 0, so the stop
        // falls between the two folders.
        if (event.step == ProgressStep::removing && event.fraction > 0) stop.request_stop();
      },
      stop.get_token());
  try {
    cleanLeftoverPaths(two, *paths, stopping);
    ADD_FAILURE() << "no stop";
  } catch (const LeftoverCleanCancelled& stopped) {
    EXPECT_EQ(stopped.removed().itemsRemoved, 1u);
    EXPECT_GT(stopped.removed().bytesRemoved, 0u);
  }
  EXPECT_FALSE(test::pathExists(first));
  EXPECT_TRUE(test::pathExists(second));
}

}  // namespace
}  // namespace bm
