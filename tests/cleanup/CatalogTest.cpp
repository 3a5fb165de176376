/*
 * Pins the built-in catalogue of cleanup targets as data: order, totals, ids, sample rows and
 * texts, so that a change to a row has to be made here too. The tests build a list through
 * catalogTargets, which filters by distribution or clean mode, or through buildBuiltInCatalog,
 * which gives the full set, and then look rows up by id. The lookups return references into that
 * list, so a test keeps the list in a local variable while it reads from it. The second half
 * checks customTarget, which turns a folder chosen by path into a target whose id comes from a
 * hash.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "cleanup/BuiltInCatalog.h"
#include "cleanup/Catalog.h"
#include "fs/PathPolicy.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

// Returns a reference into the caller's vector, so passing a temporary list would leave it
// dangling after the statement. An unknown id throws, which gtest reports as a failure of that
// test with the id in the message, instead of reading past the end.
const Target& byId(const std::vector<Target>& targets, const std::string& id) {
  auto it = std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.id == id; });
  if (it == targets.end()) throw std::runtime_error("no target " + id);
  return *it;
}

// PathSpec ids are optional: a spec without one compares unequal to the string and is passed over.
// The first match wins, which is unambiguous because the count test below requires path ids to be
// unique over the whole catalogue.
const PathSpec& pathById(const Target& target, const std::string& id) {
  auto it = std::find_if(target.paths.begin(), target.paths.end(), [&](const PathSpec& p) { return p.id == id; });
  if (it == target.paths.end()) throw std::runtime_error("no path " + id);
  return *it;
}

// Keeps the order of the list, so comparing the result with an expected vector checks membership,
// order and duplicates at once.
std::vector<std::string> ids(const std::vector<Target>& targets) {
  std::vector<std::string> out;
  for (const Target& t : targets) out.push_back(t.id);
  return out;
}

// The order is part of the contract. The six system_ targets must stay together at the front,
// because the Flatpak test takes its expected list by skipping the first six entries. A new
// desktop target put there means changing that offset as well.
const std::vector<std::string> kDirectOrder = {"system_quicklook",
                                               "system_icon_caches",
                                               "system_font_caches",
                                               "system_search_index",
                                               "system_service_caches",
                                               "system_shader_caches",
                                               "app_logs",
                                               "browser_caches",
                                               "messaging_caches",
                                               "music_streaming",
                                               "gaming_caches",
                                               "ide_caches",
                                               "productivity_caches",
                                               "cloud_storage_caches",
                                               "desktop_app_caches",
                                               "local_llm_models",
                                               "ml_framework_caches",
                                               "python_tools",
                                               "javascript_tools",
                                               "java_android",
                                               "rust_go",
                                               "other_dev_tools",
                                               "build_caches",
                                               "creative_caches"};

// The totals cover all targets together, so adding or dropping one path, group or pattern fails
// here even if no sample row mentions it. Some targets have their own count further down, such as
// 636 paths for browser_caches, and both numbers then have to move together.
TEST(CatalogTest, DirectHoldsTheTwentyFourTargetsInOrderWithTheirCounts) {
  const auto targets = catalogTargets(DistributionMode::direct);
  EXPECT_EQ(ids(targets), kDirectOrder);

  size_t paths = 0, groups = 0, patterns = 0;
  std::set<std::string> pathIds, groupIds;
  for (const Target& t : targets) {
    paths += t.paths.size();
    groups += t.apps.size();
    for (const PathSpec& p : t.paths) {
      // A fatal check, since the lines below dereference the id. The other tests dereference path
      // ids without asking and rely on this rule.
      ASSERT_TRUE(p.id.has_value());
      // The set spans all targets, so an id may not return even in a different target. Paths and
      // groups are kept in separate sets, so a path and a group sharing an id would not fail here.
      EXPECT_TRUE(pathIds.insert(*p.id).second) << "duplicate path id " << *p.id;
      EXPECT_TRUE(p.templatePath.starts_with("~/")) << *p.id;
      EXPECT_EQ(p.templatePath.find_first_of("*?["), std::string::npos) << *p.id;
      if (p.pattern) {
        ++patterns;
        EXPECT_EQ(p.pattern->find("**"), std::string::npos) << *p.id;
      }
      EXPECT_TRUE(p.enabled);
    }
    // Group ids are unique across targets too. That is why the local models use "chrome_ai" and
    // "opera_ai": "chrome" and "opera" already name browser groups.
    for (const AppGroup& g : t.apps) EXPECT_TRUE(groupIds.insert(g.id).second) << "duplicate group " << g.id;
  }
  EXPECT_EQ(paths, 1815u);
  EXPECT_EQ(groups, 104u);
  EXPECT_EQ(patterns, 640u);
  // Guards the expected list itself. The set would shrink below 24 if kDirectOrder held a name
  // twice, and as the target ids were compared with that list above, this also shows them to be
  // unique.
  std::set<std::string> targetIds(kDirectOrder.begin(), kDirectOrder.end());
  EXPECT_EQ(targetIds.size(), 24u);
}

// Ids whose data has no meaning on Linux are gone and never given to other
// data; the targets of the other system are left out.
TEST(CatalogTest, RemovedIdsAreNotReused) {
  // Target, path and group ids go into one set, so a removed id is caught whichever kind of entry
  // takes it up again.
  std::set<std::string> ids;
  for (const Target& t : catalogTargets(DistributionMode::direct)) {
    ids.insert(t.id);
    for (const PathSpec& p : t.paths) ids.insert(*p.id);
    for (const AppGroup& g : t.apps) ids.insert(g.id);
  }
  // Whole ids are compared, not parts of them: "logs" is barred while "app_logs" stays, and
  // "quicklook_cache" is barred while the target "system_quicklook" stays. When a row is dropped
  // for good, its id belongs in this list.
  for (const char* removed : {"system_siri_dictation",
                              "xcode_ios",
                              "adobe_creative_cloud",
                              "quicklook_cache",
                              "iconservices",
                              "dock",
                              "font_registry",
                              "ats",
                              "siri",
                              "helpd",
                              "webkit_gpu",
                              "logs",
                              "safari",
                              "safari_cache",
                              "arc",
                              "arc_cache",
                              "chrome_default",
                              "chrome_code",
                              "chrome_canary_cache",
                              "chrome_testing_cache",
                              "firefox_cache",
                              "brave_default",
                              "edge_default",
                              "opera_default",
                              "whatsapp",
                              "whatsapp_cache",
                              "slack_support",
                              "slack_container_caches",
                              "teams_group_container",
                              "telegram_animations",
                              "signal_desktop",
                              "zoom_cache",
                              "netflix",
                              "apple_tv",
                              "spotify_persistent",
                              "epic",
                              "epic_cache",
                              "vscode_ms",
                              "vscode_app_cache",
                              "cursor_lib_cache",
                              "notion",
                              "figma",
                              "obsidian_support_cache",
                              "google_drive",
                              "onedrive",
                              "dropbox_dot_cache",
                              "pip_library",
                              "npm_library",
                              "yarn_library",
                              "deno_library",
                              "derived_data",
                              "cocoapods",
                              "go_build_library",
                              "docker",
                              "composer_library",
                              "flutter",
                              "adobe_general_cache"})
    EXPECT_FALSE(ids.count(removed)) << removed;
}

TEST(CatalogTest, IdsAreLowerCaseSnakeCase) {
  // The empty test is needed because all_of is true for an empty string. The ranges are spelled
  // out so that the result does not depend on the locale, as isalnum would. A leading digit or
  // underscore passes.
  auto valid = [](const std::string& id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
  };
  for (const Target& t : catalogTargets(DistributionMode::direct)) {
    EXPECT_TRUE(valid(t.id)) << t.id;
    for (const PathSpec& p : t.paths) EXPECT_TRUE(valid(*p.id)) << *p.id;
    for (const AppGroup& g : t.apps) EXPECT_TRUE(valid(g.id)) << g.id;
  }
}

// The Flatpak list is the direct one without its first six entries, 24 - 6 = 18, with the rest in
// the same order. The permission flag is checked both ways: set on each Flatpak target and clear
// on each direct one.
TEST(CatalogTest, FlatpakDropsTheSixDesktopTargetsInOrder) {
  const auto flatpak = catalogTargets(DistributionMode::flatpak);
  std::vector<std::string> expected(kDirectOrder.begin() + 6, kDirectOrder.end());
  EXPECT_EQ(ids(flatpak), expected);
  EXPECT_EQ(flatpak.size(), 18u);
  for (const Target& t : flatpak) EXPECT_TRUE(t.requiresPermission) << t.id;
  for (const Target& t : catalogTargets(DistributionMode::direct)) EXPECT_FALSE(t.requiresPermission) << t.id;
}

// Uses buildBuiltInCatalog because it still holds all 24 targets for Flatpak, whereas
// catalogTargets has already left six out. Once the flag is cleared, whole lists are compared, so
// a difference in any compared field of any row, or in the order, fails.
TEST(CatalogTest, DistributionsDifferOnlyInPermission) {
  auto flatpak = buildBuiltInCatalog(DistributionMode::flatpak);
  const auto direct = buildBuiltInCatalog(DistributionMode::direct);
  ASSERT_EQ(flatpak.size(), 24u);
  for (Target& t : flatpak) {
    EXPECT_TRUE(t.requiresPermission);
    t.requiresPermission = false;
  }
  EXPECT_EQ(flatpak, direct);
}

// Changes a field of the target and a field of a path nested in it. Both levels matter: a list
// that copied its targets but shared their paths would pass the first check and fail the second.
TEST(CatalogTest, EveryCallReturnsAnIndependentList) {
  auto first = catalogTargets(DistributionMode::direct);
  first[0].estimatedBytes = 42;
  first[0].paths[0].enabled = false;
  const auto second = catalogTargets(DistributionMode::direct);
  EXPECT_EQ(second[0].estimatedBytes, 0u);
  EXPECT_TRUE(second[0].paths[0].enabled);
}

// Rows are written by position: id, name, app, templatePath, pattern, a list that is mostly empty,
// and enabled. Inserting a field in the middle of PathSpec would shift these values. The samples
// are picked for their form, so a new kind of path deserves a row here.
TEST(CatalogTest, SampleRowsAreExact) {
  const auto targets = catalogTargets(DistributionMode::direct);

  const Target& thumbnails = byId(targets, "system_quicklook");
  EXPECT_EQ(thumbnails.title, "Thumbnails");
  EXPECT_EQ(thumbnails.subtitle, "Preview thumbnails (regenerate on demand)");
  EXPECT_EQ(thumbnails.paths[0],
            (PathSpec{"thumbnails", "Thumbnails", std::nullopt, "~/.cache/thumbnails", std::nullopt, {}, true}));

  const Target& search = byId(targets, "system_search_index");
  EXPECT_EQ(search.title, "Desktop search index");
  EXPECT_EQ(search.subtitle, "File search index (search is incomplete until it is rebuilt)");
  EXPECT_EQ(search.risk, RiskLevel::disruptive);
  EXPECT_FALSE(search.riskTier.has_value());

  const Target& browsers = byId(targets, "browser_caches");
  EXPECT_EQ(browsers.title, "Browser caches");
  EXPECT_EQ(browsers.subtitle,
            "Chrome channels, Chromium and its forks, Firefox and its kin, Brave, Edge, Opera, Vivaldi, GNOME Web, "
            "qutebrowser, Falkon");
  EXPECT_EQ(browsers.risk, RiskLevel::safe);
  EXPECT_EQ(browsers.riskTier, RiskTier::rebuildsInstantly);
  EXPECT_EQ(browsers.narration, "Your browsers' caches \u2014 they rebuild automatically as you browse.");
  EXPECT_EQ(browsers.reclaimStrategy, "Clear browser caches");
  // Front and back pin the order of the groups, not just their presence.
  EXPECT_EQ(browsers.apps.front(), (AppGroup{"chrome", "Chrome", true}));
  EXPECT_EQ(browsers.apps.back(), (AppGroup{"falkon", "Falkon", true}));
  EXPECT_EQ(browsers.paths.size(), 636u);
  EXPECT_EQ(pathById(browsers, "chrome_cache"),
            (PathSpec{"chrome_cache", std::nullopt, "chrome", "~/.cache/google-chrome", std::nullopt, {}, true}));
  // The star stands for one profile folder. "~/.config/google-chrome/Default/GPUCache" matches,
  // while a GPUCache directly under google-chrome does not and needs a row of its own.
  EXPECT_EQ(pathById(browsers, "chrome_gpu"),
            (PathSpec{"chrome_gpu", std::nullopt, "chrome", "~/.config/google-chrome", "*/GPUCache", {}, true}));
  EXPECT_EQ(pathById(browsers, "chrome_f_shader").templatePath,
            "~/.var/app/com.google.Chrome/config/google-chrome/ShaderCache");
  EXPECT_EQ(pathById(browsers, "chrome_beta_cache").name, "Chrome Beta");
  EXPECT_EQ(pathById(browsers, "firefox_profile_cache").templatePath, "~/.cache/mozilla/firefox");
  EXPECT_EQ(pathById(browsers, "firefox_profile_cache").pattern, "*/cache2");
  EXPECT_EQ(pathById(browsers, "firefox_s_startup").templatePath, "~/snap/firefox/common/.cache/mozilla/firefox");
  EXPECT_EQ(pathById(browsers, "chromium_s_gpu").templatePath, "~/snap/chromium/common/chromium");
  // Deeper caches are named exactly, each wildcard one component.
  EXPECT_EQ(pathById(browsers, "chrome_ext_gpu").pattern, "*/Storage/ext/*/def/GPUCache");
  // Opera's settings folder is its profile.
  EXPECT_EQ(pathById(browsers, "opera_gpu").templatePath, "~/.config/opera/GPUCache");
  // Here the profile is the settings folder, so the literal part can run down to "Storage/ext" and
  // the pattern starts at the first wildcard. Chrome has a profile folder in between, so its
  // matching row has to begin the pattern with a star.
  EXPECT_EQ(
      pathById(browsers, "opera_ext_gpu"),
      (PathSpec{"opera_ext_gpu", std::nullopt, "opera", "~/.config/opera/Storage/ext", "*/def/GPUCache", {}, true}));
  // Snap keeps one folder per revision, named by its number, beside "common" and the link
  // "current". "[0-9]*" takes the numbered ones and skips those two, so the same data is not named
  // a second time through the link.
  EXPECT_EQ(pathById(browsers, "brave_s_gpu").pattern, "[0-9]*/.config/BraveSoftware/Brave-Browser/*/GPUCache");
  EXPECT_EQ(pathById(browsers, "firefox_safebrowsing").pattern, "*/safebrowsing");
  EXPECT_EQ(pathById(browsers, "chrome_crash_reports").templatePath, "~/.config/google-chrome/Crash Reports");
  EXPECT_EQ(pathById(browsers, "chrome_canary_disk_cache").templatePath, "~/.cache/google-chrome-canary");
  // A channel packed in another channel's snap keeps its own folders there.
  EXPECT_EQ(pathById(browsers, "vivaldi_snapshot_s_cache").templatePath,
            "~/snap/vivaldi/common/.cache/vivaldi-snapshot");
  EXPECT_EQ(pathById(browsers, "vivaldi_snapshot_s_gpu").pattern, "[0-9]*/.config/vivaldi-snapshot/*/GPUCache");
  // A profile's own disk and code caches where they stay beside it.
  EXPECT_EQ(pathById(browsers, "chrome_profile_code").pattern, "*/Code Cache");
  EXPECT_EQ(pathById(browsers, "opera_profile_cache").templatePath, "~/.config/opera/Cache");
  // Other channels and forks in a Flatpak of any id, by the browser's folder.
  EXPECT_EQ(pathById(browsers, "chrome_f_any_cache"),
            (PathSpec{"chrome_f_any_cache", std::nullopt, "chrome", "~/.var/app", "*/cache/google-chrome*", {}, true}));

  const Target& logs = byId(targets, "app_logs");
  EXPECT_EQ(logs.subtitle, "Log files of past sessions (may remove useful diagnostics)");
  // The suffix limits the row to rotated logs: "Xorg.0.log.old" matches, while "Xorg.0.log", which
  // the running session may still be writing, does not.
  EXPECT_EQ(
      pathById(logs, "xorg_old"),
      (PathSpec{
          "xorg_old", "Xorg logs (previous sessions)", std::nullopt, "~/.local/share/xorg", "*.log.old", {}, true}));
  EXPECT_FALSE(logs.riskTier.has_value());
  EXPECT_FALSE(logs.narration.has_value());

  const Target& messaging = byId(targets, "messaging_caches");
  EXPECT_EQ(messaging.subtitle,
            "Slack, Discord, Teams, Telegram, Signal, Element, Thunderbird, Zoom; logs may be lost");
  EXPECT_EQ(messaging.paths.size(), 194u);
  EXPECT_EQ(pathById(messaging, "thunderbird_f_profile_cache").templatePath,
            "~/.var/app/org.mozilla.Thunderbird/cache/thunderbird");
  EXPECT_EQ(pathById(messaging, "slack_s_sw"), (PathSpec{"slack_s_sw",
                                                         std::nullopt,
                                                         "slack",
                                                         "~/snap/slack",
                                                         "[0-9]*/.config/Slack/Service Worker/CacheStorage",
                                                         {},
                                                         true}));
  // A pattern need not hold a wildcard; this one names a fixed subfolder.
  EXPECT_EQ(pathById(messaging, "telegram_media_cache").pattern, "user_data/media_cache");

  EXPECT_EQ(pathById(messaging, "slack_sw_scripts").templatePath, "~/.config/Slack/Service Worker/ScriptCache");

  const Target& editors = byId(targets, "ide_caches");
  // The first star is the Flatpak app id and the second the editor's own settings folder, so one
  // row covers forks that the catalogue does not list by name.
  EXPECT_EQ(pathById(editors, "vscode_forks_f_cached_data"), (PathSpec{"vscode_forks_f_cached_data",
                                                                       std::nullopt,
                                                                       "vscode_forks",
                                                                       "~/.var/app",
                                                                       "*/config/*/CachedData",
                                                                       {},
                                                                       true}));
  EXPECT_EQ(pathById(editors, "vscode_cached_vsixs").templatePath, "~/.config/Code/CachedExtensionVSIXs");
  EXPECT_EQ(pathById(editors, "jetbrains_caches").pattern, "*/caches");
  EXPECT_EQ(pathById(editors, "sublime_f_cache").templatePath, "~/.var/app/com.sublimetext.three/cache");
  EXPECT_EQ(pathById(editors, "windsurf_next_cached_data"), (PathSpec{"windsurf_next_cached_data",
                                                                      std::nullopt,
                                                                      "windsurf",
                                                                      "~/.config/Windsurf - Next/CachedData",
                                                                      std::nullopt,
                                                                      {},
                                                                      true}));

  // Only the temporary folders of Proton's prefixes, never the prefix.
  const Target& games = byId(targets, "gaming_caches");
  // One star takes the game's prefix folder and the other the Windows user in it, as in
  // "570/pfx/drive_c/users/steamuser/AppData/Local/Temp". Saved games often lie elsewhere in the
  // same prefix, so the pattern has to end at Temp and not higher up.
  EXPECT_EQ(pathById(games, "steam_proton_temp"), (PathSpec{"steam_proton_temp",
                                                            std::nullopt,
                                                            "steam",
                                                            "~/.local/share/Steam/steamapps/compatdata",
                                                            "*/pfx/drive_c/users/*/AppData/Local/Temp",
                                                            {},
                                                            true}));
  EXPECT_EQ(pathById(games, "heroic_proton_windows_temp").pattern, "*/*/pfx/drive_c/windows/temp");

  const Target& js = byId(targets, "javascript_tools");
  EXPECT_EQ(js.paths.size(), 24u);
  // Deno keeps web storage such as localStorage under location_data. Unlike the modules around it,
  // that cannot be downloaded again, so the row must keep naming it in its sixth field while the
  // rest of the folder is listed whole.
  EXPECT_EQ(
      pathById(js, "deno_cache"),
      (PathSpec{"deno_cache", "Deno (cache)", std::nullopt, "~/.cache/deno", std::nullopt, {"location_data"}, true}));
  // The digit after the dash ties the row to versioned folders of this one browser build:
  // "chromium_headless_shell-1148" matches, "chromium-1148" does not.
  EXPECT_EQ(pathById(js, "playwright_headless_shell").pattern, "chromium_headless_shell-[0-9]*");
  EXPECT_EQ(pathById(js, "playwright_headless_shell").templatePath, "~/.cache/ms-playwright");
  EXPECT_EQ(js.reclaimStrategy, "npm cache clean --force; npx playwright uninstall --all");
  EXPECT_EQ(js.narration,
            "Packages and test browsers that npm, Yarn, pnpm, Bun, Deno and Playwright downloaded \u2014 they download "
            "again on your next install (npx playwright install for the browsers).");

  const Target& python = byId(targets, "python_tools");
  EXPECT_EQ(python.subtitle, "pip, uv, Poetry, Ruff");
  EXPECT_EQ(python.reclaimStrategy, "pip cache purge; uv cache clean; ruff clean");
  EXPECT_EQ(pathById(python, "pip_cache"),
            (PathSpec{"pip_cache", "pip (cache)", std::nullopt, "~/.cache/pip", std::nullopt, {}, true}));

  const Target& rust = byId(targets, "rust_go");
  EXPECT_EQ(pathById(rust, "cargo_registry_cache").templatePath, "~/.cargo/registry/cache");
  EXPECT_EQ(pathById(rust, "go_mod_cache").templatePath, "~/go/pkg/mod");

  const Target& other = byId(targets, "other_dev_tools");
  EXPECT_EQ(pathById(other, "swift_pm").templatePath, "~/.cache/org.swift.swiftpm");
  EXPECT_EQ(other.narration,
            "Downloads kept by Homebrew, Composer, RubyGems, Dart/Flutter, NuGet and Swift PM \u2014 fetched again "
            "when a tool next needs them.");

  // Web views of apps the catalogue does not name, by their engine's names
  // for its cache folders, in any app's folder.
  const Target& desktop = byId(targets, "desktop_app_caches");
  EXPECT_EQ(pathById(desktop, "chromium_apps_profile_code").pattern, "*/Default/Code Cache");
  EXPECT_EQ(pathById(desktop, "chromium_apps_s_partition_cache").pattern,
            "*/[0-9]*/.config/*/Partitions/*/Cache/Cache_Data");
  EXPECT_EQ(pathById(desktop, "webkit_f_cache"),
            (PathSpec{"webkit_f_cache", std::nullopt, "webkit", "~/.var/app", "*/cache/*/WebKitCache", {}, true}));
  EXPECT_EQ(pathById(desktop, "webkit_site_cache_storage").pattern, "*/storage/*/*/CacheStorage");
  EXPECT_EQ(pathById(desktop, "qtwebengine_org").templatePath, "~/.cache");
  // Two stars for applications that store under an organisation folder:
  // "~/.cache/org/app/QtWebEngine" matches, while "~/.cache/app/QtWebEngine" is one level too
  // shallow for this row.
  EXPECT_EQ(pathById(desktop, "qtwebengine_org").pattern, "*/*/QtWebEngine");
  EXPECT_EQ(pathById(desktop, "marble_openstreetmap").templatePath, "~/.local/share/marble/maps/earth/openstreetmap");
  // Takes entries whose names begin with a digit and so leaves the map's own description files,
  // whose names begin with letters, in place.
  EXPECT_EQ(pathById(desktop, "marble_openstreetmap").pattern, "[0-9]*");

  const Target& creative = byId(targets, "creative_caches");
  EXPECT_EQ(creative.title, "Creative app caches");
  EXPECT_EQ(creative.apps,
            (std::vector<AppGroup>{
                {"darktable", "darktable", true}, {"gimp", "GIMP", true}, {"shotwell", "Shotwell", true}}));

  // Chrome's on-device model downloads again, among the local models.
  const Target& models = byId(targets, "local_llm_models");
  EXPECT_EQ(pathById(models, "chrome_ondevice_model").templatePath, "~/.config/google-chrome/OptGuideOnDeviceModel");
  EXPECT_EQ(pathById(models, "chrome_ondevice_model").app, "chrome_ai");
  EXPECT_EQ(pathById(models, "opera_f_translate_kit").templatePath,
            "~/.var/app/com.opera.Opera/config/opera/TranslateKit");
  EXPECT_EQ(pathById(models, "opera_f_translate_kit").app, "opera_ai");
  EXPECT_FALSE(creative.riskTier.has_value());
  EXPECT_EQ(creative.risk, RiskLevel::disruptive);
}

