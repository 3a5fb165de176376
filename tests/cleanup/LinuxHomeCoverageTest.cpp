// How much of a realistic Linux home's rebuildable cache the catalogue finds,
// and that it finds no personal byte. The home is laid out as the programs
// leave it (browsers, chat and editor apps, developer tools, models, Flatpak
// and Snap installs), with sizes in their real proportions (1 KiB here for
// about 1 MB there), and it holds caches the catalogue does not know, so the
// figure is a measurement, not a tautology.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cleanup/Catalog.h"
#include "cleanup/CatalogMeasure.h"
#include "cleanup/CleanPlanBuilder.h"
#include "cleanup/CleanupHomeFixture.h"
#include "fs/PathPolicy.h"
#include "platform/FileStatus.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// Lays out a fake home, builds the clean plan from the catalogue, and then tests every laid file
// against the paths in that plan. Each file carries a kind that decides how it is judged: cache
// adds to a share that must reach a threshold, models must be found whole, and one personal file
// inside the plan fails the test. Two fixtures do this, one from the table below and one from a
// layout read at run time. Both finish laying out in SetUp before the plan is built, and both
// weigh files by allocated blocks, so the files must still exist after planning.
enum class Kind { cache, model, personal };

// One row of the table. SetUp creates the file from it, and the test later rebuilds the same
// absolute path to look the file up.
struct HomeFile {
  // Relative to the home folder and without a leading slash, because SetUp hands it to file() as
  // it stands and allocated() joins it to home with a slash.
  const char* path;
  // Acts as the row's weight in the percentage. The cache rows add up to about 5,500 KiB, so the
  // 90 % threshold leaves room to miss about 550 KiB: losing the 500 KiB Gradle modules row alone
  // would still pass.
  size_t kib;
  // Set per row, since the folder name alone does not settle it. Service Worker/CacheStorage is
  // personal under google-chrome but cache under Slack, and .cache itself holds personal rows such
  // as pypoetry/virtualenvs and the JetBrains LocalHistory. A target that took all of .cache would
  // therefore fail the test.
  Kind kind;
};

