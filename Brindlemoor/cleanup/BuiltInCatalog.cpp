#include "cleanup/BuiltInCatalog.h"

#include <utility>

#include "platform/SystemNames.h"

namespace bm {
namespace {

namespace texts = systemNames::catalogue;

std::optional<std::string> optional(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

PathSpec path(const char* id, const char* name, const char* app, const char* templatePath,
              const char* pattern = nullptr, std::vector<std::string> exclude = {}) {
  return PathSpec{id, optional(name), optional(app), templatePath, optional(pattern), std::move(exclude), true};
}

Target target(const char* id, const char* title, const char* subtitle, RiskLevel risk, std::optional<RiskTier> tier,
              const char* narration, const char* reclaimStrategy, std::vector<AppGroup> apps,
              std::vector<PathSpec> paths) {
  return Target{id,
                title,
                subtitle,
                risk,
                false,
                std::move(apps),
                std::move(paths),
                0,
                true,
                false,
                optional(narration),
                optional(reclaimStrategy),
                tier};
}

// One XDG base folder of an install. A Snap's config and data live in each
// kept revision ("~/snap/<name>/<rev>/.config"); "current" is a link, so the
// revision is a pattern component and the template stops above it.
struct Base {
  std::string root;     // template: no wildcard
  std::string pattern;  // components between the root and the app's folder; may be empty
};

// Where one way of installing keeps its cache, config and data, and the
// infix of its path ids ("" native, "_f" Flatpak, "_s" Snap).
struct Install {
  std::string infix;
  Base cache, config, data;
};

Install native() {
  return {"", {"~/.cache", ""}, {"~/.config", ""}, {"~/.local/share", ""}};
}

Install flatpak(const std::string& id) {
  const std::string root = "~/.var/app/" + id;
  return {"_f", {root + "/cache", ""}, {root + "/config", ""}, {root + "/data", ""}};
}

Install snap(const std::string& name) {
  const std::string root = "~/snap/" + name;
  return {"_s", {root + "/common/.cache", ""}, {root, "[0-9]*/.config"}, {root, "[0-9]*/.local/share"}};
}

// The paths of one target, filled by the helpers below.
class Paths {
 public:
  // `folder` lies in `base`; `pattern` selects below it.
  void add(const std::string& id, const std::string& app, const Base& base, const std::string& folder,
           const std::string& pattern = {}) {
    std::string templatePath = base.root;
    std::string glob = base.pattern;
    if (glob.empty()) {
      if (!folder.empty()) templatePath += "/" + folder;
      glob = pattern;
    } else {
      if (!folder.empty()) glob += "/" + folder;
      if (!pattern.empty()) glob += "/" + pattern;
    }
    list_.push_back(
        PathSpec{id, std::nullopt, app, templatePath, glob.empty() ? std::nullopt : std::optional(glob), {}, true});
  }
  void add(PathSpec spec) { list_.push_back(std::move(spec)); }

  // A Chromium-based browser: each profile's Cache and Code Cache in
  // `cache` (~/.cache/K), its GPU and shader caches in `config` (~/.config/C).
  void chromium(const std::string& app, const Install& at, const std::string& cache, const std::string& config) {
    const std::string id = app + at.infix;
    add(id + "_cache", app, at.cache, cache);
    add(id + "_gpu", app, at.config, config, "*/GPUCache");
    add(id + "_shader", app, at.config, config + "/ShaderCache");
    add(id + "_grshader", app, at.config, config + "/GrShaderCache");
  }

  // An Electron app whose user-data folder is `folder` in `base`;
  // messaging apps also keep their service workers' caches.
  void electron(const std::string& app, const std::string& infix, const Base& base, const std::string& folder,
                bool serviceWorkers = false) {
    const std::string id = app + infix;
    add(id + "_cache", app, base, folder + "/Cache");
    add(id + "_code", app, base, folder + "/Code Cache");
    add(id + "_gpu", app, base, folder + "/GPUCache");
    if (serviceWorkers) add(id + "_sw", app, base, folder + "/Service Worker/CacheStorage");
  }
  void electron(const std::string& app, const Install& at, const std::string& folder, bool serviceWorkers = false) {
    electron(app, at.infix, at.config, folder, serviceWorkers);
  }

  // An editor of the VS Code family with user-data folder `folder` in the
  // config base; its User folder is never touched.
  void vscode(const std::string& app, const Install& at, const std::string& folder) {
    const std::string id = app + at.infix;
    add(id + "_cache", app, at.config, folder + "/Cache");
    add(id + "_cached_data", app, at.config, folder + "/CachedData");
    add(id + "_cached_vsixs", app, at.config, folder + "/CachedExtensionVSIXs");
    add(id + "_code_cache", app, at.config, folder + "/Code Cache");
    add(id + "_gpu_cache", app, at.config, folder + "/GPUCache");
  }

  // Steam's four caches below the Steam folder `root`; never steamapps/common,
  // compatdata or userdata.
  void steam(const std::string& prefix, const std::string& root) {
    const Base base{root, ""};
    add(prefix + "_appcache", "steam", base, "appcache");
    add(prefix + "_depotcache", "steam", base, "depotcache");
    add(prefix + "_shadercache", "steam", base, "steamapps/shadercache");
    add(prefix + "_htmlcache", "steam", base, "config/htmlcache");
  }

  std::vector<PathSpec> take() { return std::move(list_); }

 private:
  std::vector<PathSpec> list_;
};

std::vector<PathSpec> browserPaths() {
  Paths p;
  p.chromium("chrome", native(), "google-chrome", "google-chrome");
  p.add(path("chrome_beta_cache", "Chrome Beta", "chrome", "~/.cache/google-chrome-beta"));
  p.add(path("chrome_dev_cache", "Chrome Dev", "chrome", "~/.cache/google-chrome-unstable"));
  p.chromium("chrome", flatpak("com.google.Chrome"), "google-chrome", "google-chrome");
  p.chromium("chromium", native(), "chromium", "chromium");
  p.chromium("chromium", flatpak("org.chromium.Chromium"), "chromium", "chromium");
  // The Chromium snap keeps its profiles in common/, beside its cache.
  p.add("chromium_s_cache", "chromium", snap("chromium").cache, "chromium");
  p.add("chromium_s_gpu", "chromium", {"~/snap/chromium/common", ""}, "chromium", "*/GPUCache");
  for (const Install& at : {native(), flatpak("org.mozilla.firefox"), snap("firefox")}) {
    const std::string id = "firefox" + at.infix;
    p.add(id + "_profile_cache", "firefox", at.cache, "mozilla/firefox", "*/cache2");
    p.add(id + "_startup", "firefox", at.cache, "mozilla/firefox", "*/startupCache");
  }
  p.chromium("brave", native(), "BraveSoftware/Brave-Browser", "BraveSoftware/Brave-Browser");
  p.chromium("brave", flatpak("com.brave.Browser"), "BraveSoftware/Brave-Browser", "BraveSoftware/Brave-Browser");
  p.add("brave_s_cache", "brave", snap("brave").cache, "BraveSoftware/Brave-Browser");
  p.chromium("edge", native(), "microsoft-edge", "microsoft-edge");
  p.add("edge_beta_cache", "edge", native().cache, "microsoft-edge-beta");
  p.add("edge_dev_cache", "edge", native().cache, "microsoft-edge-dev");
  p.chromium("edge", flatpak("com.microsoft.Edge"), "microsoft-edge", "microsoft-edge");
  p.add("opera_cache", "opera", native().cache, "opera");
  p.chromium("vivaldi", native(), "vivaldi", "vivaldi");
  p.chromium("vivaldi", flatpak("com.vivaldi.Vivaldi"), "vivaldi", "vivaldi");
  return p.take();
}

std::vector<PathSpec> messagingPaths() {
  Paths p;
  for (const Install& at : {native(), flatpak("com.slack.Slack"), snap("slack")})
    p.electron("slack", at, "Slack", true);
  for (const Install& at : {native(), flatpak("com.discordapp.Discord"), snap("discord")})
    p.electron("discord", at, "discord");
  // The discontinued Microsoft client, then teams-for-linux in its three forms.
  p.electron("teams", native(), "Microsoft/Microsoft Teams");
  p.electron("teams", "_tfl", native().config, "teams-for-linux/Partitions/teams-4-linux");
  p.electron("teams", flatpak("com.github.IsmaelMartinez.teams_for_linux"), "teams-for-linux/Partitions/teams-4-linux");
  p.electron("teams", snap("teams-for-linux"), "teams-for-linux/Partitions/teams-4-linux");
  // Only tdata/user_data holds caches; the rest of tdata is the account.
  for (const Install& at : {native(), flatpak("org.telegram.desktop"), snap("telegram-desktop")}) {
    const std::string id = "telegram" + at.infix;
    p.add(id + "_cache", "telegram", at.data, "TelegramDesktop/tdata", "user_data/cache");
    p.add(id + "_media_cache", "telegram", at.data, "TelegramDesktop/tdata", "user_data/media_cache");
  }
  for (const Install& at : {native(), flatpak("org.signal.Signal"), snap("signal-desktop")})
    p.electron("signal", at, "Signal");
  p.add(path("zoom_logs", nullptr, "zoom", "~/.zoom/logs"));
  return p.take();
}

std::vector<PathSpec> musicPaths() {
  Paths p;
  for (const Install& at : {native(), flatpak("com.spotify.Client"), snap("spotify")})
    p.add("spotify" + at.infix + "_cache", "spotify", at.cache, "spotify");
  return p.take();
}

std::vector<PathSpec> gamingPaths() {
  Paths p;
  // Never through ~/.steam/steam or ~/.steam/root: both are links.
  p.steam("steam", "~/.local/share/Steam");
  p.steam("steam_deb", "~/.steam/debian-installation");
  p.steam("steam_f", "~/.var/app/com.valvesoftware.Steam/.local/share/Steam");
  p.steam("steam_s", "~/snap/steam/common/.local/share/Steam");
  p.electron("heroic", native(), "heroic");
  p.electron("heroic", flatpak("com.heroicgameslauncher.hgl"), "heroic");
  p.add("lutris_cache", "lutris", native().cache, "lutris");
  p.add("lutris_f_cache", "lutris", flatpak("net.lutris.Lutris").cache, "lutris");
  return p.take();
}

std::vector<PathSpec> editorPaths() {
  Paths p;
  // No path for the code snap: a classic snap keeps the real home folder, so
  // its caches are taken to be those of ~/.config/Code.
  p.vscode("vscode", native(), "Code");
  p.vscode("vscode", flatpak("com.visualstudio.code"), "Code");
  p.vscode("vscode_insiders", native(), "Code - Insiders");
  for (const Install& at : {native(), flatpak("com.vscodium.codium"), snap("codium")})
    p.vscode("vscodium", at, "VSCodium");
  p.vscode("cursor", native(), "Cursor");
  p.vscode("windsurf", native(), "Windsurf");
  p.add("zed_cache", "zed", native().cache, "zed");
  p.add("zed_f_cache", "zed", flatpak("dev.zed.Zed").cache, "zed");
  p.add("sublime4", "sublime", native().cache, "sublime-text");
  p.add("sublime3", "sublime", native().cache, "sublime-text-3");
  // Only Sublime's own folders: the container's cache also holds the
  // fontconfig cache another target measures.
  p.add("sublime_f_cache", "sublime", flatpak("com.sublimetext.three").cache, "", "sublime-text*");
  // Caches and indexes only: each product folder also keeps LocalHistory.
  p.add("jetbrains_caches", "jetbrains", native().cache, "JetBrains", "*/caches");
  p.add("jetbrains_index", "jetbrains", native().cache, "JetBrains", "*/index");
  p.add("jetbrains_studio_caches", "jetbrains", native().cache, "Google", "AndroidStudio*/caches");
  p.add("jetbrains_studio_index", "jetbrains", native().cache, "Google", "AndroidStudio*/index");
  return p.take();
}

std::vector<PathSpec> productivityPaths() {
  Paths p;
  for (const Install& at : {native(), flatpak("md.obsidian.Obsidian"), snap("obsidian")})
    p.electron("obsidian", at, "obsidian");
  return p.take();
}

}  // namespace

std::vector<Target> buildBuiltInCatalog(DistributionMode distribution) {
  std::vector<Target> targets;
  targets.reserve(22);
  // Desktop caches, indexes and logs.
  targets.push_back(target("system_quicklook", texts::thumbnailsTitle, "Preview thumbnails (regenerate on demand)",
                           RiskLevel::safe, std::nullopt, nullptr, nullptr, {},
                           {
                               path("thumbnails", "Thumbnails", nullptr, "~/.cache/thumbnails"),
                               path("thumbnails_legacy", "Thumbnails (old location)", nullptr, "~/.thumbnails"),
                           }));
  targets.push_back(target("system_icon_caches", "Icon caches", texts::iconCachesSubtitle, RiskLevel::disruptive,
                           std::nullopt, nullptr, nullptr, {},
                           {
                               path("kde_icon_cache", "KDE icon cache", nullptr, "~/.cache/icon-cache.kcache"),
                               path("ksycoca6", "KDE app menu cache", nullptr, "~/.cache", "ksycoca6_*"),
                               path("ksycoca5", "KDE app menu cache (Plasma 5)", nullptr, "~/.cache", "ksycoca5_*"),
                           }));
  targets.push_back(target(
      "system_font_caches", "Font caches", "Font registration caches (may require logout/restart)",
      RiskLevel::disruptive, std::nullopt, nullptr, nullptr, {},
      {
          path("fontconfig", "Fontconfig cache", nullptr, "~/.cache/fontconfig"),
          path("fontconfig_flatpak", "Fontconfig cache (Flatpak apps)", nullptr, "~/.var/app", "*/cache/fontconfig"),
      }));
  targets.push_back(target("system_search_index", texts::searchIndexTitle, texts::searchIndexSubtitle,
                           RiskLevel::disruptive, std::nullopt, nullptr, nullptr, {},
                           {
                               path("tracker3", "GNOME search index", nullptr, "~/.cache/tracker3"),
                               path("baloo", "KDE search index", nullptr, "~/.local/share/baloo"),
                           }));
  targets.push_back(target("apple_services", texts::serviceCachesTitle, texts::serviceCachesSubtitle, RiskLevel::safe,
                           std::nullopt, nullptr, nullptr, {},
                           {
                               path("gnome_software", "GNOME Software", nullptr, "~/.cache/gnome-software"),
                               path("discover", "KDE Discover", nullptr, "~/.cache/discover"),
                               path("map_tiles", "Map tiles", nullptr, "~/.cache/shumate"),
                           }));
  targets.push_back(
      target("webkit_caches", texts::shaderCachesTitle, texts::shaderCachesSubtitle, RiskLevel::disruptive,
             std::nullopt, nullptr, nullptr, {},
             {
                 path("mesa_shader", "Mesa shader cache", nullptr, "~/.cache/mesa_shader_cache"),
                 path("mesa_shader_db", "Mesa shader cache (database)", nullptr, "~/.cache/mesa_shader_cache_db"),
                 path("nvidia_gl", "NVIDIA GL cache", nullptr, "~/.cache/nvidia/GLCache"),
                 path("nvidia_compute", "NVIDIA compute cache", nullptr, "~/.nv/ComputeCache"),
                 path("qt_shader", "Qt shader cache", nullptr, "~/.cache", "qtshadercache-*"),
             }));
  // Never the running session's own logs (~/.xsession-errors, the current
  // Xorg.N.log): they are held open and would go on growing in the Trash.
  targets.push_back(target(
      "app_logs", "Application logs", texts::logsSubtitle, RiskLevel::disruptive, std::nullopt, nullptr, nullptr, {},
      {
          path("xsession_old", "X session log (previous session)", nullptr, "~/.xsession-errors.old"),
          path("xorg_old", "Xorg logs (previous sessions)", nullptr, "~/.local/share/xorg", "*.log.old"),
          path("jetbrains_logs", "JetBrains IDE logs", nullptr, "~/.cache/JetBrains", "*/log"),
          path("vscode_logs", "VS Code logs", nullptr, "~/.config/Code/logs"),
      }));
  // App caches, one app group per app, each in its native, Flatpak and Snap
  // form where the app ships one.
  targets.push_back(
      target("browser_caches", "Browser caches", texts::browsersSubtitle, RiskLevel::safe, RiskTier::rebuildsInstantly,
             "Your browsers' caches \u2014 they rebuild automatically as you browse.", "Clear browser caches",
             {{"chrome", "Chrome", true},
              {"chromium", "Chromium", true},
              {"firefox", "Firefox", true},
              {"brave", "Brave", true},
              {"edge", "Edge", true},
              {"opera", "Opera", true},
              {"vivaldi", "Vivaldi", true}},
             browserPaths()));
  targets.push_back(target("messaging_caches", "Messaging app caches", texts::messagingSubtitle, RiskLevel::disruptive,
                           RiskTier::largeRedownload,
                           "Cached images and files from chat apps \u2014 they re-download when needed.",
                           "Clear messaging caches",
                           {{"slack", "Slack", true},
                            {"discord", "Discord", true},
                            {"teams", "Teams", true},
                            {"telegram", "Telegram", true},
                            {"signal", "Signal", true},
                            {"zoom", "Zoom", true}},
                           messagingPaths()));
  targets.push_back(target("music_streaming", "Music & streaming caches", texts::musicSubtitle, RiskLevel::disruptive,
                           std::nullopt, nullptr, nullptr, {{"spotify", "Spotify", true}}, musicPaths()));
  targets.push_back(
      target("gaming_caches", "Gaming caches", texts::gamingSubtitle, RiskLevel::safe, RiskTier::largeRedownload,
             "Game shader and asset caches \u2014 they rebuild the next time you play.", "Clear game caches",
             {{"steam", "Steam", true}, {"heroic", "Heroic", true}, {"lutris", "Lutris", true}}, gamingPaths()));
  targets.push_back(
      target("ide_caches", "Code editor caches", texts::editorsSubtitle, RiskLevel::safe, RiskTier::rebuildsInstantly,
             "Code-editor caches and indexes \u2014 rebuilt automatically on next launch.", "Clear editor caches",
             {{"vscode", "VS Code", true},
              {"vscode_insiders", "VS Code Insiders", true},
              {"vscodium", "VSCodium", true},
              {"cursor", "Cursor", true},
              {"windsurf", "Windsurf", true},
              {"zed", "Zed", true},
              {"sublime", "Sublime Text", true},
              {"jetbrains", "JetBrains IDEs", true}},
             editorPaths()));
  targets.push_back(target("productivity_caches", "Productivity app caches", texts::productivitySubtitle,
                           RiskLevel::safe, std::nullopt, nullptr, nullptr, {{"obsidian", "Obsidian", true}},
                           productivityPaths()));
  targets.push_back(target("cloud_storage_caches", "Cloud storage caches", texts::cloudStorageSubtitle, RiskLevel::safe,
                           std::nullopt, nullptr, nullptr, {{"dropbox", "Dropbox", true}},
                           {
                               path("dropbox_cache", nullptr, "dropbox", "~/Dropbox/.dropbox.cache"),
                           }));
  // Downloaded models, developer tool caches, creative apps.
  targets.push_back(target("local_llm_models", "Local LLM models",
                           "Ollama & LM Studio models (models you imported yourself cannot be downloaded again)",
                           RiskLevel::disruptive, RiskTier::largeRedownload,
                           "AI models you downloaded in Ollama or LM Studio \u2014 you can download them again, but "
                           "that takes time and bandwidth; models you imported yourself cannot be.",
                           "Remove unused models (ollama rm; LM Studio's My Models)",
                           {{"ollama", "Ollama", true}, {"lm_studio", "LM Studio", true}},
                           {
                               path("ollama_models", nullptr, "ollama", "~/.ollama/models"),
                               path("lm_studio_models", nullptr, "lm_studio", "~/.cache/lm-studio/models"),
                               path("lm_studio_home_models", nullptr, "lm_studio", "~/.lmstudio/models"),
                           }));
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
                           }));
  // Poetry's virtualenvs live beside its caches and are never listed.
  targets.push_back(target("python_tools", "Python package caches", texts::pythonSubtitle, RiskLevel::disruptive,
                           RiskTier::largeRedownload, texts::pythonNarration, texts::pythonReclaim, {},
                           {
                               path("pip_cache", "pip (cache)", nullptr, "~/.cache/pip"),
                               path("uv", "uv", nullptr, "~/.cache/uv"),
                               path("poetry_cache", "Poetry", nullptr, "~/.cache/pypoetry/cache"),
                               path("poetry_artifacts", "Poetry artifacts", nullptr, "~/.cache/pypoetry/artifacts"),
                               path("pipenv", "Pipenv", nullptr, "~/.cache/pipenv"),
                               path("ruff", "Ruff", nullptr, "~/.cache/ruff"),
                           }));
  targets.push_back(target(
      "javascript_tools", "JavaScript package caches", texts::javascriptSubtitle, RiskLevel::disruptive,
      RiskTier::largeRedownload, texts::javascriptNarration, "npm cache clean --force; npx playwright uninstall --all",
      {},
      {
          path("npm_cacache", "npm (cacache)", nullptr, "~/.npm/_cacache"),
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
      }));
  targets.push_back(target(
      "java_android", "Java & Android caches", texts::javaSubtitle, RiskLevel::disruptive, RiskTier::largeRedownload,
      "Gradle caches, downloaded Gradle versions and Android build caches \u2014 re-downloaded on your next "
      "build.",
      "Stop Gradle daemons (gradle --stop), then clear Gradle and Android caches", {},
      {
          path("gradle", "Gradle", nullptr, "~/.gradle/caches"),
          path("gradle_wrapper_dists", "Gradle Wrapper Distributions", nullptr, "~/.gradle/wrapper/dists"),
          path("android", "Android SDK", nullptr, "~/.android/cache"),
          path("maven", "Maven repository", nullptr, "~/.m2/repository"),
      }));
  // Go's module cache is read-only on purpose: the clean moves it whole.
  targets.push_back(
      target("rust_go", "Rust & Go caches", texts::rustGoSubtitle, RiskLevel::disruptive, RiskTier::largeRedownload,
             "Crates Cargo downloaded and Go's build cache \u2014 re-downloaded or rebuilt on your next compile.",
             "Clear Cargo registry downloads; go clean -cache", {},
             {
                 path("cargo_registry_cache", "Cargo Registry Cache", nullptr, "~/.cargo/registry/cache"),
                 path("cargo_registry_src", "Cargo Registry Source", nullptr, "~/.cargo/registry/src"),
                 path("cargo_git", "Cargo Git Checkouts", nullptr, "~/.cargo/git/checkouts"),
                 path("go_build_cache", "Go Build (cache)", nullptr, "~/.cache/go-build"),
                 path("go_mod_cache", "Go module cache", nullptr, "~/go/pkg/mod"),
             }));
  targets.push_back(target("other_dev_tools", "Other dev tool caches", texts::otherToolsSubtitle, RiskLevel::disruptive,
                           RiskTier::largeRedownload, texts::otherToolsNarration,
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
                           }));
  targets.push_back(target("creative_caches", texts::creativeTitle, texts::creativeSubtitle, RiskLevel::disruptive,
                           std::nullopt, nullptr, nullptr, {{"darktable", "darktable", true}},
                           {
                               path("darktable_mipmaps", nullptr, "darktable", "~/.cache/darktable", "mipmaps-*"),
                               path("darktable_f_mipmaps", nullptr, "darktable",
                                    "~/.var/app/org.darktable.Darktable/cache/darktable", "mipmaps-*"),
                           }));

  for (Target& t : targets) t.requiresPermission = distribution == DistributionMode::appStore;
  return targets;
}

}  // namespace bm