// A target has a tier, a narration and a strategy, or none of the three; 11 have them and 13 do
// not. Adding a bool counts 1 for true. An unset tier equals no value, so it is not counted as
// largeRedownload and also passes the check against irreplaceable.
TEST(CatalogTest, TiersNarrationsAndStrategiesComeTogether) {
  const auto targets = catalogTargets(DistributionMode::direct);
  int tiered = 0, safe = 0, largeRedownload = 0;
  for (const Target& t : targets) {
    EXPECT_EQ(t.riskTier.has_value(), t.narration.has_value()) << t.id;
    EXPECT_EQ(t.riskTier.has_value(), t.reclaimStrategy.has_value()) << t.id;
    tiered += t.riskTier.has_value();
    safe += t.risk == RiskLevel::safe;
    largeRedownload += t.riskTier == RiskTier::largeRedownload;
    EXPECT_NE(t.riskTier, RiskTier::irreplaceable);
  }
  EXPECT_EQ(tiered, 11);
  EXPECT_EQ(safe, 9);
  EXPECT_EQ(largeRedownload, 9);
}

// The set is rebuilt for each target, so a path naming another target's group fails. Without
// groups, a path must bring its own name, as there is no group title to show for it. In a target
// with groups, a path may leave app unset.
TEST(CatalogTest, AppFieldsNameGroupsOfTheirOwnTarget) {
  for (const Target& t : catalogTargets(DistributionMode::direct)) {
    std::set<std::string> groups;
    for (const AppGroup& g : t.apps) groups.insert(g.id);
    for (const PathSpec& p : t.paths) {
      if (t.apps.empty()) {
        EXPECT_FALSE(p.app.has_value()) << *p.id;
        EXPECT_TRUE(p.name.has_value()) << *p.id;
      } else if (p.app) {
        EXPECT_TRUE(groups.count(*p.app)) << *p.id;
      }
    }
  }
}

