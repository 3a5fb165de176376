/*
 * Pins down which paths the scope checks accept or refuse, and the exact text of each refusal.
 * checkProtectedOrOutOfHome asks whether a path lies in the home and outside protected places;
 * classifyPathScope also wants a recognized cache, and validateAppDataPath wants a path below a
 * folder of app data. An out-of-home path gets the same refusal from all three. The fixture
 * supplies a file tree, a home and policy(), and two tests swap in another home or a folder
 * outside it. Most cases sit in tables, so a new rule is usually covered by adding a row.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "fs/CoreFileSystem.h"
#include "fs/FsTestHelpers.h"
#include "fs/HomeFixture.h"
#include "fs/OwnedMockRoots.h"
#include "fs/PathPolicy.h"
#include "fs/ScopeChecks.h"

namespace bm {
namespace {

using test::thrownBy;

using ScopeChecksTest = test::HomeFixture;

// One path and the refusal text expected for it. Since an empty text means acceptance, a refusal
// without any message cannot be expressed here.
struct ScopeCase {
  std::string path;
  std::string message;  // empty: accepted
};

// Each case is refused for safety with its message, or accepted as `accepted`
// says.
void expectScopeCases(const std::vector<ScopeCase>& cases, const std::function<std::string(const std::string&)>& check,
                      const std::function<std::string(const std::string&)>& accepted) {
  // The two callbacks let one loop serve different policies: `check` runs the judgement and
  // `accepted` computes the path it should return.
  for (const ScopeCase& c : cases) {
    if (c.message.empty()) {
      // Acceptance is judged by the returned path as well as by the absence of a throw; an
      // exception here leaves the helper and fails the test.
      EXPECT_EQ(check(c.path), accepted(c.path));
    } else {
      // The kind is compared before the text, and prints the path on failure because a kind alone
      // would not tell which case broke.
      CleanerError e = thrownBy([&] { check(c.path); });
      EXPECT_EQ(e.kind(), CleanerError::Kind::SafetyViolation) << c.path;
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST_F(ScopeChecksTest, CheckProtectedOrOutOfHome) {
  tree.file("home/.cache/x");
  // The link points at the home's own .cache, below which paths are accepted, so its refusal can
  // only come from being a link.
  tree.symlink(home + "/.cache", "home/link");
  // Refusals quote the normalized path: "~/" is reported as the home without its trailing slash.
  // The folders leading to the Trash, and the Trash itself, are refused, while an item under
  // Trash/files passes. The last case names a path this test never creates, so acceptance does not
  // need the path to exist.
  const std::vector<ScopeCase> cases = {
      {home, "Protected or out-of-home path: " + home},
      {"~/", "Protected or out-of-home path: " + home},
      {"/etc/hosts", "Protected or out-of-home path: /etc/hosts"},
      {home + "/Documents/x", "Protected or out-of-home path: " + home + "/Documents/x"},
      {home + "/Projects/.env", "Protected or out-of-home path: " + home + "/Projects/.env"},
      {home + "/.local", "Protected or out-of-home path: " + home + "/.local"},
      {home + "/.local/share", "Protected or out-of-home path: " + home + "/.local/share"},
      {home + "/.local/share/Trash", "Protected or out-of-home path: " + home + "/.local/share/Trash"},
      {home + "/link", "Symlinks are not allowed: " + home + "/link"},
      {home + "/.cache/x", ""},
      {home + "/.local/share/Trash/files/old", ""},
      {home + "/not/there/yet", ""},
  };
  // Accepted paths are compared with what the policy itself makes of the input, so the check must
  // return the normalized form.
  expectScopeCases(
      cases, [this](const std::string& path) { return checkProtectedOrOutOfHome(policy(), path); },
      [this](const std::string& path) { return policy().normalizeUserPath(path); });
  // A relative path is malformed rather than unsafe. It has its own kind, InvalidPath, and so
  // cannot go in the table, whose helper demands SafetyViolation.
  EXPECT_EQ(thrownBy([&] { checkProtectedOrOutOfHome(policy(), "x"); }).kind(), CleanerError::Kind::InvalidPath);
}

// The refusal carries its kind and the judged path for the screens to word;
// its message stays the log's text.
TEST_F(ScopeChecksTest, ClassifyPathScopeRefusalIsARecord) {
  // The second case is typed with "~" but its record must hold the expanded path, so a screen can
  // show the refusal without normalizing anything again.
  const struct {
    std::string path;
    ScopeRefusal refusal;
    std::string message;
  } cases[] = {
      {home + "/Documents/x",
       {ScopeRefusal::Kind::protectedOrOutOfHome, home + "/Documents/x"},
       "Protected or out-of-home path: " + home + "/Documents/x"},
      {"~/Projects/App",
       {ScopeRefusal::Kind::notACache, home + "/Projects/App"},
       "Path is not a recognized cache: " + home + "/Projects/App"},
  };
  for (const auto& c : cases) {
    try {
      classifyPathScope(policy(), c.path);
      // Without this line a check that throws nothing would pass unnoticed. It records the failure
      // and lets the loop go on to the next case.
      ADD_FAILURE() << c.path << " was accepted";
    } catch (const ScopeRefusedError& e) {
      // refusal() is read from ScopeRefusedError, hence the catch by that type; any other
      // exception escapes and fails the test.
      EXPECT_EQ(e.refusal(), c.refusal) << c.path;
      EXPECT_EQ(e.message(), c.message);
      EXPECT_EQ(e.kind(), CleanerError::Kind::SafetyViolation);
    }
  }
}

TEST_F(ScopeChecksTest, ClassifyPathScope) {
  struct Case {
    // Relative to the home; the loop below joins the two with a slash.
    std::string relative;
    bool accepted;
  };
  // Many accepted caches stand beside a refused neighbour, so a rule that grows too wide fails
  // here. Acceptance does not spread upwards: .cargo/registry/src/index passes but .cargo/registry
  // does not. Nor does a file name pass for a similar one: .xsession-errors.old is accepted,
  // .xsession-errors is refused. When adding a root to the catalogue, add both sides.
  const Case cases[] = {
      {".cache/com.example", true},
      {"Projects/node/Code Cache/js", true},
      {".cargo/registry/src/index", true},
      {".cargo/registry", false},
      {"Projects/App", false},
      {"Projects/App/Build/Products/Debug", false},
      // Linux homes: the catalogue's roots pass, their neighbours do not.
      {".thumbnails/large", true},
      {".config/google-chrome/GrShaderCache", true},
      {".config/google-chrome/Default", false},
      {".config/Slack/Service Worker/CacheStorage", true},
      {".config/Slack/Service Worker/Database", false},
      {".local/share/TelegramDesktop/tdata/user_data/media_cache", true},
      {".local/share/TelegramDesktop/tdata/key_datas", false},
      {".local/share/Steam/config/htmlcache", true},
      {".local/share/Steam/steamapps/common/Game", false},
      {".config/Code/CachedExtensionVSIXs", true},
      {".config/Code/User", false},
      {".nv/ComputeCache", true},
      {".local/share/baloo", true},
      {".xsession-errors.old", true},
      {".xsession-errors", false},
      {".local/share/xorg/Xorg.0.log.old", true},
      {".config/Code/logs", true},
      {".zoom/logs", true},
      {".lmstudio/models", true},
      {".lmstudio/conversations", false},
      {"Dropbox/.dropbox.cache", true},
      {"Dropbox/Work", false},
      {".local/share/NuGet/http-cache", true},
      {"go/pkg/mod", true},
      {"go/src/example.com", false},
      {".config/google-chrome/Crash Reports", true},
      {".config/Positron/logs", true},
      {".config/Positron/User", false},
      {".claude/shell-snapshots", true},
      {".claude/projects", false},
      {".sdkman/archives", true},
      {".sdkman/candidates", false},
      {".cabal/packages", true},
      {".cabal/bin", false},
      {".config/Slack/Service Worker/ScriptCache", true},
      {".config/google-chrome/TranslateKit", true},
      {".var/app/com.vscodium.codium/config/VSCodium/logs", true},
      {".var/app/com.vscodium.codium/config/VSCodium/User", false},
      {".config/Clementine/albumcovers", true},
      {".config/Clementine/clementine.db", false},
      {".local/share/KDE/kasts/images", true},
      {".local/share/KDE/kasts/enclosures", false},
      {".local/share/marble/maps/earth/openstreetmap/12", true},
      {".local/share/marble/bookmarks", false},
      {".config/heroic/images-cache", true},
      {".config/heroic/GamesConfig", false},
      {".continue/index", true},
      {".continue/sessions", false},
      {".tabby/models", true},
      {".tabby/ee", false},
  };
  for (const Case& c : cases) {
    std::string path = home + "/" + c.relative;
    if (c.accepted) {
      EXPECT_NO_THROW(classifyPathScope(policy(), path)) << c.relative;
    } else {
      // Comparing the whole message also shows which stage refused: these paths got through the
      // home check and failed only as caches.
      CleanerError e = thrownBy([&] { classifyPathScope(policy(), path); });
      EXPECT_EQ(e.message(), "Path is not a recognized cache: " + path);
    }
  }
  // The home itself is stopped by the earlier check, so the text is the out-of-home one and not
  // the one about caches.
  EXPECT_EQ(thrownBy([&] { classifyPathScope(policy(), home); }).message(), "Protected or out-of-home path: " + home);
}

TEST_F(ScopeChecksTest, ValidateAppLibraryPath) {
  // Each of these names one entry directly below a folder that holds the data of many apps.
  EXPECT_NO_THROW(validateAppDataPath(policy(), home + "/.cache/com.example.Tool"));
  EXPECT_NO_THROW(validateAppDataPath(policy(), home + "/.var/app/com.example.Tool"));
  EXPECT_NO_THROW(validateAppDataPath(policy(), home + "/.config/autostart/com.example.Tool.desktop"));
  // The first three are the holding folders themselves; accepting one would cover every app's data
  // at once. The last two do name an entry, but under a folder that does not count as app data.
  for (std::string refused : {home + "/.cache", home + "/.config/autostart", home + "/.var/app", home + "/.fonts/x",
                              home + "/Projects/com.example.Tool"}) {
    CleanerError e = thrownBy([&] { validateAppDataPath(policy(), refused); });
    EXPECT_EQ(e.message(), "Not a specific app path under a folder where apps keep their data: " + refused);
  }
}

// Given the path policy of another home folder, the checks judge against that
// home and its Trash: the process's home is out of scope there.
TEST_F(ScopeChecksTest, ChecksJudgeAgainstTheHomeOfTheirPolicy) {
  const std::string other = tree.dir("other");
  // This local policy hides the fixture's policy() inside the test. Its Trash is put at an unusual
  // place, so a check that assumed the usual one would be noticed.
  const PathPolicy policy(HomePaths{other, other + "/stash/Trash"});
  // The protection of the Trash and its parent moves with the policy: stash and stash/Trash are
  // refused, while .local/share/Trash, refused in the first test, is now an ordinary path. The
  // fixture's home is refused even for its .cache.
  const std::vector<ScopeCase> cases = {
      {other, "Protected or out-of-home path: " + other},
      {"~/Documents/x", "Protected or out-of-home path: " + other + "/Documents/x"},
      {other + "/stash", "Protected or out-of-home path: " + other + "/stash"},
      {other + "/stash/Trash", "Protected or out-of-home path: " + other + "/stash/Trash"},
      {home + "/.cache/x", "Protected or out-of-home path: " + home + "/.cache/x"},
      {other + "/.cache/x", ""},
      {other + "/.local/share/Trash", ""},
  };
  // Accepted cases are already absolute and normalized, so the expected result is the input
  // itself.
  expectScopeCases(
      cases, [&](const std::string& path) { return checkProtectedOrOutOfHome(policy, path); },
      [](const std::string& path) { return path; });
  EXPECT_NO_THROW(classifyPathScope(policy, other + "/.cache/com.example"));
  EXPECT_NO_THROW(validateAppDataPath(policy, other + "/.cache/com.example.Tool"));
  EXPECT_EQ(thrownBy([&] { validateAppDataPath(policy, other + "/.cache"); }).message(),
            "Not a specific app path under a folder where apps keep their data: " + other + "/.cache");
}

// Nothing in the app makes a mock root, so the registry is empty: a folder
// that looks like one in the temporary folder, cache names and all, is as
// far out of scope as any other place outside the home.
TEST_F(ScopeChecksTest, TheTemporaryFolderIsOutOfScopeWhileNoMockRootIsRegistered) {
  // The prefix gives the folder the name of a mock root, so only its absence from the registry can
  // explain the refusals below.
  test::TempTree lookalike(kMockRootPrefix);
  const std::string cache = lookalike.dir("Caches/com.test.app1");
  lookalike.file("Caches/com.test.app1/f", "x");
  const std::string refusal = "Protected or out-of-home path: " + cache;
  EXPECT_FALSE(isInsideOwnedMockRoot(cache));
  EXPECT_FALSE(ownedMockRootContaining(cache));
  EXPECT_EQ(thrownBy([&] { checkProtectedOrOutOfHome(policy(), cache); }).message(), refusal);
  EXPECT_EQ(thrownBy([&] { classifyPathScope(policy(), cache); }).message(), refusal);
  EXPECT_EQ(thrownBy([&] { validateAppDataPath(policy(), cache); }).message(), refusal);
  PathSpec spec;
  spec.templatePath = lookalike.path("Caches");
  spec.pattern = "*";
  std::vector<std::string> warnings;
  EXPECT_TRUE(CoreFileSystem::resolveRoots(policy(), spec, {}, warnings).empty());
  EXPECT_EQ(warnings, std::vector<std::string>{"Skipped path outside the user home and owned mock roots: " +
                                               lookalike.path("Caches/*")});
  // Judging a path must not touch it, so the file is still there after all the calls.
  EXPECT_TRUE(test::pathExists(cache + "/f"));
}

}  // namespace
}  // namespace bm