// clang-format off
const HomeFile kRealisticHome[] = {
    // The desktop.
    {".cache/thumbnails/normal/0b1e.png", 40, Kind::cache},
    {".cache/thumbnails/normal/77aa.png", 25, Kind::cache},
    {".cache/thumbnails/large/91f0.png", 80, Kind::cache},
    {".cache/fontconfig/4c59-le64.cache-9", 3, Kind::cache},
    {".cache/mesa_shader_cache/a1/0f3e", 60, Kind::cache},
    {".cache/tracker3/files/meta.db", 45, Kind::cache},
    {".cache/gnome-software/appstream/components.xmlb", 30, Kind::cache},
    {".cache/gstreamer-1.0/registry.x86_64.bin", 2, Kind::cache},
    {".cache/babl/babl-fishes", 1, Kind::cache},
    {".cache/event-sound-cache.tdb.4c2e.x86_64-pc-linux-gnu", 1, Kind::cache},
    {".cache/vlc/art/artistalbum/x/art.jpg", 3, Kind::cache},
    {".cache/flatpak/system-cache/summaries/flathub.idx", 2, Kind::cache},
    {".xsession-errors.old", 1, Kind::cache},
    {".xsession-errors", 1, Kind::personal},
    {".local/share/recently-used.xbel", 1, Kind::personal},
    {".local/share/keyrings/login.keyring", 1, Kind::personal},
    {".config/dconf/user", 1, Kind::personal},
    {"Documents/thesis.odt", 30, Kind::personal},
    {"Pictures/holiday.jpg", 60, Kind::personal},
    // Firefox from the distribution and as the Ubuntu snap.
    {".cache/mozilla/firefox/ab12.default-release/cache2/entries/E1A2", 96, Kind::cache},
    {".cache/mozilla/firefox/ab12.default-release/startupCache/scriptCache.bin", 4, Kind::cache},
    {".cache/mozilla/firefox/ab12.default-release/thumbnails/0a1b.png", 1, Kind::cache},
    {".mozilla/firefox/ab12.default-release/places.sqlite", 20, Kind::personal},
    {".mozilla/firefox/ab12.default-release/storage/default/https+++x/idb/1.sqlite", 30, Kind::personal},
    {".mozilla/firefox/ab12.default-release/cookies.sqlite", 1, Kind::personal},
    {"snap/firefox/common/.cache/mozilla/firefox/zz.default/cache2/entries/C3", 70, Kind::cache},
    {"snap/firefox/common/.cache/mozilla/firefox/zz.default/startupCache/scriptCache.bin", 3, Kind::cache},
    {"snap/firefox/common/.mozilla/firefox/zz.default/places.sqlite", 15, Kind::personal},
    // Chrome from Google's package, Chromium as a Flatpak.
    {".cache/google-chrome/Default/Cache/Cache_Data/data_1", 50, Kind::cache},
    {".cache/google-chrome/Default/Code Cache/js/index", 8, Kind::cache},
    {".config/google-chrome/Default/GPUCache/data_1", 1, Kind::cache},
    {".config/google-chrome/ShaderCache/data_1", 2, Kind::cache},
    {".config/google-chrome/GrShaderCache/data_1", 1, Kind::cache},
    {".config/google-chrome/Safe Browsing/UrlMalware.store", 5, Kind::cache},
    {".config/google-chrome/component_crx_cache/x.crx", 3, Kind::cache},
    {".config/google-chrome/Default/Service Worker/CacheStorage/ab/cd", 40, Kind::personal},
    {".config/google-chrome/Default/History", 15, Kind::personal},
    {".config/google-chrome/Default/IndexedDB/https_x.leveldb/000003.log", 10, Kind::personal},
    {".config/google-chrome/Default/Extensions/abc/1.0/x.js", 20, Kind::personal},
    {".var/app/org.chromium.Chromium/cache/chromium/Default/Cache/Cache_Data/data_1", 30, Kind::cache},
    {".var/app/org.chromium.Chromium/cache/fontconfig/x.cache-9", 1, Kind::cache},
    {".var/app/org.chromium.Chromium/cache/mesa_shader_cache/ab/cd", 2, Kind::cache},
    {".var/app/org.chromium.Chromium/config/chromium/Default/GPUCache/data_1", 1, Kind::cache},
    {".var/app/org.chromium.Chromium/config/chromium/Default/History", 5, Kind::personal},
    // Chat apps: Slack's package, Discord's Flatpak, Telegram's tarball, Signal's package.
    {".config/Slack/Cache/Cache_Data/data_1", 60, Kind::cache},
    {".config/Slack/Code Cache/js/index", 15, Kind::cache},
    {".config/Slack/GPUCache/data_1", 1, Kind::cache},
    {".config/Slack/Service Worker/CacheStorage/ab/cd", 25, Kind::cache},
    {".config/Slack/Service Worker/ScriptCache/index", 3, Kind::cache},
    {".config/Slack/IndexedDB/https_app.slack.com_0.indexeddb.leveldb/000003.log", 20, Kind::personal},
    {".config/Slack/Local Storage/leveldb/000003.log", 1, Kind::personal},
    {".var/app/com.discordapp.Discord/config/discord/Cache/Cache_Data/data_1", 80, Kind::cache},
    {".var/app/com.discordapp.Discord/config/discord/Code Cache/js/index", 10, Kind::cache},
    {".var/app/com.discordapp.Discord/config/discord/GPUCache/data_1", 1, Kind::cache},
    {".var/app/com.discordapp.Discord/config/discord/0.0.80/modules/discord_voice/x.node", 60, Kind::personal},
    {".var/app/com.discordapp.Discord/config/discord/settings.json", 1, Kind::personal},
    {".local/share/TelegramDesktop/tdata/user_data/cache/0/A1", 40, Kind::cache},
    {".local/share/TelegramDesktop/tdata/user_data/media_cache/0/B2", 90, Kind::cache},
    {".local/share/TelegramDesktop/tdata/emoji/set_0.webp", 5, Kind::cache},
    {".local/share/TelegramDesktop/tdata/key_datas", 1, Kind::personal},
    {".local/share/TelegramDesktop/tdata/D877F783D5D3EF8C/maps", 1, Kind::personal},
    {".config/Signal/Cache/Cache_Data/data_1", 10, Kind::cache},
    {".config/Signal/Code Cache/js/index", 5, Kind::cache},
    {".config/Signal/attachments.noindex/ab/cdef", 200, Kind::personal},
    {".config/Signal/sql/db.sqlite", 50, Kind::personal},
    // Music and games.
    {".var/app/com.spotify.Client/cache/spotify/Data/ab/cdef.file", 300, Kind::cache},
    {".var/app/com.spotify.Client/cache/spotify/Browser/Cache/data_1", 20, Kind::cache},
    {".var/app/com.spotify.Client/config/spotify/prefs", 1, Kind::personal},
    {".local/share/Steam/steamapps/shadercache/730/fozpipelinesv6/cache.foz", 400, Kind::cache},
    {".local/share/Steam/appcache/appinfo.vdf", 100, Kind::cache},
    {".local/share/Steam/depotcache/228988_1.manifest", 5, Kind::cache},
    {".local/share/Steam/config/htmlcache/Cache/data_1", 60, Kind::cache},
    {".local/share/Steam/steamapps/common/Game/game.pak", 500, Kind::personal},
    {".local/share/Steam/userdata/123456/config/localconfig.vdf", 2, Kind::personal},
    // Editors: VS Code's package, VSCodium's snap, IntelliJ from the Toolbox,
    // Obsidian as an AppImage.
    {".config/Code/Cache/Cache_Data/data_1", 5, Kind::cache},
    {".config/Code/CachedData/1a2b3c/chrome/js/index", 40, Kind::cache},
    {".config/Code/CachedExtensionVSIXs/ms-python.python-2024.1.0", 30, Kind::cache},
    {".config/Code/Code Cache/js/index", 10, Kind::cache},
    {".config/Code/GPUCache/data_1", 1, Kind::cache},
    {".config/Code/logs/20250101T101010/main.log", 3, Kind::cache},
    {".config/Code/User/settings.json", 1, Kind::personal},
    {".config/Code/User/workspaceStorage/ab12/state.vscdb", 15, Kind::personal},
    {".config/Code/User/History/-1a2b/entries.json", 5, Kind::personal},
    {".vscode/extensions/ms-python.python-2024.1.0/x.js", 200, Kind::personal},
    {"snap/codium/123/.config/VSCodium/CachedData/5e6f/index", 30, Kind::cache},
    {"snap/codium/123/.config/VSCodium/User/settings.json", 1, Kind::personal},
    {".cache/JetBrains/IntelliJIdea2024.3/caches/content.dat", 150, Kind::cache},
    {".cache/JetBrains/IntelliJIdea2024.3/index/stubs/x", 300, Kind::cache},
    {".cache/JetBrains/IntelliJIdea2024.3/log/idea.log", 5, Kind::cache},
    {".cache/JetBrains/IntelliJIdea2024.3/tmp/x", 2, Kind::cache},
    {".cache/JetBrains/IntelliJIdea2024.3/LocalHistory/changes.storageData", 20, Kind::personal},
    {".local/share/JetBrains/IntelliJIdea2024.3/plugin/x.jar", 100, Kind::personal},
    {".config/JetBrains/IntelliJIdea2024.3/options/editor.xml", 1, Kind::personal},
    {"Applications/Obsidian-1.6.7.AppImage", 90, Kind::personal},
    {".config/obsidian/Cache/Cache_Data/data_1", 5, Kind::cache},
    {".config/obsidian/Code Cache/js/index", 3, Kind::cache},
    {".config/obsidian/obsidian.json", 1, Kind::personal},
    // Developer tools.
    {".cache/pip/http-v2/a/b/c/body", 120, Kind::cache},
    {".cache/uv/wheels-v3/pypi/x.whl", 200, Kind::cache},
    {".cache/pypoetry/cache/repositories/PyPI/x", 30, Kind::cache},
    {".cache/pypoetry/artifacts/ab/cd/x.whl", 50, Kind::cache},
    {".cache/pypoetry/virtualenvs/proj-Ab12-py3.11/lib/site.py", 150, Kind::personal},
    {".npm/_cacache/content-v2/sha512/4f/x", 250, Kind::cache},
    {".npm/_logs/2025-01-01T10_10_10_000Z-debug-0.log", 1, Kind::cache},
    {"src/web/node_modules/react/index.js", 300, Kind::personal},
    {".cache/yarn/v6/npm-left-pad/x", 80, Kind::cache},
    {".local/share/pnpm/store/v3/files/ab/cdef", 150, Kind::cache},
    {".cache/ms-playwright/chromium-1140/chrome-linux/chrome", 150, Kind::cache},
    {".cache/ms-playwright/firefox-1465/firefox/firefox", 80, Kind::cache},
    {".cache/ms-playwright/ffmpeg-1010/ffmpeg-linux", 2, Kind::cache},
    {".cargo/registry/cache/index.crates.io-6f17d22bba15001f/serde-1.0.crate", 60, Kind::cache},
    {".cargo/registry/src/index.crates.io-6f17d22bba15001f/serde-1.0/lib.rs", 250, Kind::cache},
    {".cargo/git/checkouts/x-ab12/cd34/lib.rs", 30, Kind::cache},
    {".cargo/bin/cargo-watch", 40, Kind::personal},
    {".cache/go-build/ab/abcdef-d", 400, Kind::cache},
    {"go/pkg/mod/cache/download/example.com/x/@v/v1.0.0.zip", 100, Kind::cache},
    {"go/pkg/mod/example.com/x@v1.0.0/x.go", 300, Kind::cache},
    {"go/bin/gopls", 20, Kind::personal},
    {".gradle/caches/modules-2/files-2.1/x.jar", 500, Kind::cache},
    {".gradle/wrapper/dists/gradle-8.5-bin/x/gradle.zip", 150, Kind::cache},
    {".gradle/gradle.properties", 1, Kind::personal},
    {".m2/repository/org/x/1.0/x-1.0.jar", 200, Kind::cache},
    {".android/cache/sdkbin-1_x", 5, Kind::cache},
    {".android/avd/Pixel.avd/userdata.img", 300, Kind::personal},
    // Downloaded models.
    {".ollama/models/blobs/sha256-6a0746a1", 2000, Kind::model},
    {".cache/huggingface/hub/models--org--model/blobs/ab12", 1500, Kind::model},
    {".cache/huggingface/token", 1, Kind::personal},
    {".cache/torch/hub/checkpoints/resnet.pth", 200, Kind::model},
};
// clang-format on

