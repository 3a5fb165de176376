/*
 * Builds the list of cleaning targets, each a set of path templates and patterns with its texts,
 * its risk and the way its data comes back. Nothing here touches the disk. Small functions say
 * where an install keeps its folders, Paths joins those with an app's folder names into PathSpecs,
 * one function per topic gathers the rows, and buildBuiltInCatalog wraps them in Targets. Path ids
 * are put together from a prefix, an install infix and a suffix, so a new row has to be checked
 * against ids made elsewhere. Order counts too: broad patterns come after the rows that name an
 * app.
 */
#include "cleanup/BuiltInCatalog.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace bm {
namespace {

// A null pointer means that the text is absent. It is tested first because making a std::string
// from a null pointer is undefined. An empty literal is not null and would give a text that is
// present but empty.
std::optional<std::string> optional(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

// Makes one row from literals. `name`, `app` and `pattern` may be null, as they go through
// optional(); `id` and `templatePath` are used as they are and must point to text. In the rows
// below at least one of `name` and `app` is given. With no pattern the row stands for the template
// path itself.
PathSpec path(const char* id, const char* name, const char* app, const char* templatePath,
              const char* pattern = nullptr, std::vector<std::string> exclude = {}) {
  return PathSpec{id, optional(name), optional(app), templatePath, optional(pattern), std::move(exclude), true};
}

// What every row declares besides its texts: its tile, how it comes back
// and its group on the caches page.
struct Declared {
  // Empty for a target without a tile; of the targets below that is app_logs alone.
  std::optional<SweepShelf> shelf;
  // app_logs is the one target that uses goneForGood. The others are either rebuilt on this
  // computer or downloaded again.
  ComesBack comesBack;
  CacheFamily family;
};

// Shared by the six targets whose ids start with "system_", so a change here changes them
// together. A target that needs another mix gives braces of its own, as app_logs does.
constexpr Declared kRebuildingDesktop{SweepShelf::appCaches, ComesBack::rebuildsHere, CacheFamily::system};
// For the productivity and cloud storage targets, which rebuild like the desktop's caches but
// belong to no family with a name of its own.
constexpr Declared kRebuildingApp{SweepShelf::appCaches, ComesBack::rebuildsHere, CacheFamily::other};
// For the five package-tool targets: Python, JavaScript, Java and Android, Rust and Go, and the
// other tools. build_caches is in the developer family too, but its content is made again locally,
// so it does not use this value.
constexpr Declared kDownloadedTool{SweepShelf::redownloads, ComesBack::downloadsAgain, CacheFamily::developer};
// For local_llm_models and ml_framework_caches. They share the shelf of the package tools but not
// their family.
constexpr Declared kDownloadedModels{SweepShelf::redownloads, ComesBack::downloadsAgain, CacheFamily::other};

// Fills a Target from one entry of the catalogue. `narration` and `reclaimStrategy` may be null
// and `tier` may be empty; the other texts must be there. The lists below keep one rule that
// nothing here checks: an `app` key used in `paths` has an AppGroup with the same key in `apps`.
// Add the two together. requiresPermission is not set here but for the whole list at the end of
// buildBuiltInCatalog.
Target target(const char* id, const char* title, const char* subtitle, RiskLevel risk, std::optional<RiskTier> tier,
              const char* narration, const char* reclaimStrategy, std::vector<AppGroup> apps,
              std::vector<PathSpec> paths, const Declared& declared) {
  Target t;
  t.id = id;
  t.title = title;
  t.subtitle = subtitle;
  t.risk = risk;
  t.apps = std::move(apps);
  t.paths = std::move(paths);
  t.narration = optional(narration);
  t.reclaimStrategy = optional(reclaimStrategy);
  t.riskTier = tier;
  t.shelf = declared.shelf;
  t.comesBack = declared.comesBack;
  t.family = declared.family;
  return t;
}

// One XDG base folder of an install. A Snap's config and data live in each
// kept revision ("~/snap/<name>/<rev>/.config"); "current" is a link, so the
// revision is a pattern component and the template stops above it.
struct Base {
  std::string root;     // template: no wildcard
  // Where this is not empty, what Paths::add appends goes into the pattern as well, since a fixed
  // path cannot follow a wildcard.
  std::string pattern;  // components between the root and the app's folder; may be empty
};

// Where one way of installing keeps its cache, config and data, and the
// infix of its path ids ("" native, "_f" Flatpak, "_s" Snap).
struct Install {
  std::string infix;
  // Callers pick the base by what a folder is: browsers' disk caches go through `cache`, Chromium
  // and Electron user-data folders through `config`, Telegram's through `data`. One line of code
  // can then serve several ways of installing.
  Base cache, config, data;
};

// The empty infix gives native rows the shortest ids, such as "firefox_startup". desktopAppPaths
// also reads it as the sign of a native install when it decides whether to look for the small GPU
// caches.
Install native() {
  return {"", {"~/.cache", ""}, {"~/.config", ""}, {"~/.local/share", ""}};
}

// The three folders lie side by side in the app's container, so no wildcard is needed:
// "org.mozilla.firefox" has its cache in "~/.var/app/org.mozilla.firefox/cache". The id becomes
// part of a fixed path and must be the exact application id.
Install flatpak(const std::string& id) {
  const std::string root = "~/.var/app/" + id;
  return {"_f", {root + "/cache", ""}, {root + "/config", ""}, {root + "/data", ""}};
}

Install snap(const std::string& name) {
  const std::string root = "~/snap/" + name;
  return {"_s", {root + "/common/.cache", ""}, {root, "[0-9]*/.config"}, {root, "[0-9]*/.local/share"}};
}

// Every Flatpak's and every snap's folders, for caches found by names only
// their own program gives a folder, whatever app holds them.
Install anyFlatpak() {
  // The infix is the same as flatpak()'s, so a row made from this and a row for one named Flatpak
  // differ only by the prefix the caller picks, as "chrome_f" and "chrome_f_any" do.
  return {"_f", {"~/.var/app", "*/cache"}, {"~/.var/app", "*/config"}, {"~/.var/app", "*/data"}};
}

// In config and data the first wildcard is the snap's name and the second its revision. That is
// one more than snap() has, because the template must already stop at "~/snap".
Install anySnap() {
  return {"_s", {"~/snap", "*/common/.cache"}, {"~/snap", "*/[0-9]*/.config"}, {"~/snap", "*/[0-9]*/.local/share"}};
}

// A snap that sets no cache folder of its own keeps it in its revision.
const Base kAnySnapRevisionCache{"~/snap", "*/[0-9]*/.cache"};

// The paths of one target, filled by the helpers below.
class Paths {
 public:
  // `folder` lies in `base`; `pattern` selects below it.
  void add(const std::string& id, const std::string& app, const Base& base, const std::string& folder,
           const std::string& pattern = {}) {
    std::string templatePath = base.root;
    std::string glob = base.pattern;
    // With such a base `folder` becomes part of the template, which holds no wildcard, so a name
    // with a wildcard has to come in through `pattern`. The Sublime Flatpak row does this: an
    // empty folder and the pattern "sublime-text*".
    if (glob.empty()) {
      if (!folder.empty()) templatePath += "/" + folder;
      glob = pattern;
    } else {
      // Here the template stays at the root and `folder` joins the glob, so it may itself hold a
      // wildcard, as "google-chrome*" does together with anyFlatpak(). A slash is added only along
      // with a part, so an empty folder or pattern leaves no stray one.
      if (!folder.empty()) glob += "/" + folder;
      if (!pattern.empty()) glob += "/" + pattern;
    }
    // An empty glob becomes no pattern at all, and the row then stands for the template path as a
    // whole. Rows made here have no display name; they carry the app's key instead.
    list_.push_back(
        PathSpec{id, std::nullopt, app, templatePath, glob.empty() ? std::nullopt : std::optional(glob), {}, true});
  }
  // For rows written with path(), where a row has a display name of its own or lies outside the
  // three base folders, as "~/.purple/icons" does.
  void add(PathSpec spec) { list_.push_back(std::move(spec)); }

  // A Chromium-based browser: each profile's Cache and Code Cache in
  // `cache` (~/.cache/K), its GPU, shader and download caches in `config`
  // (~/.config/C).
  // `channel` names a channel's paths ("chrome_dev"); the app's own by default.
  void chromium(const std::string& app, const Install& at, const std::string& cache, const std::string& config,
                const std::string& channel = {}) {
    // The channel takes the app's place in the id and nowhere else. Chrome's Dev Flatpak has the
    // app "chrome", the channel "chrome_dev" and the infix "_f", so its ids start with
    // "chrome_dev_f" while its rows stay in the Chrome group. Without the channel they would
    // repeat the ids of the stable Flatpak, "chrome_f_cache" and so on.
    const std::string id = (channel.empty() ? app : channel) + at.infix;
    // The folder in the cache base is taken whole, without a look at its profiles. The settings
    // folder holds the profiles themselves, so the next call reaches into it only for caches it
    // knows by name.
    add(id + "_cache", app, at.cache, cache);
    chromiumSettings(id, app, at.config, config);
  }

  // The caches in a Chromium-based browser's settings folder `folder`: each
  // profile's below it, or in it directly where the folder is the browser's
  // one profile (Opera). Never the profiles themselves.
  void chromiumSettings(const std::string& id, const std::string& app, const Base& base, const std::string& folder,
                        bool profiles = true) {
    const std::string each = profiles ? "*/" : "";
    // It is enough to name the type in the first element; the braces after it become pairs of the
    // same type. The first text goes into the path id and the second is the name on disk, so a
    // change to the first renames a row while a change to the second points it elsewhere.
    for (const auto& [suffix, name] : {std::pair{"_gpu", "GPUCache"},
                                       {"_dawn", "DawnCache"},
                                       {"_dawn_graphite", "DawnGraphiteCache"},
                                       {"_dawn_webgpu", "DawnWebGPUCache"}}) {
      if (profiles)
        add(id + suffix, app, base, folder, each + name);
      else
        add(id + suffix, app, base, folder + "/" + name);
    }
    // A profile's disk and code caches where they stay beside it: a browser
    // given a user-data folder of its own keeps them there.
    for (const auto& [suffix, name] : {std::pair{"_profile_cache", "Cache"}, {"_profile_code", "Code Cache"}}) {
      if (profiles)
        add(id + suffix, app, base, folder, each + name);
      else
        add(id + suffix, app, base, folder + "/" + name);
    }
    // Extensions' service workers keep caches of their own, deeper down.
    const std::string extensions = profiles ? folder : folder + "/Storage/ext";
    const std::string below = profiles ? "*/Storage/ext/*/def/" : "*/def/";
    add(id + "_ext_gpu", app, base, extensions, below + "GPUCache");
    add(id + "_ext_code", app, base, extensions, below + "Code Cache");
    // These lie beside the profiles and not in them, so one form serves both cases.
    // GraphiteDawnCache here and DawnGraphiteCache above are two different folders. Their suffixes
    // "_graphite_dawn" and "_dawn_graphite" are turned round in the same way and must stay so, or
    // two rows would get one id.
    for (const auto& [suffix, name] : {std::pair{"_shader", "ShaderCache"},
                                       {"_grshader", "GrShaderCache"},
                                       {"_graphite_dawn", "GraphiteDawnCache"},
                                       {"_component_crx", "component_crx_cache"},
                                       {"_extension_crx", "extensions_crx_cache"},
                                       {"_safe_browsing", "Safe Browsing"},
                                       {"_crash_reports", "Crash Reports"}})
      add(id + suffix, app, base, folder + "/" + name);
  }

  // What a Chromium-based browser downloads for its on-device features: the
  // language model (often several GB) and its smaller siblings.
  void browserModels(const std::string& id, const std::string& app, const Base& base, const std::string& folder) {
    // The folders lie in the settings folder itself and not in a profile, so Opera needs no
    // special form here. No suffix in this list occurs in chromiumSettings, which lets callers use
    // one prefix for both: "chrome" gives "chrome_gpu" there and "chrome_soda" here.
    for (const auto& [suffix, name] : {std::pair{"_ondevice_model", "OptGuideOnDeviceModel"},
                                       {"_guide_models", "optimization_guide_model_store"},
                                       {"_prediction_models", "OptimizationGuidePredictionModels"},
                                       {"_suggest_model", "OnDeviceHeadSuggestModel"},
                                       {"_screen_ai", "screen_ai"},
                                       {"_soda", "SODA"},
                                       {"_soda_languages", "SODALanguagePacks"},
                                       {"_tts_engine", "WasmTtsEngine"},
                                       {"_translate_kit", "TranslateKit"}})
      add(id + suffix, app, base, folder + "/" + name);
  }

  // Chromium's caches by the names Chromium gives them, in the user-data
  // folder of any app below `base` (Electron apps, a browser given a folder
  // of its own): in the folder, its default profile, the session folder
  // some Electron apps keep and Electron's session partitions. Never the
  // other data of such a folder (its storage, cookies, settings). Each name
  // costs a look into every app's folder: the small GPU caches are looked
  // for only where `small` says so.
  void chromiumAnywhere(const std::string& id, const std::string& app, const Base& base, bool small) {
    for (const auto& [where, each] : {std::pair{"", "*/"},
                                      {"_profile", "*/Default/"},
                                      {"_session", "*/sessionData/"},
                                      {"_partition", "*/Partitions/*/"}})
      for (const auto& [suffix, name] :
           {std::pair{"_cache", "Cache/Cache_Data"}, {"_code", "Code Cache"}, {"_gpu", "GPUCache"}})
        add(id + where + suffix, app, base, "", std::string(each) + name);
    // Crash dumps are looked for in the user-data folder alone, not in profiles, sessions or
    // partitions, so this row stands outside the loops.
    add(id + "_crashpad", app, base, "", "*/Crashpad");
    // Without `small` a base has thirteen rows. The six below make it nineteen, and they too look
    // only in the user-data folder itself, not in the other three places.
    if (!small) return;
    for (const auto& [suffix, name] : {std::pair{"_dawn", "DawnCache"},
                                       {"_dawn_graphite", "DawnGraphiteCache"},
                                       {"_dawn_webgpu", "DawnWebGPUCache"},
                                       {"_shader", "ShaderCache"},
                                       {"_grshader", "GrShaderCache"},
                                       {"_graphite_dawn", "GraphiteDawnCache"}})
      add(id + suffix, app, base, "", std::string("*/") + name);
  }

  // WebKitGTK's caches of any app: the network cache and the DOM caches it
  // keeps in the app's cache folder, and the DOM caches an app that gives
  // WebKit its data folder finds there (directly, or per site below
  // storage/). Never the sites' other storage beside them.
  void webKit(const std::string& id, const std::string& app, const Install& at) {
    add(id + "_cache", app, at.cache, "", "*/WebKitCache");
    add(id + "_cache_storage", app, at.cache, "", "*/CacheStorage");
    add(id + "_data_cache_storage", app, at.data, "", "*/CacheStorage");
    // Two folder levels lie between storage/ and CacheStorage. Only a folder of that last name is
    // matched, so the databases and local storage next to it are left out.
    add(id + "_site_cache_storage", app, at.data, "", "*/storage/*/*/CacheStorage");
  }

  // Qt WebEngine's cache below the cache folder of any app that embeds it:
  // <app>/QtWebEngine or <organisation>/<app>/QtWebEngine. Its profile
  // (cookies, storage) is in the app's data folder and stays.
  void qtWebEngine(const std::string& id, const std::string& app, const Base& cache) {
    // One row for each depth: the first fits an app's folder straight below the cache base, the
    // second an app's folder inside an organisation's. The first row's id is the prefix itself,
    // without a suffix, so no other row may use the bare prefix as its id.
    add(id, app, cache, "", "*/QtWebEngine");
    add(id + "_org", app, cache, "", "*/*/QtWebEngine");
  }

  // A browser or mail client of the Gecko family: each profile's caches in
  // its local profile folder `folder` (~/.cache/<name>), never the profile.
  void gecko(const std::string& id, const std::string& app, const Base& cache, const std::string& folder,
             bool browser = true) {
    add(id + "_profile_cache", app, cache, folder, "*/cache2");
    add(id + "_startup", app, cache, folder, "*/startupCache");
    // Thunderbird passes false and ends here with two rows; the Safe Browsing lists and page
    // thumbnails are looked for in browsers only.
    if (!browser) return;
    add(id + "_safebrowsing", app, cache, folder, "*/safebrowsing");
    add(id + "_thumbnails", app, cache, folder, "*/thumbnails");
  }

  // An Electron app whose user-data folder is `folder` in `base`;
  // messaging apps also keep their service workers' caches.
  void electron(const std::string& app, const std::string& infix, const Base& base, const std::string& folder,
                bool serviceWorkers = false, const std::string& channel = {}) {
    // `infix` and `base` are separate arguments, so an id can have an infix that no way of
    // installing has: teams-for-linux uses "_tfl" with the native config base. The rows below name
    // fixed subfolders, which leaves settings, cookies and local storage in the user-data folder
    // alone.
    const std::string id = (channel.empty() ? app : channel) + infix;
    add(id + "_cache", app, base, folder + "/Cache");
    add(id + "_code", app, base, folder + "/Code Cache");
    add(id + "_gpu", app, base, folder + "/GPUCache");
    add(id + "_dawn", app, base, folder + "/DawnCache");
    add(id + "_dawn_graphite", app, base, folder + "/DawnGraphiteCache");
    add(id + "_dawn_webgpu", app, base, folder + "/DawnWebGPUCache");
    // Crash dumps are the app's, never a session partition's.
    if (folder.find("/Partitions/") == std::string::npos) add(id + "_crashpad", app, base, folder + "/Crashpad");
    // Slack is the one app below that asks for the two rows that follow. For the others the
    // service workers' caches are not listed.
    if (!serviceWorkers) return;
    add(id + "_sw", app, base, folder + "/Service Worker/CacheStorage");
    add(id + "_sw_scripts", app, base, folder + "/Service Worker/ScriptCache");
  }
  // The shorter form takes the infix and the config base from one install, so the two cannot
  // disagree.
  void electron(const std::string& app, const Install& at, const std::string& folder, bool serviceWorkers = false) {
    electron(app, at.infix, at.config, folder, serviceWorkers);
  }

  // An editor of the VS Code family with user-data folder `folder` in the
  // config base; its User folder is never touched.
  void vscode(const std::string& app, const Install& at, const std::string& folder, const std::string& channel = {}) {
    // As in chromium(), a channel changes only the ids: "windsurf_next" gives
    // "windsurf_next_cached_data" for the folder "Windsurf - Next" and the rows stay with the app
    // "windsurf". The Insiders builds of VS Code and VSCodium pass an app of their own instead, so
    // each of them has its own group.
    const std::string id = (channel.empty() ? app : channel) + at.infix;
    // Thirteen rows follow, each for one named subfolder, so whatever else lies in the user-data
    // folder is left out. The logs folder beside them is not among them: it belongs to the
    // app_logs target, which declares its loss as final.
    add(id + "_cache", app, at.config, folder + "/Cache");
    add(id + "_cached_data", app, at.config, folder + "/CachedData");
    add(id + "_cached_vsixs", app, at.config, folder + "/CachedExtensionVSIXs");
    add(id + "_code_cache", app, at.config, folder + "/Code Cache");
    add(id + "_gpu_cache", app, at.config, folder + "/GPUCache");
    add(id + "_cached_configurations", app, at.config, folder + "/CachedConfigurations");
    add(id + "_cached_profiles", app, at.config, folder + "/CachedProfilesData");
    add(id + "_dawn", app, at.config, folder + "/DawnCache");
    add(id + "_dawn_graphite", app, at.config, folder + "/DawnGraphiteCache");
    add(id + "_dawn_webgpu", app, at.config, folder + "/DawnWebGPUCache");
    add(id + "_sw", app, at.config, folder + "/Service Worker/CacheStorage");
    add(id + "_sw_scripts", app, at.config, folder + "/Service Worker/ScriptCache");
    add(id + "_crashpad", app, at.config, folder + "/Crashpad");
  }

  // Steam's four caches below the Steam folder `root`; never steamapps/common,
  // compatdata or userdata.
  void steam(const std::string& prefix, const std::string& root) {
    // The empty pattern makes this a plain folder, so the four rows below are fixed paths under
    // `root`.
    const Base base{root, ""};
    add(prefix + "_appcache", "steam", base, "appcache");
    add(prefix + "_depotcache", "steam", base, "depotcache");
    add(prefix + "_shadercache", "steam", base, "steamapps/shadercache");
    add(prefix + "_htmlcache", "steam", base, "config/htmlcache");
    winePrefixTemps(prefix + "_proton", "steam", root + "/steamapps/compatdata", "*/pfx");
  }

  // The temporary folders of Wine prefixes below `root`: the users' and
  // Windows' own. `prefixes` selects the prefixes below it ("" where `root`
  // is the prefix). Never a prefix's programs, documents or registry.
  void winePrefixTemps(const std::string& id, const std::string& app, const std::string& root,
                       const std::string& prefixes) {
    const std::string each = prefixes.empty() ? "" : prefixes + "/";
    add(id + "_temp", app, {root, ""}, "", each + "drive_c/users/*/AppData/Local/Temp");
    add(id + "_windows_temp", app, {root, ""}, "", each + "drive_c/windows/temp");
  }

  // Moves the rows out, after which the object has nothing useful left. Call it once and last, as
  // the functions below do in their return statements.
  std::vector<PathSpec> take() { return std::move(list_); }

 private:
  // The rows stay in the order in which they were added, and the callers use that to put named
  // apps before broad patterns.
  std::vector<PathSpec> list_;
};

std::vector<PathSpec> browserPaths() {
  Paths p;
  // Natively this gives "chrome_cache" for "~/.cache/google-chrome" and the settings rows below
  // "~/.config/google-chrome". The folder is passed twice because the cache and the settings are
  // looked up in different bases; for the browsers here the two names are the same.
  p.chromium("chrome", native(), "google-chrome", "google-chrome");
  // Written out, and not left to chromium(), so that the cache row has the display name "Chrome
  // Beta". The settings rows on the next line continue the same id prefix without a name.
  p.add(path("chrome_beta_cache", "Chrome Beta", "chrome", "~/.cache/google-chrome-beta"));
  p.chromiumSettings("chrome_beta", "chrome", native().config, "google-chrome-beta");
  // The id says "dev" while the folder is called "unstable". Ids follow the channel's name and
  // paths follow what is on disk, so neither can be worked out from the other.
  p.add(path("chrome_dev_cache", "Chrome Dev", "chrome", "~/.cache/google-chrome-unstable"));
  p.chromiumSettings("chrome_dev", "chrome", native().config, "google-chrome-unstable");
  // chrome_canary_cache named the other system's Canary folder and is never reused.
  p.add(path("chrome_canary_disk_cache", "Chrome Canary", "chrome", "~/.cache/google-chrome-canary"));
  p.chromiumSettings("chrome_canary", "chrome", native().config, "google-chrome-canary");
  p.chromium("chrome", flatpak("com.google.Chrome"), "google-chrome", "google-chrome");
  p.chromium("chrome", flatpak("com.google.ChromeDev"), "google-chrome-unstable", "google-chrome-unstable",
             "chrome_dev");
  p.chromium("chromium", native(), "chromium", "chromium");
  p.chromium("chromium", flatpak("org.chromium.Chromium"), "chromium", "chromium");
  // The Chromium snap keeps its profiles in common/, beside its cache.
  p.add("chromium_s_cache", "chromium", snap("chromium").cache, "chromium");
  // The base is written out because snap() expects settings in the numbered revisions, where this
  // snap's profiles are not. browserModelPaths uses the same base for the same snap.
  p.chromiumSettings("chromium_s", "chromium", {"~/snap/chromium/common", ""}, "chromium");
  // The folder is called "chromium" here too, so it is the container's id that makes these rows
  // this browser's own. The Flatpak with the older id needs the channel "ungoogled_old", or both
  // would give "ungoogled_f_cache".
  p.chromium("ungoogled", flatpak("io.github.ungoogled_software.ungoogled_chromium"), "chromium", "chromium");
  // Its Flatpak's id before the rename, still installed where it was.
  p.chromium("ungoogled", flatpak("com.github.Eloston.UngoogledChromium"), "chromium", "chromium", "ungoogled_old");
  // One body serves three installs: the infix makes "firefox", "firefox_f" and "firefox_s", and
  // at.cache brings the matching base. Bookmarks and logins are in the profile outside the cache
  // base, which these rows do not reach.
  for (const Install& at : {native(), flatpak("org.mozilla.firefox"), snap("firefox")})
    p.gecko("firefox" + at.infix, "firefox", at.cache, "mozilla/firefox");
  // From here on "_f" is written into the id by hand, since only the cache base goes in and the
  // infix would be lost.
  p.gecko("librewolf", "librewolf", native().cache, "librewolf");
  p.gecko("librewolf_f", "librewolf", flatpak("io.gitlab.librewolf-community").cache, "librewolf");
  p.gecko("zen", "zen", native().cache, "zen");
  p.gecko("zen_f", "zen", flatpak("app.zen_browser.zen").cache, "zen");
  p.gecko("waterfox", "waterfox", native().cache, "waterfox");
  p.gecko("floorp", "floorp", native().cache, "floorp");
  p.gecko("floorp_f", "floorp", flatpak("one.ablaze.floorp").cache, "floorp");
  p.gecko("palemoon", "palemoon", native().cache, "moonchild productions/pale moon");
  p.chromium("brave", native(), "BraveSoftware/Brave-Browser", "BraveSoftware/Brave-Browser");
  for (const char* channel : {"Beta", "Nightly"}) {
    const std::string folder = std::string("BraveSoftware/Brave-Browser-") + channel;
    // The first letter decides: "Beta" gives "brave_beta", and a name that does not start with B
    // gives "brave_nightly". A third channel in the list would share Nightly's ids until this
    // choice is extended.
    const std::string id = std::string("brave_") + (channel[0] == 'B' ? "beta" : "nightly");
    p.add(id + "_cache", "brave", native().cache, folder);
    p.chromiumSettings(id, "brave", native().config, folder);
  }
  p.chromium("brave", flatpak("com.brave.Browser"), "BraveSoftware/Brave-Browser", "BraveSoftware/Brave-Browser");
  p.chromium("brave", snap("brave"), "BraveSoftware/Brave-Browser", "BraveSoftware/Brave-Browser");
  p.chromium("edge", native(), "microsoft-edge", "microsoft-edge");
  p.add("edge_beta_cache", "edge", native().cache, "microsoft-edge-beta");
  p.chromiumSettings("edge_beta", "edge", native().config, "microsoft-edge-beta");
  p.add("edge_dev_cache", "edge", native().cache, "microsoft-edge-dev");
  p.chromiumSettings("edge_dev", "edge", native().config, "microsoft-edge-dev");
  p.chromium("edge", flatpak("com.microsoft.Edge"), "microsoft-edge", "microsoft-edge");
  p.chromium("edge", flatpak("com.microsoft.EdgeDev"), "microsoft-edge-dev", "microsoft-edge-dev", "edge_dev");
  // Opera's settings folder is its one profile: no Default/ below it.
  for (const char* name : {"opera", "opera-beta", "opera-developer"}) {
    std::string id = name;
    // Ids are written with underscores while the folder keeps its hyphen: "opera-beta" gives the
    // id "opera_beta" and the folder "~/.config/opera-beta". That is why the id is a copy and
    // `name` is used again below.
    std::replace(id.begin(), id.end(), '-', '_');
    p.add(id + "_cache", "opera", native().cache, name);
    p.chromiumSettings(id, "opera", native().config, name, false);
  }
  p.add("opera_f_cache", "opera", flatpak("com.opera.Opera").cache, "opera");
  p.chromiumSettings("opera_f", "opera", flatpak("com.opera.Opera").config, "opera", false);
  // Each channel's snap keeps the folders that channel's package does.
  for (const char* name : {"opera", "opera-beta", "opera-developer"}) {
    // The infix is added before the hyphens are replaced, which is harmless as it has none:
    // "opera-developer" ends as "opera_developer_s". `name` serves as the snap's name and as the
    // folder's name inside it.
    std::string id = std::string(name) + "_s";
    std::replace(id.begin(), id.end(), '-', '_');
    p.add(id + "_cache", "opera", snap(name).cache, name);
    p.chromiumSettings(id, "opera", snap(name).config, name, false);
  }
  p.chromium("vivaldi", native(), "vivaldi", "vivaldi");
  p.add("vivaldi_snapshot_cache", "vivaldi", native().cache, "vivaldi-snapshot");
  // The snapshot has a settings folder of its own next to the stable browser's, so it needs its
  // own prefix, but its rows stay in the Vivaldi group.
  p.chromiumSettings("vivaldi_snapshot", "vivaldi", native().config, "vivaldi-snapshot");
  p.chromium("vivaldi", flatpak("com.vivaldi.Vivaldi"), "vivaldi", "vivaldi");
  p.chromium("vivaldi", snap("vivaldi"), "vivaldi", "vivaldi");
  // The vivaldi snap's edge channel is the snapshot, in folders of its own.
  p.chromium("vivaldi", snap("vivaldi"), "vivaldi-snapshot", "vivaldi-snapshot", "vivaldi_snapshot");
  p.chromium("thorium", native(), "thorium", "thorium");
  p.chromium("yandex", native(), "yandex-browser", "yandex-browser");
  p.chromium("yandex", flatpak("ru.yandex.Browser"), "yandex-browser", "yandex-browser");
  // GNOME Web keeps only its web caches in ~/.cache; its profile is in
  // ~/.local/share/epiphany.
  p.add("epiphany_cache", "epiphany", native().cache, "epiphany");
  p.add("epiphany_f_cache", "epiphany", flatpak("org.gnome.Epiphany").cache, "epiphany");
  // The browsers' disk caches in any Flatpak: the other channels and forks
  // packed under ids of their own keep the folders of the browser they are.
  // Their profiles' caches are found by Chromium's names (chromiumAnywhere).
  for (const auto& [id, app, folder] : {std::tuple{"chrome_f_any", "chrome", "google-chrome*"},
                                        {"chromium_f_any", "chromium", "chromium"},
                                        {"brave_f_any", "brave", "BraveSoftware"},
                                        {"edge_f_any", "edge", "microsoft-edge*"},
                                        {"opera_f_any", "opera", "opera"},
                                        {"opera_beta_f_any", "opera", "opera-beta"},
                                        {"opera_developer_f_any", "opera", "opera-developer"},
                                        {"vivaldi_f_any", "vivaldi", "vivaldi*"},
                                        {"thorium_f_any", "thorium", "thorium"},
                                        {"yandex_f_any", "yandex", "yandex-browser"}})
    p.add(std::string(id) + "_cache", app, anyFlatpak().cache, folder);
  // Browsers on Qt WebEngine, whose cache folders hold nothing else; their
  // profiles are in ~/.local/share and ~/.config.
  p.add("qutebrowser_cache", "qutebrowser", native().cache, "qutebrowser");
  p.add("qutebrowser_f_cache", "qutebrowser", flatpak("org.qutebrowser.qutebrowser").cache, "qutebrowser");
  p.add("falkon_cache", "falkon", native().cache, "falkon");
  p.add("falkon_f_cache", "falkon", flatpak("org.kde.falkon").cache, "falkon");
  return p.take();
}

// The on-device models of the Chromium-based browsers that download them.
std::vector<PathSpec> browserModelPaths() {
  Paths p;
  // The id prefix is the one browserPaths uses, but the app is "chrome_ai". These rows go into
  // local_llm_models, a different target, whose groups have keys of their own; with the app
  // "chrome" they would name a group that target does not have.
  p.browserModels("chrome", "chrome_ai", native().config, "google-chrome");
  p.browserModels("chrome_beta", "chrome_ai", native().config, "google-chrome-beta");
  p.browserModels("chrome_dev", "chrome_ai", native().config, "google-chrome-unstable");
  p.browserModels("chrome_canary", "chrome_ai", native().config, "google-chrome-canary");
  // browserModels takes a base and not an Install, so the infix is part of the id here. It comes
  // after the channel, as in "chrome_dev_f" further down, the order in which chromium() puts them
  // together.
  p.browserModels("chrome_f", "chrome_ai", flatpak("com.google.Chrome").config, "google-chrome");
  p.browserModels("chromium", "chromium_ai", native().config, "chromium");
  p.browserModels("chromium_f", "chromium_ai", flatpak("org.chromium.Chromium").config, "chromium");
  p.browserModels("chromium_s", "chromium_ai", {"~/snap/chromium/common", ""}, "chromium");
  p.browserModels("edge", "edge_ai", native().config, "microsoft-edge");
  p.browserModels("edge_beta", "edge_ai", native().config, "microsoft-edge-beta");
  p.browserModels("edge_dev", "edge_ai", native().config, "microsoft-edge-dev");
  p.browserModels("edge_f", "edge_ai", flatpak("com.microsoft.Edge").config, "microsoft-edge");
  p.browserModels("chrome_dev_f", "chrome_ai", flatpak("com.google.ChromeDev").config, "google-chrome-unstable");
  p.browserModels("edge_dev_f", "edge_ai", flatpak("com.microsoft.EdgeDev").config, "microsoft-edge-dev");
  // Every other browser of the family keeps them under the same names in
  // its settings folder, each channel and install in its own.
  for (const auto& [id, at, folder] : {std::tuple{"brave", native(), "BraveSoftware/Brave-Browser"},
                                       {"brave_beta", native(), "BraveSoftware/Brave-Browser-Beta"},
                                       {"brave_nightly", native(), "BraveSoftware/Brave-Browser-Nightly"},
                                       {"brave_f", flatpak("com.brave.Browser"), "BraveSoftware/Brave-Browser"},
                                       {"brave_s", snap("brave"), "BraveSoftware/Brave-Browser"}})
    p.browserModels(id, "brave_ai", at.config, folder);
  // Each entry carries a whole install, of which the body uses the config base alone. The vivaldi
  // snap appears twice because one snap holds two settings folders, the stable one and the
  // snapshot's, and the ids must differ for them.
  for (const auto& [id, at, folder] : {std::tuple{"vivaldi", native(), "vivaldi"},
                                       {"vivaldi_snapshot", native(), "vivaldi-snapshot"},
                                       {"vivaldi_f", flatpak("com.vivaldi.Vivaldi"), "vivaldi"},
                                       {"vivaldi_s", snap("vivaldi"), "vivaldi"},
                                       {"vivaldi_snapshot_s", snap("vivaldi"), "vivaldi-snapshot"}})
    p.browserModels(id, "vivaldi_ai", at.config, folder);
  // Each channel gets a native set and a snap set of rows. For "opera-beta" the prefixes are
  // "opera_beta" and "opera_beta_s", the folder is "opera-beta" in both, and the snap's rows go
  // through the revision wildcard.
  for (const char* name : {"opera", "opera-beta", "opera-developer"}) {
    std::string id = name;
    std::replace(id.begin(), id.end(), '-', '_');
    p.browserModels(id, "opera_ai", native().config, name);
    p.browserModels(id + "_s", "opera_ai", snap(name).config, name);
  }
  p.browserModels("opera_f", "opera_ai", flatpak("com.opera.Opera").config, "opera");
  // Five installs of three browsers share the group "browsers_ai", shown as other browsers. Only
  // the ids tell their rows apart, so each install needs a prefix of its own.
  for (const auto& [id, at, folder] :
       {std::tuple{"yandex", native(), "yandex-browser"},
        {"yandex_f", flatpak("ru.yandex.Browser"), "yandex-browser"},
        {"thorium", native(), "thorium"},
        {"ungoogled_f", flatpak("io.github.ungoogled_software.ungoogled_chromium"), "chromium"},
        {"ungoogled_old_f", flatpak("com.github.Eloston.UngoogledChromium"), "chromium"}})
    p.browserModels(id, "browsers_ai", at.config, folder);
  return p.take();
}

std::vector<PathSpec> messagingPaths() {
  Paths p;
  for (const Install& at : {native(), flatpak("com.slack.Slack"), snap("slack")})
    p.electron("slack", at, "Slack", true);
  for (const Install& at : {native(), flatpak("com.discordapp.Discord"), snap("discord")})
    p.electron("discord", at, "discord");
  // Discord's other channels, each with a user-data folder of its own.
  p.electron("discord_ptb", "", native().config, "discordptb");
  // Unlike the browsers' channels, each Discord channel is an app of its own and so needs its own
  // AppGroup in messaging_caches. The native and the Flatpak Canary share one group and differ by
  // the infix "_f".
  p.electron("discord_canary", "", native().config, "discordcanary");
  p.electron("discord_canary", "_f", flatpak("com.discordapp.DiscordCanary").config, "discordcanary");
  p.electron("discord_development", "", native().config, "discorddevelopment");
  // The discontinued Microsoft client, then teams-for-linux in its three forms.
  p.electron("teams", native(), "Microsoft/Microsoft Teams");
  // The ids "teams_cache" and so on already belong to the native client above, so this one gets
  // the infix "_tfl". Its folder is an Electron session partition, and the "/Partitions/" in the
  // path makes electron() leave out the Crashpad row.
  p.electron("teams", "_tfl", native().config, "teams-for-linux/Partitions/teams-4-linux");
  p.electron("teams", flatpak("com.github.IsmaelMartinez.teams_for_linux"), "teams-for-linux/Partitions/teams-4-linux");
  p.electron("teams", snap("teams-for-linux"), "teams-for-linux/Partitions/teams-4-linux");
  // Only tdata/user_data holds caches; the rest of tdata is the account.
  for (const Install& at : {native(), flatpak("org.telegram.desktop"), snap("telegram-desktop")}) {
    const std::string id = "telegram" + at.infix;
    p.add(id + "_cache", "telegram", at.data, "TelegramDesktop/tdata", "user_data/cache");
    p.add(id + "_media_cache", "telegram", at.data, "TelegramDesktop/tdata", "user_data/media_cache");
    p.add(id + "_emoji", "telegram", at.data, "TelegramDesktop/tdata/emoji");
  }
  for (const Install& at : {native(), flatpak("org.signal.Signal"), snap("signal-desktop")})
    p.electron("signal", at, "Signal");
  p.electron("signal_beta", "", native().config, "Signal Beta");
  p.electron("element", native(), "Element");
  // The container's id and the folder in it have different names: im.riot.Riot is the application
  // id, Element the user-data folder.
  p.electron("element", flatpak("im.riot.Riot"), "Element");
  p.electron("element", snap("element-desktop"), "Element");
  p.electron("element_nightly", "", native().config, "Element-Nightly");
  p.electron("mattermost", native(), "Mattermost");
  p.electron("mattermost", flatpak("com.mattermost.Desktop"), "Mattermost");
  // Zoom keeps its folder in the home; the Flatpak keeps it in its own.
  for (const auto& [id, root] : {std::pair{"zoom", "~/.zoom"}, {"zoom_f", "~/.var/app/us.zoom.Zoom/.zoom"}}) {
    // `id` is a plain C string here and is made a std::string first, since two C strings cannot be
    // joined with "+". The braces make a base without a pattern, so the row is the fixed path
    // "~/.zoom/logs".
    p.add(std::string(id) + "_logs", "zoom", {root, ""}, "logs");
    p.add(std::string(id) + "_avatars", "zoom", {root, ""}, "data/ConfAvatar");
  }
  // Thunderbird's profile (the mailboxes) is in ~/.thunderbird; only its
  // local profile folder's caches are here.
  for (const Install& at : {native(), flatpak("org.mozilla.Thunderbird"), snap("thunderbird")})
    p.gecko("thunderbird" + at.infix, "thunderbird", at.cache, "thunderbird", false);
  // Geary's mail and attachments are in ~/.local/share/geary.
  p.add("geary_cache", "geary", native().cache, "geary");
  p.add("geary_f_cache", "geary", flatpak("org.gnome.Geary").cache, "geary");
  // Buddy icons and avatars, fetched again from the contacts.
  p.add(path("pidgin_icons", nullptr, "pidgin", "~/.purple/icons"));
  // Only the avatars subfolder is named, so other things Gajim keeps in its cache folder are left
  // out.
  p.add("gajim_avatars", "gajim", native().cache, "gajim/avatars");
  return p.take();
}

std::vector<PathSpec> musicPaths() {
  Paths p;
  // Three rows, one for each way of installing, and each takes Spotify's folder in the cache base
  // whole: "spotify_cache", "spotify_f_cache" and "spotify_s_cache". As the target's subtitle
  // warns, music kept for offline listening goes with it.
  for (const Install& at : {native(), flatpak("com.spotify.Client"), snap("spotify")})
    p.add("spotify" + at.infix + "_cache", "spotify", at.cache, "spotify");
  return p.take();
}

std::vector<PathSpec> gamingPaths() {
  Paths p;
  // Never through ~/.steam/steam or ~/.steam/root: both are links.
  p.steam("steam", "~/.local/share/Steam");
  // The roots are written out and not taken from an Install, so the prefix carries the infix by
  // hand. Each of these calls gives six rows: four caches and two for the temporary folders of
  // Proton's prefixes.
  p.steam("steam_deb", "~/.steam/debian-installation");
  // This is the container's ".local/share" and not its "data" folder, so a path made from
  // flatpak().data would miss it.
  p.steam("steam_f", "~/.var/app/com.valvesoftware.Steam/.local/share/Steam");
  p.steam("steam_s", "~/snap/steam/common/.local/share/Steam");
  // Heroic is an Electron app that keeps further caches beside the usual ones, so electron() is
  // followed by two rows for its own folders in the same config base.
  for (const Install& at : {native(), flatpak("com.heroicgameslauncher.hgl")}) {
    p.electron("heroic", at, "heroic");
    // Game art and the stores' library lists, fetched again when shown.
    p.add("heroic" + at.infix + "_images", "heroic", at.config, "heroic/images-cache");
    p.add("heroic" + at.infix + "_store_cache", "heroic", at.config, "heroic/store_cache");
  }
  p.add("lutris_cache", "lutris", native().cache, "lutris");
  p.add("lutris_f_cache", "lutris", flatpak("net.lutris.Lutris").cache, "lutris");
  // Wine's downloaded Gecko and Mono, winetricks' downloads (both places it
  // has used) and each prefix's temp folders; never a prefix's programs,
  // documents or registry.
  p.add("wine_downloads", "wine", native().cache, "wine");
  p.add("winetricks_cache", "wine", native().cache, "winetricks");
  p.add(path("winetricks_old_cache", nullptr, "wine", "~/.winetrickscache"));
  p.add(path("wine_temp", nullptr, "wine", "~/.wine", "drive_c/users/*/Temp"));
  p.add(path("wine_local_temp", nullptr, "wine", "~/.wine", "drive_c/users/*/AppData/Local/Temp"));
  // This folder holds many prefixes side by side, while "~/.wine" is itself a prefix. So the three
  // "wineprefixes" patterns have one more wildcard in front of "drive_c".
  p.add(path("wineprefixes_temp", nullptr, "wine", "~/.local/share/wineprefixes", "*/drive_c/users/*/Temp"));
  p.add(path("wineprefixes_local_temp", nullptr, "wine", "~/.local/share/wineprefixes",
             "*/drive_c/users/*/AppData/Local/Temp"));
  p.add(path("wine_windows_temp", nullptr, "wine", "~/.wine", "drive_c/windows/temp"));
  p.add(path("wineprefixes_windows_temp", nullptr, "wine", "~/.local/share/wineprefixes", "*/drive_c/windows/temp"));
  // Gives the ids "playonlinux_temp" and "playonlinux_windows_temp", for the prefixes. The row
  // "playonlinux_tmp" a little further down is the program's own folder "~/.PlayOnLinux/tmp", so
  // mind the small difference between the ids.
  p.winePrefixTemps("playonlinux", "wine", "~/.PlayOnLinux/wineprefix", "*");
  p.winePrefixTemps("crossover", "wine", "~/.cxoffice", "*");
  // The same downloads of Wine and winetricks run inside any Flatpak (Lutris,
  // protontricks).
  p.add("wine_f_any_downloads", "wine", anyFlatpak().cache, "wine");
  p.add("winetricks_f_any_cache", "wine", anyFlatpak().cache, "winetricks");
  p.add(path("playonlinux_tmp", nullptr, "wine", "~/.PlayOnLinux/tmp"));
  for (const Install& at : {native(), flatpak("com.usebottles.bottles")}) {
    const std::string id = "bottles" + at.infix;
    p.add(id + "_temp", "bottles", at.data, "bottles/temp");
    // Each bottle's shader and DXVK state caches.
    p.add(id + "_bottle_cache", "bottles", at.data, "bottles/bottles", "*/cache");
    // A bottle's folder is itself the prefix, so "drive_c" follows the first wildcard directly.
    // The rows go through at.data, which lets both installs share them; winePrefixTemps takes a
    // plain root and would need the container's path spelled out.
    p.add(id + "_prefix_temp", "bottles", at.data, "bottles/bottles", "*/drive_c/users/*/AppData/Local/Temp");
    p.add(id + "_prefix_windows_temp", "bottles", at.data, "bottles/bottles", "*/drive_c/windows/temp");
  }
  // Lutris makes each game's prefix in ~/Games/<game>; Heroic in
  // ~/Games/Heroic/Prefixes/default/<game> (before 2.9 without default/),
  // with Proton's pfx/ below it.
  p.winePrefixTemps("lutris_prefix", "lutris", "~/Games", "*");
  p.winePrefixTemps("heroic_old_prefix", "heroic", "~/Games/Heroic/Prefixes", "*");
  p.winePrefixTemps("heroic_prefix", "heroic", "~/Games/Heroic/Prefixes", "*/*");
  p.winePrefixTemps("heroic_proton", "heroic", "~/Games/Heroic/Prefixes", "*/*/pfx");
  // Prism Launcher's download cache; its instances hold the worlds.
  p.add("prism_cache", "prism", native().data, "PrismLauncher/cache");
  p.add("prism_f_cache", "prism", flatpak("org.prismlauncher.PrismLauncher").data, "PrismLauncher/cache");
  // RetroArch's downloaded box art; saves and states stay.
  p.add("retroarch_thumbnails", "retroarch", native().config, "retroarch/thumbnails");
  p.add("retroarch_f_thumbnails", "retroarch", flatpak("org.libretro.RetroArch").config, "retroarch/thumbnails");
  return p.take();
}

// The forks of VS Code with a native build only, under their product
// folders; a channel of a fork keeps the fork's app group.
struct VSCodeFork {
  // The key of the app group, which must have an entry in the ide_caches list.
  const char* app;
  // The folder name below "~/.config" exactly as on disk, spaces included. It is used for the
  // caches and for the logs.
  const char* folder;
  // Must not be null, only empty: buildBuiltInCatalog reads its first character and editorPaths
  // makes a std::string from it.
  const char* channel;  // path id prefix where it is not `app`
  const char* logs;     // the name of its logs
};

// Read twice: editorPaths makes the cache rows from it and buildBuiltInCatalog the log rows, so
// one line here adds both. A line with a new `app` also needs a group in ide_caches. A second line
// for the same app, such as "Trae CN", must give a channel, or its ids would repeat those of the
// first.
constexpr VSCodeFork kVSCodeForks[] = {
    {"cursor", "Cursor", "", "Cursor logs"},
    {"windsurf", "Windsurf", "", "Windsurf logs"},
    {"windsurf", "Windsurf - Next", "windsurf_next", "Windsurf Next logs"},
    {"kiro", "Kiro", "", "Kiro logs"},
    {"trae", "Trae", "", "Trae logs"},
    {"trae", "Trae CN", "trae_cn", "Trae CN logs"},
    {"void", "Void", "", "Void logs"},
    {"positron", "Positron", "", "Positron logs"},
    {"antigravity", "Antigravity", "", "Antigravity logs"},
    {"pearai", "PearAI", "", "PearAI logs"},
    {"qoder", "Qoder", "", "Qoder logs"},
};

std::vector<PathSpec> editorPaths() {
  Paths p;
  // No path for the code snap: a classic snap keeps the real home folder, so
  // its caches are taken to be those of ~/.config/Code.
  p.vscode("vscode", native(), "Code");
  p.vscode("vscode", flatpak("com.visualstudio.code"), "Code");
  // Insiders comes in as an app and not as a channel, so it has a group of its own and needs no
  // fourth argument to keep its ids apart.
  p.vscode("vscode_insiders", native(), "Code - Insiders");
  for (const Install& at : {native(), flatpak("com.vscodium.codium"), snap("codium")})
    p.vscode("vscodium", at, "VSCodium");
  p.vscode("vscodium_insiders", native(), "VSCodium - Insiders");
  for (const Install& at : {native(), flatpak("com.visualstudio.code-oss")}) p.vscode("code_oss", at, "Code - OSS");
  // An empty channel makes vscode() fall back to the app: "Cursor" gives "cursor_cache", "Windsurf
  // - Next" gives "windsurf_next_cache". The forks are looked for in their native folders only;
  // confined ones are left to the patterns at the end of this function.
  for (const VSCodeFork& fork : kVSCodeForks) p.vscode(fork.app, native(), fork.folder, fork.channel);
  p.add("zed_cache", "zed", native().cache, "zed");
  p.add("zed_f_cache", "zed", flatpak("dev.zed.Zed").cache, "zed");
  p.add("sublime4", "sublime", native().cache, "sublime-text");
  p.add("sublime3", "sublime", native().cache, "sublime-text-3");
  // Only Sublime's own folders: the container's cache also holds the
  // fontconfig cache another target measures.
  p.add("sublime_f_cache", "sublime", flatpak("com.sublimetext.three").cache, "", "sublime-text*");
  // Caches and indexes only: each product folder also keeps LocalHistory.
  p.add("jetbrains_caches", "jetbrains", native().cache, "JetBrains", "*/caches");
  // The wildcard stands for the product's folder, whose name includes the version, so IDEs of
  // several versions are covered by one row. The log folder at the same level is a row of app_logs
  // and is left out here.
  p.add("jetbrains_index", "jetbrains", native().cache, "JetBrains", "*/index");
  p.add("jetbrains_tmp", "jetbrains", native().cache, "JetBrains", "*/tmp");
  // Android Studio has the JetBrains layout, but below "Google". The pattern asks for names that
  // begin with "AndroidStudio", so other folders in "~/.cache/Google" are left out. Its rows
  // belong to the JetBrains group.
  p.add("jetbrains_studio_caches", "jetbrains", native().cache, "Google", "AndroidStudio*/caches");
  p.add("jetbrains_studio_index", "jetbrains", native().cache, "Google", "AndroidStudio*/index");
  // Any other fork, native, Flatpak or snap, by the cache folders only the
  // VS Code family makes in its user-data folder; its Cache, Code Cache and
  // GPUCache are Chromium's (chromiumAnywhere). Never User/ or Backups/.
  for (const Install& at : {native(), anyFlatpak(), anySnap()})
    for (const auto& [suffix, name] : {std::pair{"_cached_data", "CachedData"},
                                       {"_cached_vsixs", "CachedExtensionVSIXs"},
                                       {"_cached_profiles", "CachedProfilesData"},
                                       {"_cached_configurations", "CachedConfigurations"}})
      p.add("vscode_forks" + at.infix + suffix, "vscode_forks", at.config, "", std::string("*/") + name);
  return p.take();
}

// Rebuilt or fetched again as the programs run: imagery, album art,
// thumbnails, feeds' pictures. Never a library, a feed database or an episode.
std::vector<PathSpec> desktopAppPaths() {
  Paths p;
  p.add(path("google_earth_cache", nullptr, "google_earth", "~/.googleearth/Cache"));
  p.add("rhythmbox_art", "rhythmbox", native().cache, "rhythmbox/album-art");
  p.add("rhythmbox_f_art", "rhythmbox", flatpak("org.gnome.Rhythmbox3").cache, "rhythmbox/album-art");
  p.add("lollypop_cache", "lollypop", native().cache, "lollypop");
  p.add("lollypop_f_cache", "lollypop", flatpak("org.gnome.Lollypop").cache, "lollypop");
  p.add("vlc_cache", "vlc", native().cache, "vlc");
  p.add("vlc_f_cache", "vlc", flatpak("org.videolan.VLC").cache, "vlc");
  p.add(path("kodi_thumbnails", nullptr, "kodi", "~/.kodi/userdata/Thumbnails"));
  p.add("liferea_cache", "liferea", native().cache, "liferea");
  p.add("podcasts_cache", "podcasts", native().cache, "gnome-podcasts");
  p.add("podcasts_f_cache", "podcasts", flatpak("org.gnome.Podcasts").cache, "gnome-podcasts");
  // Cover art, thumbnails and fetched pictures of music, radio, podcast and
  // audiobook players; never their libraries, playlists or episodes.
  p.add("rhythmbox_old_covers", "rhythmbox", native().cache, "rhythmbox/covers");
  // The store is in the data base and not in the cache base, so it has to be named down to its own
  // subfolder. The whole "lollypop" data folder would take the music library's database with it.
  p.add("lollypop_store", "lollypop", native().data, "lollypop/store");
  p.add("lollypop_f_store", "lollypop", flatpak("org.gnome.Lollypop").data, "lollypop/store");
  p.add("amberol_cache", "amberol", native().cache, "amberol");
  p.add("amberol_f_cache", "amberol", flatpak("io.bassi.Amberol").cache, "amberol");
  p.add("elisa_cache", "elisa", native().cache, "elisa");
  p.add("elisa_f_cache", "elisa", flatpak("org.kde.elisa").cache, "elisa");
  for (const Install& at : {native(), flatpak("org.strawberrymusicplayer.strawberry")}) {
    p.add("strawberry" + at.infix + "_cache", "strawberry", at.cache, "strawberry");
    // The name comes twice because the program uses an organisation's folder and an application's
    // folder of the same name. Only albumcovers below them is listed, which leaves the
    // collection's database beside it alone.
    p.add("strawberry" + at.infix + "_covers", "strawberry", at.data, "strawberry/strawberry/albumcovers");
  }
  // Clementine keeps its network cache and covers in its settings folder, which is why both rows
  // use at.config. Naming the two subfolders keeps the settings and the library out.
  for (const Install& at : {native(), flatpak("org.clementine_player.Clementine")}) {
    p.add("clementine" + at.infix + "_network", "clementine", at.config, "Clementine/networkcache");
    p.add("clementine" + at.infix + "_covers", "clementine", at.config, "Clementine/albumcovers");
  }
  p.add("quodlibet_cache", "quodlibet", native().cache, "quodlibet");
  p.add("quodlibet_f_cache", "quodlibet", flatpak("io.github.quodlibet.QuodLibet").cache, "quodlibet");
  p.add("cantata_covers", "cantata", native().cache, "cantata/covers");
  // The name has a wildcard, which a native template cannot hold, so the folder is empty and the
  // name is the pattern: template "~/.cache", pattern "[Ss]hortwave". This fits the folder with a
  // capital or a small first letter, and the Flatpak row does the same in its container.
  p.add("shortwave_cache", "shortwave", native().cache, "", "[Ss]hortwave");
  p.add("shortwave_f_cache", "shortwave", flatpak("de.haeckerfelix.Shortwave").cache, "", "[Ss]hortwave");
  p.add("kasts_images", "kasts", native().data, "KDE/kasts/images");
  p.add("kasts_f_images", "kasts", flatpak("org.kde.kasts").data, "KDE/kasts/images");
  p.add("cozy_artwork", "cozy", native().cache, "cozy/artwork");
  p.add("cozy_f_artwork", "cozy", flatpak("com.github.geigi.cozy").cache, "cozy/artwork");
  // Map tiles of the online themes, fetched again as the map is viewed;
  // a theme's own files and an offline theme's tiles stay.
  for (const Install& at : {native(), flatpak("org.kde.marble")})
    for (const char* theme : {"openstreetmap", "opentopomap", "hikebikemap", "humanitarian", "vectorosm"}) {
      // The Flatpak's "opentopomap" gets the id "marble_f_opentopomap". The pattern "[0-9]*" on
      // the next line picks the folders with numbered names, one per zoom level, where the tiles
      // are; the theme's own files do not begin with a digit and are passed over.
      std::string id = std::string("marble") + at.infix + "_" + theme;
      p.add(id, "marble", at.data, std::string("marble/maps/earth/") + theme, "[0-9]*");
    }
  p.add("josm_cache", "josm", native().cache, "JOSM");
  p.add(path("viking_maps", nullptr, "viking", "~/.viking-maps"));
  // The wildcard is the QGIS profile, and only the folder named cache in it is matched, so the
  // profile's settings and plugins are not.
  p.add("qgis_cache", "qgis", native().data, "QGIS/QGIS3/profiles", "*/cache");
  p.add("qgis_f_cache", "qgis", flatpak("org.qgis.qgis").data, "QGIS/QGIS3/profiles", "*/cache");
  // gFTP's cache of folder listings; its bookmarks stay.
  p.add(path("gftp_cache", nullptr, "gftp", "~/.gftp/cache"));
  // The web views of apps the catalogue does not name, by the cache names
  // of the engine they embed: Chromium (Electron apps), WebKitGTK, Qt
  // WebEngine; listed last, so a path named above keeps its app.
  for (const Install& at : {native(), anyFlatpak(), anySnap()}) {
    // Only native() has an empty infix, so `small` is true for the native folders and false for
    // Flatpaks and snaps, where each further name would mean another look through every container.
    p.chromiumAnywhere("chromium_apps" + at.infix, "chromium_apps", at.config, at.infix.empty());
    p.webKit("webkit" + at.infix, "webkit", at);
    p.qtWebEngine("qtwebengine" + at.infix, "qtwebengine", at.cache);
  }
  // anySnap() looks for caches in common/; this row and the next look in the numbered revisions.
  // The word "revision" in the ids keeps them apart from "webkit_s_cache" and "qtwebengine_s",
  // which the loop above has already made.
  p.add("webkit_s_revision_cache", "webkit", kAnySnapRevisionCache, "", "*/WebKitCache");
  p.qtWebEngine("qtwebengine_s_revision", "qtwebengine", kAnySnapRevisionCache);
  return p.take();
}

std::vector<PathSpec> productivityPaths() {
  Paths p;
  // The folder in the config base is the app's own state. Notes are in vaults at places the user
  // chooses, which none of these rows name.
  for (const Install& at : {native(), flatpak("md.obsidian.Obsidian"), snap("obsidian")})
    p.electron("obsidian", at, "obsidian");
  return p.take();
}

}  // namespace

std::vector<Target> buildBuiltInCatalog(DistributionMode distribution) {
  std::vector<Target> targets;
  // There are 24 targets below. The number only saves reallocations, so a wrong one does no harm.
  // The order of the pushes does matter: the targets that name apps come before
  // desktop_app_caches, whose patterns can match the same folders.
  targets.reserve(24);
  // Desktop caches, indexes and logs.
  targets.push_back(target("system_quicklook", "Thumbnails", "Preview thumbnails (regenerate on demand)",
                           RiskLevel::safe, std::nullopt, nullptr, nullptr, {},
                           {
                               path("thumbnails", "Thumbnails", nullptr, "~/.cache/thumbnails"),
                               path("thumbnails_legacy", "Thumbnails (old location)", nullptr, "~/.thumbnails"),
                           },
                           kRebuildingDesktop));
  // The two ksycoca rows stop at "~/.cache" and pick files by the start of the name, since the
  // rest of it varies. The caches of the two Plasma generations have a row each, as both may be
  // present. The files are rebuilt, yet the level is disruptive because a running desktop may show
  // stale icons or menus until the next login.
  targets.push_back(target("system_icon_caches", "Icon caches",
                           "App icons and the desktop's app menu cache (may require logout to refresh)",
                           RiskLevel::disruptive, std::nullopt, nullptr, nullptr, {},
                           {
                               path("kde_icon_cache", "KDE icon cache", nullptr, "~/.cache/icon-cache.kcache"),
                               path("ksycoca6", "KDE app menu cache", nullptr, "~/.cache", "ksycoca6_*"),
                               path("ksycoca5", "KDE app menu cache (Plasma 5)", nullptr, "~/.cache", "ksycoca5_*"),
                           },
                           kRebuildingDesktop));
  // The Flatpak row fits a fontconfig folder in each app's cache, whatever the app. A row
  // elsewhere that takes a container's cache folder whole would include the same files, so rows
  // for single Flatpaks name a folder inside it.
  targets.push_back(target(
      "system_font_caches", "Font caches", "Font registration caches (may require logout/restart)",
      RiskLevel::disruptive, std::nullopt, nullptr, nullptr, {},
      {
          path("fontconfig", "Fontconfig cache", nullptr, "~/.cache/fontconfig"),
          path("fontconfig_flatpak", "Fontconfig cache (Flatpak apps)", nullptr, "~/.var/app", "*/cache/fontconfig"),
      },
      kRebuildingDesktop));
  // Not every index is in "~/.cache": Baloo's is in "~/.local/share" and Recoll's in the home. For
  // Recoll only "xapiandb" is named, because its settings lie in the same "~/.recoll" folder. The
  // level is disruptive because searches miss files until the indexer has been through the home
  // again.
  targets.push_back(target("system_search_index", "Desktop search index",
                           "File search index (search is incomplete until it is rebuilt)", RiskLevel::disruptive,
                           std::nullopt, nullptr, nullptr, {},
                           {
                               path("tracker3", "GNOME search index", nullptr, "~/.cache/tracker3"),
                               path("tracker2", "GNOME search index (old)", nullptr, "~/.cache/tracker"),
                               path("baloo", "KDE search index", nullptr, "~/.local/share/baloo"),
                               path("recoll", "Recoll index", nullptr, "~/.recoll/xapiandb"),
                           },
                           kRebuildingDesktop));
  // A folder is named whole where it holds nothing but cache. The sound cache is a file in
  // "~/.cache" itself, so it goes by the pattern "event-sound-cache.tdb.*". Map tiles and the
  // GStreamer registry exist in Flatpak containers as well and have a second row there, with the
  // app as the wildcard.
  targets.push_back(
      target("system_service_caches", "System service caches", "Software centre listings, map tiles", RiskLevel::safe,
             std::nullopt, nullptr, nullptr, {},
             {
                 path("gnome_software", "GNOME Software", nullptr, "~/.cache/gnome-software"),
                 path("discover", "KDE Discover", nullptr, "~/.cache/discover"),
                 path("map_tiles", "Map tiles", nullptr, "~/.cache/shumate"),
                 path("map_tiles_flatpak", "Map tiles (Flatpak apps)", nullptr, "~/.var/app", "*/cache/shumate"),
                 path("map_tiles_old", "Map tiles (older GNOME Maps)", nullptr, "~/.cache/champlain"),
                 path("flatpak_listings", "Flatpak listings", nullptr, "~/.cache/flatpak/system-cache"),
                 path("gstreamer", "GStreamer plugin registry", nullptr, "~/.cache/gstreamer-1.0"),
                 path("gstreamer_flatpak", "GStreamer plugin registry (Flatpak apps)", nullptr, "~/.var/app",
                      "*/cache/gstreamer-1.0"),
                 path("sound_cache", "Event sound cache", nullptr, "~/.cache", "event-sound-cache.tdb.*"),
                 // Only the bus registry: input methods keep what they learned elsewhere in it.
                 path("ibus_registry", "IBus registry", nullptr, "~/.cache/ibus/bus"),
                 path("babl", "babl colour conversions", nullptr, "~/.cache/babl"),
             },
             kRebuildingDesktop));
  // Natively Mesa's cache and its database form have a row each. The Flatpak and snap rows use
  // "mesa_shader_cache*", which fits both "mesa_shader_cache" and "mesa_shader_cache_db". The snap
  // rows go through "common/.cache", so they need a wildcard for the snap but none for its
  // revision.
  targets.push_back(target(
      "system_shader_caches", "GPU shader caches",
      "Graphics shader caches (rebuilt as apps and games run; first runs may stutter)", RiskLevel::disruptive,
      std::nullopt, nullptr, nullptr, {},
      {
          path("mesa_shader", "Mesa shader cache", nullptr, "~/.cache/mesa_shader_cache"),
          path("mesa_shader_db", "Mesa shader cache (database)", nullptr, "~/.cache/mesa_shader_cache_db"),
          path("nvidia_gl", "NVIDIA GL cache", nullptr, "~/.cache/nvidia/GLCache"),
          path("nvidia_compute", "NVIDIA compute cache", nullptr, "~/.nv/ComputeCache"),
          path("qt_shader", "Qt shader cache", nullptr, "~/.cache", "qtshadercache-*"),
          // The same caches of confined apps, in each one's own folder.
          path("mesa_shader_flatpak", "Mesa shader cache (Flatpak apps)", nullptr, "~/.var/app",
               "*/cache/mesa_shader_cache*"),
          path("nvidia_gl_flatpak", "NVIDIA GL cache (Flatpak apps)", nullptr, "~/.var/app", "*/cache/nvidia/GLCache"),
          path("qt_shader_flatpak", "Qt shader cache (Flatpak apps)", nullptr, "~/.var/app", "*/cache/qtshadercache-*"),
          path("mesa_shader_snap", "Mesa shader cache (snaps)", nullptr, "~/snap",
               "*/common/.cache/mesa_shader_cache*"),
          path("nvidia_gl_snap", "NVIDIA GL cache (snaps)", nullptr, "~/snap", "*/common/.cache/nvidia/GLCache"),
      },
      kRebuildingDesktop));
  // Never the running session's own logs (~/.xsession-errors, the current
  // Xorg.N.log): they are held open and would go on growing in the Trash.
  std::vector<PathSpec> logs = {
      path("xsession_old", "X session log (previous session)", nullptr, "~/.xsession-errors.old"),
      path("xorg_old", "Xorg logs (previous sessions)", nullptr, "~/.local/share/xorg", "*.log.old"),
      path("jetbrains_logs", "JetBrains IDE logs", nullptr, "~/.cache/JetBrains", "*/log"),
      path("vscode_logs", "VS Code logs", nullptr, "~/.config/Code/logs"),
      path("vscode_insiders_logs", "VS Code Insiders logs", nullptr, "~/.config/Code - Insiders/logs"),
      path("vscodium_logs", "VSCodium logs", nullptr, "~/.config/VSCodium/logs"),
      path("code_oss_logs", "Code - OSS logs", nullptr, "~/.config/Code - OSS/logs"),
      path("vscode_f_logs", "VS Code logs (Flatpak)", nullptr, "~/.var/app/com.visualstudio.code/config/Code/logs"),
      path("vscodium_f_logs", "VSCodium logs (Flatpak)", nullptr,
           "~/.var/app/com.vscodium.codium/config/VSCodium/logs"),
      path("vscodium_s_logs", "VSCodium logs (snap)", nullptr, "~/snap/codium", "[0-9]*/.config/VSCodium/logs"),
      path("code_oss_f_logs", "Code - OSS logs (Flatpak)", nullptr,
           "~/.var/app/com.visualstudio.code-oss/config/Code - OSS/logs"),
      path("claude_code_logs", "Claude Code logs", nullptr, "~/.cache/claude-cli-nodejs"),
      path("codex_logs", "Codex logs", nullptr, "~/.codex/log"),
  };
  // Adds one log row for each fork to the fixed list above, from the table that also gives the
  // cache rows, so the two cannot drift apart.
  for (const VSCodeFork& fork : kVSCodeForks) {
    // `*fork.channel` is the string's first character, which is zero when the string is empty, and
    // then the app is used. Cursor gives "cursor_logs" and Trae CN gives "trae_cn_logs"; with the
    // app alone, Trae CN would repeat "trae_logs".
    const std::string id = std::string(*fork.channel ? fork.channel : fork.app) + "_logs";
    // path() takes C strings, so the folder is joined in a temporary string. Its pointer is good
    // until the end of this statement and must not be kept beyond it.
    logs.push_back(path(id.c_str(), fork.logs, nullptr, ("~/.config/" + std::string(fork.folder) + "/logs").c_str()));
  }
  // Past logs are not written again, so this target declares goneForGood and no shelf, in braces
  // of its own, as none of the shared values fits. It has no app groups because each row has a
  // display name. `logs` is moved from here and must not be used afterwards.
  targets.push_back(target("app_logs", "Application logs", "Log files of past sessions (may remove useful diagnostics)",
                           RiskLevel::disruptive, std::nullopt, nullptr, nullptr, {}, std::move(logs),
                           {std::nullopt, ComesBack::goneForGood, CacheFamily::system}));
  // App caches, one app group per app, each in its native, Flatpak and Snap
  // form where the app ships one.
  targets.push_back(
      target("browser_caches", "Browser caches",
             "Chrome channels, Chromium and its forks, Firefox and its kin, Brave, Edge, Opera, Vivaldi, GNOME Web, "
             "qutebrowser, Falkon",
             RiskLevel::safe, RiskTier::rebuildsInstantly,
             "Your browsers' caches \u2014 they rebuild automatically as you browse.", "Clear browser caches",
             {{"chrome", "Chrome", true},
              {"chromium", "Chromium", true},
              {"firefox", "Firefox", true},
              {"brave", "Brave", true},
              {"edge", "Edge", true},
              {"opera", "Opera", true},
              {"vivaldi", "Vivaldi", true},
              {"ungoogled", "ungoogled-chromium", true},
              {"yandex", "Yandex Browser", true},
              {"thorium", "Thorium", true},
              {"librewolf", "LibreWolf", true},
              {"zen", "Zen", true},
              {"waterfox", "Waterfox", true},
              {"floorp", "Floorp", true},
              {"palemoon", "Pale Moon", true},
              {"epiphany", "GNOME Web", true},
              {"qutebrowser", "qutebrowser", true},
              {"falkon", "Falkon", true}},
             browserPaths(), {SweepShelf::appCaches, ComesBack::rebuildsHere, CacheFamily::browsers}));
  // Some rows, such as "zoom_logs" and the crash dumps, do not come back though the target as a
  // whole is declared as downloaded again; the subtitle says so. The groups must cover each `app`
  // that messagingPaths uses. Channels of Discord, Signal and Element are keys of their own, so a
  // new channel there needs a line here too.
  targets.push_back(
      target("messaging_caches", "Messaging app caches",
             "Slack, Discord, Teams, Telegram, Signal, Element, Thunderbird, Zoom; logs may be lost",
             RiskLevel::disruptive, RiskTier::largeRedownload,
             "Cached images and files from chat apps \u2014 they re-download when needed.", "Clear messaging caches",
             {{"slack", "Slack", true},
              {"discord", "Discord", true},
              {"teams", "Teams", true},
              {"telegram", "Telegram", true},
              {"signal", "Signal", true},
              {"zoom", "Zoom", true},
              {"discord_ptb", "Discord PTB", true},
              {"discord_canary", "Discord Canary", true},
              {"discord_development", "Discord Development", true},
              {"signal_beta", "Signal Beta", true},
              {"element", "Element", true},
              {"element_nightly", "Element Nightly", true},
              {"mattermost", "Mattermost", true},
              {"thunderbird", "Thunderbird", true},
              {"geary", "Geary", true},
              {"pidgin", "Pidgin", true},
              {"gajim", "Gajim", true}},
             messagingPaths(), {SweepShelf::redownloads, ComesBack::downloadsAgain, CacheFamily::messaging}));
  // A target with a single app still has a group, since its rows carry the key "spotify" and no
  // display name. Tier, narration and strategy are left empty here.
  targets.push_back(target("music_streaming", "Music & streaming caches",
                           "Spotify (offline content will need re-download)", RiskLevel::disruptive, std::nullopt,
                           nullptr, nullptr, {{"spotify", "Spotify", true}}, musicPaths(),
                           {SweepShelf::redownloads, ComesBack::downloadsAgain, CacheFamily::media}));
  // Risk and tier answer different questions. The level is safe because the caches can be had
  // again, while the tier says that getting them may take a large download. The rows also include
  // the temporary folders of Wine prefixes, spread over the Steam, Heroic, Lutris, Wine and
  // Bottles groups.
  targets.push_back(target(
      "gaming_caches", "Gaming caches", "Steam, Heroic, Lutris, Wine, winetricks & Bottles shader/download cache",
      RiskLevel::safe, RiskTier::largeRedownload,
      "Game shader and download caches \u2014 they rebuild or download again the next time you play.",
      "Clear game caches",
      {{"steam", "Steam", true},
       {"heroic", "Heroic", true},
       {"lutris", "Lutris", true},
       {"wine", "Wine", true},
       {"bottles", "Bottles", true},
       {"prism", "Prism Launcher", true},
       {"retroarch", "RetroArch", true}},
      gamingPaths(), {SweepShelf::redownloads, ComesBack::downloadsAgain, CacheFamily::media}));
  // The shelf is the developer one but the data is rebuilt here, so neither the desktop's nor the
  // package tools' shared value fits. Each `app` in kVSCodeForks has its line in this list, and
  // "vscode_forks" stands for the forks that are found by pattern alone.
  targets.push_back(
      target("ide_caches", "Code editor caches",
             "VS Code and its forks (VSCodium, Cursor, Windsurf, Kiro, Trae, Void), Zed, Sublime, JetBrains",
             RiskLevel::safe, RiskTier::rebuildsInstantly,
             "Code-editor caches and indexes \u2014 rebuilt automatically on next launch.", "Clear editor caches",
             {{"vscode", "VS Code", true},
              {"vscode_insiders", "VS Code Insiders", true},
              {"vscodium", "VSCodium", true},
              {"vscodium_insiders", "VSCodium Insiders", true},
              {"code_oss", "Code - OSS", true},
              {"cursor", "Cursor", true},
              {"windsurf", "Windsurf", true},
              {"kiro", "Kiro", true},
              {"trae", "Trae", true},
              {"void", "Void", true},
              {"positron", "Positron", true},
              {"antigravity", "Antigravity", true},
              {"pearai", "PearAI", true},
              {"qoder", "Qoder", true},
              {"vscode_forks", "Other VS Code forks", true},
              {"zed", "Zed", true},
              {"sublime", "Sublime Text", true},
              {"jetbrains", "JetBrains IDEs", true}},
             editorPaths(), {SweepShelf::developer, ComesBack::rebuildsHere, CacheFamily::developer}));
  targets.push_back(target("productivity_caches", "Productivity app caches", "Obsidian", RiskLevel::safe, std::nullopt,
                           nullptr, nullptr, {{"obsidian", "Obsidian", true}}, productivityPaths(), kRebuildingApp));
  // The cache lies inside the synced folder itself, next to the user's files, so the row names the
  // hidden subfolder exactly. A template that stopped at "~/Dropbox" would take those files too.
  targets.push_back(target("cloud_storage_caches", "Cloud storage caches", "Dropbox sync cache", RiskLevel::safe,
                           std::nullopt, nullptr, nullptr, {{"dropbox", "Dropbox", true}},
                           {
                               path("dropbox_cache", nullptr, "dropbox", "~/Dropbox/.dropbox.cache"),
                           },
                           kRebuildingApp));
  targets.push_back(target("desktop_app_caches", "Desktop app caches",
                           "Map imagery and tiles, album art, video and podcast thumbnails, feed reader caches, "
                           "the web views of other apps",
                           RiskLevel::safe, std::nullopt, nullptr, nullptr,
                           {{"google_earth", "Google Earth", true},
                            {"rhythmbox", "Rhythmbox", true},
                            {"lollypop", "Lollypop", true},
                            {"vlc", "VLC", true},
                            {"kodi", "Kodi", true},
                            {"liferea", "Liferea", true},
                            {"podcasts", "Podcasts", true},
                            {"amberol", "Amberol", true},
                            {"elisa", "Elisa", true},
                            {"strawberry", "Strawberry", true},
                            {"clementine", "Clementine", true},
                            {"quodlibet", "Quod Libet", true},
                            {"cantata", "Cantata", true},
                            {"shortwave", "Shortwave", true},
                            {"kasts", "Kasts", true},
                            {"cozy", "Cozy", true},
                            {"marble", "Marble", true},
                            {"josm", "JOSM", true},
                            {"viking", "Viking", true},
                            {"qgis", "QGIS", true},
                            {"gftp", "gFTP", true},
                            {"chromium_apps", "Other Electron and Chromium apps", true},
                            {"webkit", "Other apps' web views (WebKitGTK)", true},
                            {"qtwebengine", "Other apps' web views (Qt WebEngine)", true}},
                           desktopAppPaths(), {SweepShelf::appCaches, ComesBack::rebuildsHere, CacheFamily::media}));
  // Downloaded models, developer tool caches, creative apps.
  std::vector<PathSpec> modelPaths = {
      path("ollama_models", nullptr, "ollama", "~/.ollama/models"),
      path("lm_studio_models", nullptr, "lm_studio", "~/.cache/lm-studio/models"),
      path("lm_studio_home_models", nullptr, "lm_studio", "~/.lmstudio/models"),
      path("tabby_models", nullptr, "tabby", "~/.tabby/models"),
  };
  // The browsers' models join the fixed rows above. The vector that the call returns lives as long
  // as the loop does, so its rows can be moved out and need not be copied.
  for (PathSpec& spec : browserModelPaths()) modelPaths.push_back(std::move(spec));
  // The browser groups have keys ending in "_ai", apart from those in browser_caches, though some
  // display names are the same. The level is disruptive because a model the user brought in by
  // hand can lie in the same folders as the downloaded ones, and no download brings that one back.
  targets.push_back(target("local_llm_models", "Local LLM models",
                           "Ollama, LM Studio & Tabby models, browsers' on-device AI (models you imported yourself "
                           "cannot be downloaded again)",
                           RiskLevel::disruptive, RiskTier::largeRedownload,
                           "AI models you downloaded in Ollama, LM Studio or Tabby, and those browsers fetch for their "
                           "on-device features \u2014 they can be downloaded again, but that takes time and bandwidth; "
                           "models you imported yourself cannot be.",
                           "Remove unused models (ollama rm; LM Studio's My Models)",
                           {{"ollama", "Ollama", true},
                            {"lm_studio", "LM Studio", true},
                            {"chrome_ai", "Chrome", true},
                            {"chromium_ai", "Chromium", true},
                            {"edge_ai", "Edge", true},
                            {"brave_ai", "Brave", true},
                            {"vivaldi_ai", "Vivaldi", true},
                            {"opera_ai", "Opera", true},
                            {"browsers_ai", "Other browsers", true},
                            {"tabby", "Tabby", true}},
                           std::move(modelPaths), kDownloadedModels));
  // Hugging Face has three rows, for hub, xet and datasets, and not one for
  // "~/.cache/huggingface", because the login token is kept in that folder by default and would go
  // with it.
  targets.push_back(target("ml_framework_caches", "ML framework caches", "Hugging Face, PyTorch, Transformers, Whisper",
                           RiskLevel::disruptive, RiskTier::largeRedownload,
                           "Models and datasets downloaded by Hugging Face, PyTorch and Whisper \u2014 they can be "
                           "downloaded again, but that takes time and bandwidth, and offline use stops until they are.",
                           "Remove downloaded model caches; they re-download on next use",
                           {{"huggingface", "Hugging Face", true},
                            {"pytorch", "PyTorch", true},
                            {"transformers", "Transformers", true},
                            {"whisper", "Whisper", true}},
                           {
                               path("huggingface_hub_cache", nullptr, "huggingface", "~/.cache/huggingface/hub"),
                               path("huggingface_xet_cache", nullptr, "huggingface", "~/.cache/huggingface/xet"),
                               path("huggingface_datasets", nullptr, "huggingface", "~/.cache/huggingface/datasets"),
                               path("torch_cache", nullptr, "pytorch", "~/.cache/torch"),
                               path("transformers_cache", nullptr, "transformers", "~/.cache/transformers"),
                               path("whisper_cache", nullptr, "whisper", "~/.cache/whisper"),
                           },
                           kDownloadedModels));
  // Poetry's virtualenvs live beside its caches and are never listed.
  targets.push_back(target("python_tools", "Python package caches", "pip, uv, Poetry, Ruff", RiskLevel::disruptive,
                           RiskTier::largeRedownload,
                           "The download and wheel caches of pip, uv and Poetry and Ruff's lint cache \u2014 your "
                           "environments keep working; packages download again on the next install.",
                           "pip cache purge; uv cache clean; ruff clean", {},
                           {
                               path("pip_cache", "pip (cache)", nullptr, "~/.cache/pip"),
                               path("uv", "uv", nullptr, "~/.cache/uv"),
                               path("poetry_cache", "Poetry", nullptr, "~/.cache/pypoetry/cache"),
                               path("poetry_artifacts", "Poetry artifacts", nullptr, "~/.cache/pypoetry/artifacts"),
                               path("pipenv", "Pipenv", nullptr, "~/.cache/pipenv"),
                               path("ruff", "Ruff", nullptr, "~/.cache/ruff"),
                           },
                           kDownloadedTool));
  // Two entries are finer than the rest. Deno's cache is listed with "location_data" excluded,
  // where Deno keeps what scripts have stored. Playwright's browsers have a row each:
  // "chromium-[0-9]*" wants a digit after the hyphen, so it does not fit
  // "chromium_headless_shell-1100", which its own row matches. A browser build of another name in
  // "~/.cache/ms-playwright" is left out until it gets a row.
  targets.push_back(target(
      "javascript_tools", "JavaScript package caches", "npm, Yarn, pnpm, Bun, Deno, Playwright browser builds",
      RiskLevel::disruptive, RiskTier::largeRedownload,
      "Packages and test browsers that npm, Yarn, pnpm, Bun, Deno and Playwright downloaded \u2014 they download again "
      "on your next install (npx playwright install for the browsers).",
      "npm cache clean --force; npx playwright uninstall --all", {},
      {
          path("npm_cacache", "npm (cacache)", nullptr, "~/.npm/_cacache"),
          path("npx", "npx packages", nullptr, "~/.npm/_npx"),
          path("yarn_cache", "Yarn (cache)", nullptr, "~/.cache/yarn"),
          path("yarn_berry", "Yarn (Berry)", nullptr, "~/.yarn/berry/cache"),
          path("pnpm_cache", "pnpm (metadata)", nullptr, "~/.cache/pnpm"),
          path("pnpm_store", "pnpm store", nullptr, "~/.local/share/pnpm/store"),
          path("bun", "Bun", nullptr, "~/.bun/install/cache"),
          path("deno_cache", "Deno (cache)", nullptr, "~/.cache/deno", nullptr, {"location_data"}),
          path("playwright_chromium", "Playwright Chromium", nullptr, "~/.cache/ms-playwright", "chromium-[0-9]*"),
          path("playwright_headless_shell", "Playwright headless shell", nullptr, "~/.cache/ms-playwright",
               "chromium_headless_shell-[0-9]*"),
          path("playwright_firefox", "Playwright Firefox", nullptr, "~/.cache/ms-playwright", "firefox-[0-9]*"),
          path("playwright_webkit", "Playwright WebKit", nullptr, "~/.cache/ms-playwright", "webkit-[0-9]*"),
          path("playwright_ffmpeg", "Playwright FFmpeg", nullptr, "~/.cache/ms-playwright", "ffmpeg-[0-9]*"),
          path("cypress", "Cypress", nullptr, "~/.cache/Cypress"),
          path("puppeteer", "Puppeteer browsers", nullptr, "~/.cache/puppeteer"),
          path("node_gyp", "node-gyp headers", nullptr, "~/.cache/node-gyp"),
          path("electron_dl", "Electron downloads", nullptr, "~/.cache/electron"),
          path("typescript", "TypeScript type downloads", nullptr, "~/.cache/typescript"),
          path("node_gyp_old", "node-gyp headers (old location)", nullptr, "~/.node-gyp"),
          path("electron_gyp", "Electron headers", nullptr, "~/.electron-gyp"),
          path("nvm_cache", "nvm downloads", nullptr, "~/.nvm/.cache"),
          path("corepack", "Corepack package managers", nullptr, "~/.cache/node/corepack"),
          path("selenium", "Selenium drivers and browsers", nullptr, "~/.cache/selenium"),
          // The packages and providers OpenCode installs for itself; its
          // sessions are in ~/.local/share/opencode.
          path("opencode_cache", "OpenCode packages", nullptr, "~/.cache/opencode"),
      },
      kDownloadedTool));
  // Downloads and caches are named one by one, so the settings files beside them in "~/.gradle"
  // and "~/.m2" are in no row. The strategy text has the Gradle daemons stopped first, since a
  // running daemon works with files in those caches.
  targets.push_back(
      target("java_android", "Java & Android caches", "Gradle caches and wrapper downloads, Maven, Android SDK",
             RiskLevel::disruptive, RiskTier::largeRedownload,
             "Gradle caches, downloaded Gradle versions and Android build caches \u2014 re-downloaded on your next "
             "build.",
             "Stop Gradle daemons (gradle --stop), then clear Gradle and Android caches", {},
             {
                 path("gradle", "Gradle", nullptr, "~/.gradle/caches"),
                 path("gradle_wrapper_dists", "Gradle Wrapper Distributions", nullptr, "~/.gradle/wrapper/dists"),
                 path("android", "Android SDK", nullptr, "~/.android/cache"),
                 path("maven", "Maven repository", nullptr, "~/.m2/repository"),
                 path("coursier", "Coursier", nullptr, "~/.cache/coursier"),
                 path("ivy", "Ivy cache", nullptr, "~/.ivy2/cache"),
                 path("maven_wrapper", "Maven wrapper downloads", nullptr, "~/.m2/wrapper/dists"),
                 path("android_build_cache", "Android build cache (old)", nullptr, "~/.android/build-cache"),
                 path("sdkman_archives", "SDKMAN! downloads", nullptr, "~/.sdkman/archives"),
                 path("sdkman_tmp", "SDKMAN! temporary files", nullptr, "~/.sdkman/tmp"),
             },
             kDownloadedTool));
  // Go's module cache is read-only on purpose: the clean moves it whole.
  targets.push_back(
      target("rust_go", "Rust & Go caches", "Cargo registry, Go build and module caches", RiskLevel::disruptive,
             RiskTier::largeRedownload,
             "Crates Cargo downloaded and Go's build cache \u2014 re-downloaded or rebuilt on your next compile.",
             "Clear Cargo registry downloads; go clean -cache", {},
             {
                 path("cargo_registry_cache", "Cargo Registry Cache", nullptr, "~/.cargo/registry/cache"),
                 path("cargo_registry_src", "Cargo Registry Source", nullptr, "~/.cargo/registry/src"),
                 path("cargo_git", "Cargo Git Checkouts", nullptr, "~/.cargo/git/checkouts"),
                 path("cargo_registry_index", "Cargo Registry Index", nullptr, "~/.cargo/registry/index"),
                 path("cargo_git_db", "Cargo Git Repositories", nullptr, "~/.cargo/git/db"),
                 path("rustup_downloads", "rustup downloads", nullptr, "~/.rustup/downloads"),
                 path("rustup_tmp", "rustup temporary files", nullptr, "~/.rustup/tmp"),
                 path("go_build_cache", "Go Build (cache)", nullptr, "~/.cache/go-build"),
                 path("go_mod_cache", "Go module cache", nullptr, "~/go/pkg/mod"),
                 path("gopls", "gopls cache", nullptr, "~/.cache/gopls"),
                 path("golangci_lint", "golangci-lint cache", nullptr, "~/.cache/golangci-lint"),
             },
             kDownloadedTool));
  targets.push_back(
      target("other_dev_tools", "Other dev tool caches", "Homebrew, Composer, Gem, Dart & Flutter, NuGet, Swift PM",
             RiskLevel::disruptive, RiskTier::largeRedownload,
             "Downloads kept by Homebrew, Composer, RubyGems, Dart/Flutter, NuGet and Swift PM \u2014 "
             "fetched again when a tool next needs them.",
             "brew cleanup; clear tool download caches", {},
             {
                 path("homebrew", "Homebrew", nullptr, "~/.cache/Homebrew"),
                 path("composer_home", "Composer (home)", nullptr, "~/.composer/cache"),
                 path("composer_cache", "Composer", nullptr, "~/.cache/composer"),
                 path("gem", "Ruby Gems", nullptr, "~/.gem/ruby", "*/cache"),
                 path("pub_cache", "Dart & Flutter packages", nullptr, "~/.pub-cache/hosted"),
                 path("nuget_packages", "NuGet packages", nullptr, "~/.nuget/packages"),
                 path("nuget_http", "NuGet HTTP cache", nullptr, "~/.local/share/NuGet/http-cache"),
                 path("nuget_v3", "NuGet HTTP cache (old)", nullptr, "~/.local/share/NuGet/v3-cache"),
                 path("swift_pm", "Swift Package Manager", nullptr, "~/.cache/org.swift.swiftpm"),
                 path("pre_commit", "pre-commit", nullptr, "~/.cache/pre-commit"),
                 path("yay", "yay (AUR builds)", nullptr, "~/.cache/yay"),
                 path("paru", "paru (AUR builds)", nullptr, "~/.cache/paru/clone"),
                 path("minikube", "minikube downloads", nullptr, "~/.minikube/cache"),
                 path("cabal_packages", "Cabal packages", nullptr, "~/.cache/cabal/packages"),
                 path("cabal_packages_old", "Cabal packages (old location)", nullptr, "~/.cabal/packages"),
                 path("opam_downloads", "opam downloads", nullptr, "~/.opam/download-cache"),
                 path("helm", "Helm repository cache", nullptr, "~/.cache/helm"),
                 path("bazelisk", "Bazel downloads", nullptr, "~/.cache/bazelisk"),
                 path("platformio", "PlatformIO downloads", nullptr, "~/.platformio/.cache"),
                 path("arduino_staging", "Arduino downloads", nullptr, "~/.arduino15/staging"),
                 // Made again each session; never its projects, todos or settings.
                 path("claude_code_snapshots", "Claude Code shell snapshots", nullptr, "~/.claude/shell-snapshots"),
                 path("claude_code_flags", "Claude Code feature flags", nullptr, "~/.claude/statsig"),
                 path("aider_caches", "Aider caches", nullptr, "~/.aider/caches"),
                 // The language server each editor plugin downloads for itself.
                 path("codeium_bin", "Codeium language server downloads", nullptr, "~/.codeium/bin"),
             },
             kDownloadedTool));
  // The same three values as ide_caches: the developer shelf, with content that is made again
  // here. What a compiler cache holds is computed and not downloaded, so the price of clearing it
  // is a slower next build.
  targets.push_back(target("build_caches", "Compiler caches",
                           "ccache, sccache, clangd, C/C++ IntelliSense and Continue indexes", RiskLevel::safe,
                           std::nullopt, nullptr, nullptr, {},
                           {
                               path("ccache", "ccache", nullptr, "~/.cache/ccache"),
                               path("ccache_old", "ccache (old location)", nullptr, "~/.ccache"),
                               path("sccache", "sccache", nullptr, "~/.cache/sccache"),
                               path("clangd", "clangd index", nullptr, "~/.cache/clangd"),
                               path("cpptools", "C/C++ IntelliSense cache", nullptr, "~/.cache/vscode-cpptools"),
                               path("zig", "Zig build cache", nullptr, "~/.cache/zig"),
                               path("bazel", "Bazel build outputs", nullptr, "~/.cache/bazel"),
                               path("arduino_build", "Arduino build cache", nullptr, "~/.cache/arduino"),
                               // Continue's index of the code it was opened on; its
                               // sessions and settings stay.
                               path("continue_index", "Continue code index", nullptr, "~/.continue/index"),
                           },
                           {SweepShelf::developer, ComesBack::rebuildsHere, CacheFamily::developer}));
  targets.push_back(target(
      "creative_caches", "Creative app caches", "darktable and Shotwell thumbnails, GIMP's swap (rebuilt on demand)",
      RiskLevel::disruptive, std::nullopt, nullptr, nullptr,
      {{"darktable", "darktable", true}, {"gimp", "GIMP", true}, {"shotwell", "Shotwell", true}},
      {
          path("darktable_mipmaps", nullptr, "darktable", "~/.cache/darktable", "mipmaps-*"),
          path("darktable_f_mipmaps", nullptr, "darktable", "~/.var/app/org.darktable.Darktable/cache/darktable",
               "mipmaps-*"),
          // GIMP's swap and temporary files; its brushes and settings stay.
          path("gimp_tmp", nullptr, "gimp", "~/.config/GIMP", "*/tmp"),
          path("gimp_swap", nullptr, "gimp", "~/.cache/gimp"),
          path("gimp_f_tmp", nullptr, "gimp", "~/.var/app/org.gimp.GIMP/config/GIMP", "*/tmp"),
          path("gimp_f_swap", nullptr, "gimp", "~/.var/app/org.gimp.GIMP/cache/gimp"),
          // Thumbnails only: the photo library is in ~/.local/share/shotwell.
          path("shotwell_thumbs", nullptr, "shotwell", "~/.cache/shotwell"),
          path("shotwell_f_thumbs", nullptr, "shotwell", "~/.var/app/org.gnome.Shotwell/cache/shotwell"),
      },
      {SweepShelf::appCaches, ComesBack::rebuildsHere, CacheFamily::media}));

  // Done in one pass once the list is complete, because target() does not know the distribution; a
  // target pushed after this loop would not get the value. In a Flatpak build the field is true
  // for each target, whatever its paths are, and otherwise it is false.
  for (Target& t : targets) t.requiresPermission = distribution == DistributionMode::flatpak;
  return targets;
}

}  // namespace bm