// What rebuilds on this machine is declared, whatever the risk: the
// desktop's caches and indexes, browsers, editors, compilers, thumbnails.
TEST(CatalogTest, ThirteenTargetsRebuildThemselves) {
  // The answer is independent of risk in both directions: system_search_index and creative_caches
  // are disruptive yet listed, while gaming_caches counts as safe in the clean mode test and is
  // absent. Targets that must download again, such as python_tools, are absent too.
  std::vector<std::string> rebuilding;
  for (const Target& t : catalogTargets(DistributionMode::direct))
    if (t.rebuildsItself()) rebuilding.push_back(t.id);
  EXPECT_EQ(rebuilding,
            (std::vector<std::string>{"system_quicklook", "system_icon_caches", "system_font_caches",
                                      "system_search_index", "system_service_caches", "system_shader_caches",
                                      "browser_caches", "ide_caches", "productivity_caches", "cloud_storage_caches",
                                      "desktop_app_caches", "build_caches", "creative_caches"}));
}

// Clean mode filters by risk after the distribution has made its choice, and keeps the order.
// Seven safe targets remain for Flatpak and nine for direct, so two of the six desktop targets are
// safe. Deep clean filters nothing out.
TEST(CatalogTest, CleanModeKeepsOnlySafeTargetsOfTheDistribution) {
  EXPECT_EQ(ids(catalogTargets(CleanMode::clean, DistributionMode::flatpak)),
            (std::vector<std::string>{"browser_caches", "gaming_caches", "ide_caches", "productivity_caches",
                                      "cloud_storage_caches", "desktop_app_caches", "build_caches"}));
  EXPECT_EQ(catalogTargets(CleanMode::deepClean, DistributionMode::direct), catalogTargets(DistributionMode::direct));
  EXPECT_EQ(catalogTargets(CleanMode::clean, DistributionMode::direct).size(), 9u);
}