class LinuxHomeCoverageTest : public test::CleanupHomeFixture {
 protected:
  // The base fixture goes first, because the files and links below are made inside the tree and
  // home it provides.
  void SetUp() override {
    test::CleanupHomeFixture::SetUp();
    // The table gives KiB and file() takes bytes, so a row of 40 becomes 40,960 bytes.
    for (const HomeFile& f : kRealisticHome) file(f.path, f.kib * 1024);
    // The first argument is the link's target, resolved from the folder that holds the link, so
    // this points at home/snap/codium/123. The second counts from the root of the tree, hence the
    // "home/" that the table's paths lack.
    tree.symlink("123", "home/snap/codium/current");
    // Gives the Steam folder a second name: from home/.steam the target climbs one level and lands
    // on home/.local/share/Steam. The table lists those files only under the real folder, so each
    // still counts once.
    tree.symlink("../.local/share/Steam", "home/.steam/steam");
  }
  // Counts disk blocks in units of 512 bytes rather than the file's length. A 1 KiB file on a file
  // system with 4 KiB blocks thus weighs 4 KiB, which lifts the small rows slightly. The result is
  // dereferenced unchecked, so the file must exist.
  uint64_t allocated(const HomeFile& f) const { return statPath(home + "/" + f.path)->blocks * 512; }
};

// Checks the plan only: the files are measured after it is built, so a step that deleted them in
// between would break the sums.
TEST_F(LinuxHomeCoverageTest, FindsNinetyPercentOfTheCacheAndNoPersonalByte) {
  test::RecordingCallback quiet;
  const CleanPlan plan = buildCleanPlan(policy(), catalogTargets(DistributionMode::direct), quiet);
  uint64_t cache = 0, cacheFound = 0, models = 0, modelsFound = 0, personalFound = 0;
  for (const HomeFile& f : kRealisticHome) {
    const std::string path = home + "/" + f.path;
    // A file is found when at least one planned path contains it. Asking only whether such a path
    // exists keeps a file covered by two overlapping paths from counting twice.
    const bool found = std::any_of(plan.paths.begin(), plan.paths.end(),
                                   [&](const CleanPath& item) { return pathIsWithin(path, item.url); });
    // The same figure goes into the total and, if found, into the found sum, so rounding up to
    // whole blocks cannot push a share above 1.
    const uint64_t bytes = allocated(f);
    switch (f.kind) {
      case Kind::cache:
        cache += bytes;
        cacheFound += found ? bytes : 0;
        break;
      case Kind::model:
        models += bytes;
        modelsFound += found ? bytes : 0;
        break;
      case Kind::personal:
        // Does not stop the loop, so one run names every personal file the plan would take, and
        // not just the first.
        EXPECT_FALSE(found) << f.path;
        personalFound += found ? bytes : 0;
        break;
    }
  }
  // Models are kept out of this ratio because they are few and huge: their three rows hold 3,700
  // KiB against about 5,500 KiB of cache, and finding them would hide missed caches.
  const double withoutModels = static_cast<double>(cacheFound) / static_cast<double>(cache);
  const double withModels = static_cast<double>(cacheFound + modelsFound) / static_cast<double>(cache + models);
  std::printf("cache found: %.1f %% (%.1f %% with models), personal bytes found: %llu\n", 100 * withoutModels,
              100 * withModels, static_cast<unsigned long long>(personalFound));
  EXPECT_GE(withoutModels, 0.9);
  // No tolerance here: each model row has to lie inside the plan.
  EXPECT_EQ(modelsFound, models);
  EXPECT_EQ(personalFound, 0u);

  // The Sweep's measurement sees the same bytes (and the folders holding them).
  const ScanResult measured = measureCatalogTargets(policy(), catalogTargets(DistributionMode::direct), quiet);
  // A lower bound and not an equality, since the measurement also counts folders and may reach
  // bytes the table does not list. A smaller total would mean that the plan and the measurement
  // disagree about what the catalogue covers.
  EXPECT_GE(measured.totalBytes, cacheFound + modelsFound);
}