TEST(CatalogTest, ModeMetadataTexts) {
  const ModeMetadata m = cleanModeMetadata();
  EXPECT_EQ(
      m.description,
      "Explicit cache locations. Disruptive targets may remove diagnostics or require re-downloads and restarts.");
  EXPECT_EQ(m.summary, "Browsers, messaging, dev tools, AI models");
  EXPECT_EQ(m.footerText, "Review disruptive targets: offline content, diagnostics and build caches may be removed.");
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

// Both spellings normalise to "/home/ann/Projects/build": the tilde is expanded, the doubled slash
// collapsed and the trailing one dropped. The same folder therefore gets the same id however it is
// typed, while subtitle and templatePath keep the user's text.
TEST(CustomTargetTest, IdHashesTheNormalisedPathWhileTextsKeepTheGivenOne) {
  const PathPolicy paths(HomePaths{"/home/ann", "/home/ann/.local/share/Trash"}, {});
  const Target tilde = customTarget(paths, "~/Projects/build/", "Build", RiskLevel::disruptive);
  const Target written = customTarget(paths, "/home/ann//Projects/build", "Build", RiskLevel::disruptive);
  EXPECT_EQ(tilde.id, written.id);
  EXPECT_NE(tilde.subtitle, written.subtitle);
  EXPECT_EQ(tilde.subtitle, "~/Projects/build/");
  ASSERT_EQ(tilde.paths.size(), 1u);
  EXPECT_EQ(tilde.paths[0].templatePath, "~/Projects/build/");
  // The path id carries the same hash behind its own prefix, so the two ids of a custom target can
  // be derived from each other.
  EXPECT_EQ(tilde.paths[0].id, "custom_path_v2_" + tilde.id.substr(std::string("custom_v2_").size()));

  ASSERT_EQ(tilde.id.size(), std::string("custom_v2_").size() + 64);
  EXPECT_TRUE(tilde.id.starts_with("custom_v2_"));
  // The 10 is the length of "custom_v2_", where the hash begins. npos means that all 64 characters
  // after it are lower-case hex digits.
  EXPECT_EQ(tilde.id.find_first_not_of("0123456789abcdef", 10), std::string::npos);

  EXPECT_EQ(tilde.risk, RiskLevel::disruptive);
  EXPECT_TRUE(tilde.requiresPermission);
  EXPECT_TRUE(tilde.isCustom);
  EXPECT_TRUE(tilde.enabled);
  EXPECT_TRUE(tilde.apps.empty());
  EXPECT_FALSE(tilde.riskTier.has_value());
}

// A relative path has no absolute form to hash, so the raw text is used and a target still comes
// back instead of an error. The literal id pins hash, prefix and input together: changing any of
// them would give the same folder a different id.
TEST(CustomTargetTest, UnnormalisablePathHashesTheTextAsGiven) {
  const Target relative = customTarget(*test::pathsOf("/home/u"), "relative/x", "X", RiskLevel::safe);
  EXPECT_EQ(relative.id, "custom_v2_a50eb0de0ae3edcf4ae9c5ee14f59e5e6a4c62855c652d3d0d24360b62fe6d35");
}

}  // namespace
}  // namespace bm