// The same on the home of linux-home.layout, written from where each program
// writes (bench/make-linux-home lays it out by hand), at 1 KiB here for each
// MiB there. Logs count on neither side.
class LinuxHomeLayoutTest : public test::CleanupHomeFixture {
 protected:
  // A file from the layout as it was created, with its kind kept as the word from the layout line,
  // which later serves as the key of the sums.
  struct Laid {
    std::string kind;
    std::string path;  // absolute
  };

  // Reads the layout line by line, making links and files at once but holding back the read-only
  // folders until the end. A failed ASSERT here ends SetUp, and GoogleTest then skips the test
  // body.
  void SetUp() override {
    test::CleanupHomeFixture::SetUp();
    // The compiler's path to this file counts from the build folder, the
    // parent of the folder holding the test program.
    const std::string here = __FILE__;
    std::string name = here.substr(0, here.rfind('/')) + "/linux-home.layout";
    // Only a relative path needs the program's place. With a program at /b/tests/prog, the two
    // parent steps give /b, and ../src/linux-home.layout becomes /b/../src/linux-home.layout.
    if (name[0] != '/') {
      // Passing an error code keeps read_symlink from throwing. A failure leaves the path empty,
      // and the ASSERT on the opened layout then reports the name that was tried.
      std::error_code error;
      const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
      name = program.parent_path().parent_path().string() + "/" + name;
    }
    std::ifstream layout(name);
    ASSERT_TRUE(layout) << name;
    std::vector<std::string> readOnly;
    std::string line;
    while (std::getline(layout, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string kind, first, rest;
      // Splits off two words and leaves the rest of the line whole, so a path may contain spaces,
      // as in "cache 40M .config/Slack/Code Cache/x". The middle field may not: it is a size for
      // files, the target for a link and the folder for readonly.
      fields >> kind >> first >> std::ws;
      std::getline(fields, rest);
      if (kind == "link") {
        tree.symlink(first, "home/" + rest);
      } else if (kind == "readonly") {
        readOnly.push_back(home + "/" + first);
      } else {
        // A misspelt kind stops the set-up here. Otherwise its bytes would gather under a key that
        // no check reads.
        ASSERT_TRUE(kind == "cache" || kind == "model" || kind == "log" || kind == "personal") << line;
        // Dividing by 1024 does the scaling: 40M is 41,943,040 bytes and is laid as 40,960, while
        // 4K becomes 4 bytes. The minimum of 1 keeps a size of 0K from giving an empty file.
        files.push_back(Laid{kind, file(rest, std::max<size_t>(1, realBytes(first) / 1024))});
      }
    }
    // Has to wait until every file is laid, since an ordinary user cannot create anything in a
    // folder without write permission. It also frees the layout from having to put its readonly
    // lines last.
    for (const std::string& folder : readOnly) makeReadOnly(folder);
    // Guards against a layout that opens but is cut short or nearly empty, where the percentages
    // would say little. Links and readonly lines are not counted.
    ASSERT_GT(files.size(), 100u);
  }

  // Expects a whole number followed by K, M or G, in powers of 1024: 2G gives 2,147,483,648. A
  // size without a unit throws from at(), and a fraction is dropped, because stoull stops at the
  // point and reads 1.5G as 1G.
  static size_t realBytes(const std::string& size) {
    const std::map<char, size_t> units{{'K', 1024}, {'M', 1024 * 1024}, {'G', 1024 * 1024 * 1024}};
    return std::stoull(size.substr(0, size.size() - 1)) * units.at(size.back());
  }

  // As go leaves its module cache: every folder read-only.
  static void makeReadOnly(const std::string& folder) {
    // Mode 0555 still allows listing and entering, so the walk can go on into a folder it has just
    // changed. Links are passed over because chmod would follow them and change a folder
    // elsewhere; the files keep their own modes.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      if (entry.is_directory() && !entry.is_symlink()) chmod(entry.path().c_str(), 0555);
    // The iterator yields what is inside the folder but not the folder itself, so that one is
    // changed separately.
    chmod(folder.c_str(), 0555);
  }

  // Filled by SetUp in layout order and only read by the test. Logs are in it too, but links are
  // not.
  std::vector<Laid> files;
};

TEST_F(LinuxHomeLayoutTest, FindsNinetyFivePercentOfTheCacheAndNoPersonalByte) {
  test::RecordingCallback quiet;
  const CleanPlan plan = buildCleanPlan(policy(), catalogTargets(DistributionMode::direct), quiet);
  // A plan can cover enough bytes and still have failed on some path, so each planning error fails
  // the test by itself, with its path and message.
  for (const CleanError& error : plan.errors) ADD_FAILURE() << error.path << ": " << error.message;
  // Keyed by the kind's word. Reading a kind that was never laid out gives 0, so a layout without
  // models passes the model check as 0 equals 0. Logs are summed like the rest, but no check looks
  // at them.
  std::map<std::string, uint64_t> laidOut, found;
  for (const Laid& f : files) {
    const bool held = std::any_of(plan.paths.begin(), plan.paths.end(),
                                  [&](const CleanPath& item) { return pathIsWithin(f.path, item.url); });
    // Blocks again and not lengths, which matters more at this scale: a file laid as 4 bytes can
    // still occupy a whole block.
    const uint64_t bytes = statPath(f.path)->blocks * 512;
    laidOut[f.kind] += bytes;
    found[f.kind] += held ? bytes : 0;
    if (f.kind == "personal") {
      EXPECT_FALSE(held) << f.path;
    }
  }
  // Logs and models stay out of both sides. With 960 of 1,000 cache bytes found the share is 0.96
  // and passes; with 940 it is 0.94 and fails.
  const double share = static_cast<double>(found["cache"]) / static_cast<double>(laidOut["cache"]);
  std::printf("cache found: %llu of %llu bytes (%.1f %%), models %llu of %llu, personal bytes found: %llu\n",
              static_cast<unsigned long long>(found["cache"]), static_cast<unsigned long long>(laidOut["cache"]),
              100 * share, static_cast<unsigned long long>(found["model"]),
              static_cast<unsigned long long>(laidOut["model"]), static_cast<unsigned long long>(found["personal"]));
  EXPECT_GE(share, 0.95);
  EXPECT_EQ(found["model"], laidOut["model"]);
  // Restates as a sum what the loop checked per file, so the total agrees with the figure printed
  // above.
  EXPECT_EQ(found["personal"], 0u);
}

}  // namespace
}  // namespace bm
