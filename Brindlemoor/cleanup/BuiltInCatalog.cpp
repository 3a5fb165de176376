#include "cleanup/BuiltInCatalog.h"

#include <utility>

namespace bm {
namespace {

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

}  // namespace

std::vector<Target> buildBuiltInCatalog(DistributionMode distribution) {
  std::vector<Target> targets;
  targets.reserve(23);
  // System and Apple caches, application logs.
  targets.push_back(target(
      "system_quicklook", "Quick Look thumbnails", "Preview thumbnails (regenerate on demand)", RiskLevel::safe,
      std::nullopt, nullptr, nullptr, {},
      {
          path("quicklook_cache", "Quick Look Cache", nullptr, "~/Library/Caches/com.apple.QuickLook.thumbnailcache"),
      }));
  targets.push_back(
      target("system_icon_caches", "Icon caches", "App icons and dock tiles (may require restart to refresh)",
             RiskLevel::disruptive, std::nullopt, nullptr, nullptr, {},
             {
                 path("iconservices", "Icon Services", nullptr, "~/Library/Caches/com.apple.iconservices"),
                 path("dock", "Dock Icons", nullptr, "~/Library/Caches/com.apple.dock"),
             }));
  targets.push_back(
      target("system_font_caches", "Font caches", "Font registration caches (may require logout/restart)",
             RiskLevel::disruptive, std::nullopt, nullptr, nullptr, {},
             {
                 path("font_registry", "Font Registry", nullptr, "~/Library/Caches/com.apple.FontRegistry"),
                 path("ats", "ATS Font Cache", nullptr, "~/Library/Caches/com.apple.ATS"),
             }));
  targets.push_back(target(
      "system_siri_dictation", "Siri & Dictation", "Voice recognition caches (Siri/Dictation may re-download data)",
      RiskLevel::disruptive, std::nullopt, nullptr, nullptr, {},
      {
          path("siri", "Siri", nullptr, "~/Library/Caches/com.apple.Siri"),
          path("siri_tts", "Siri TTS Training", nullptr, "~/Library/Caches/com.apple.SiriTTSTraining"),
          path("assistant", "Assistant", nullptr, "~/Library/Caches/com.apple.assistant"),
          path("assistantd", "Assistant Daemon", nullptr, "~/Library/Caches/com.apple.assistantd"),
          path("speech_recognition", "Speech Recognition", nullptr, "~/Library/Caches/com.apple.SpeechRecognitionCore"),
      }));
  targets.push_back(target("apple_services", "Apple service caches", "Help, News, Tips, Weather, Stocks",
                           RiskLevel::safe, std::nullopt, nullptr, nullptr, {},
                           {
                               path("helpd", "Help", nullptr, "~/Library/Caches/com.apple.helpd"),
                               path("tipsd", "Tips", nullptr, "~/Library/Caches/com.apple.tipsd"),
                               path("news", "News", nullptr, "~/Library/Caches/com.apple.news"),
                               path("stocks", "Stocks", nullptr, "~/Library/Caches/com.apple.stocks"),
                               path("weather", "Weather", nullptr, "~/Library/Caches/com.apple.weather"),
                               path("game_center", "Game Center", nullptr, "~/Library/Caches/com.apple.GameCenter"),
                           }));
  targets.push_back(target(
      "webkit_caches", "WebKit process caches", "GPU and networking caches (restart apps if needed)",
      RiskLevel::disruptive, std::nullopt, nullptr, nullptr, {},
      {
          path("webkit_gpu", "WebKit GPU", nullptr, "~/Library/Caches/com.apple.WebKit.GPUProcess"),
          path("webkit_networking", "WebKit Networking", nullptr, "~/Library/Caches/com.apple.WebKit.Networking"),
          path("webkit_webcontent", "WebKit Web Content", nullptr, "~/Library/Caches/com.apple.WebKit.WebContent"),
      }));
  targets.push_back(
      target("app_logs", "Application logs", "Log files (keeps crash reports; may remove useful diagnostics)",
             RiskLevel::disruptive, std::nullopt, nullptr, nullptr, {},
             {
                 path("logs", "Application Logs", nullptr, "~/Library/Logs", nullptr, {"DiagnosticReports"}),
             }));
  // App caches, one app group per app.
  targets.push_back(target(
      "browser_caches", "Browser caches", "Safari, Chrome channels, Chromium, Firefox, Brave, Edge, Arc, Opera",
      RiskLevel::safe, RiskTier::rebuildsInstantly, "Your browsers' caches — they rebuild automatically as you browse.",
      "Clear browser caches",
      {{"safari", "Safari", true},
       {"chrome", "Chrome", true},
       {"chromium", "Chromium", true},
       {"firefox", "Firefox", true},
       {"brave", "Brave", true},
       {"edge", "Edge", true},
       {"arc", "Arc", true},
       {"opera", "Opera", true}},
      {
          path("safari_cache", nullptr, "safari", "~/Library/Caches/com.apple.Safari"),
          path("safari_safebrowsing", nullptr, "safari", "~/Library/Caches/com.apple.Safari.SafeBrowsing"),
          path("chrome_cache", nullptr, "chrome", "~/Library/Caches/Google/Chrome"),
          path("chrome_default", nullptr, "chrome", "~/Library/Application Support/Google/Chrome/Default/Cache"),
          path("chrome_code", nullptr, "chrome", "~/Library/Application Support/Google/Chrome/Default/Code Cache"),
          path("chrome_gpu", nullptr, "chrome", "~/Library/Application Support/Google/Chrome/Default/GPUCache"),
          path("chrome_shader", nullptr, "chrome", "~/Library/Application Support/Google/Chrome/ShaderCache"),
          path("chrome_beta_cache", "Chrome Beta", "chrome", "~/Library/Caches/Google/Chrome Beta"),
          path("chrome_dev_cache", "Chrome Dev", "chrome", "~/Library/Caches/Google/Chrome Dev"),
          path("chrome_canary_cache", "Chrome Canary", "chrome", "~/Library/Caches/Google/Chrome Canary"),
          path("chrome_testing_cache", "Chrome for Testing", "chrome", "~/Library/Caches/Google/Chrome for Testing"),
          path("chromium_cache", nullptr, "chromium", "~/Library/Caches/Chromium"),
          path("firefox_cache", nullptr, "firefox", "~/Library/Caches/Firefox"),
          path("firefox_profile_cache", nullptr, "firefox", "~/Library/Application Support/Firefox/Profiles",
               "*/cache2"),
          path("firefox_startup", nullptr, "firefox", "~/Library/Application Support/Firefox/Profiles",
               "*/startupCache"),
          path("brave_cache", nullptr, "brave", "~/Library/Caches/BraveSoftware"),
          path("brave_default", nullptr, "brave",
               "~/Library/Application Support/BraveSoftware/Brave-Browser/Default/Cache"),
          path("brave_code", nullptr, "brave",
               "~/Library/Application Support/BraveSoftware/Brave-Browser/Default/Code Cache"),
          path("edge_cache", nullptr, "edge", "~/Library/Caches/Microsoft Edge"),
          path("edge_default", nullptr, "edge", "~/Library/Application Support/Microsoft Edge/Default/Cache"),
          path("edge_code", nullptr, "edge", "~/Library/Application Support/Microsoft Edge/Default/Code Cache"),
          path("arc_cache", nullptr, "arc", "~/Library/Caches/company.thebrowser.Browser"),
          path("arc_default", nullptr, "arc", "~/Library/Application Support/Arc/User Data/Default/Cache"),
          path("arc_code", nullptr, "arc", "~/Library/Application Support/Arc/User Data/Default/Code Cache"),
          path("opera_cache", nullptr, "opera", "~/Library/Caches/com.operasoftware.Opera"),
          path("opera_default", nullptr, "opera", "~/Library/Application Support/com.operasoftware.Opera/Cache"),
      }));
  targets.push_back(target(
      "messaging_caches", "Messaging app caches",
      "Slack, Discord, Teams, Telegram, Signal, WhatsApp, Zoom; logs may be lost", RiskLevel::disruptive,
      RiskTier::largeRedownload, "Cached images and files from chat apps — they re-download when needed.",
      "Clear messaging caches",
      {{"slack", "Slack", true},
       {"discord", "Discord", true},
       {"teams", "Teams", true},
       {"telegram", "Telegram", true},
       {"signal", "Signal", true},
       {"whatsapp", "WhatsApp", true},
       {"zoom", "Zoom", true}},
      {
          path("slack_cache", nullptr, "slack", "~/Library/Caches/com.tinyspeck.slackmacgap"),
          path("slack_support", nullptr, "slack", "~/Library/Application Support/Slack/Cache"),
          path("slack_code", nullptr, "slack", "~/Library/Application Support/Slack/Code Cache"),
          path("slack_container_caches", nullptr, "slack",
               "~/Library/Containers/com.tinyspeck.slackmacgap/Data/Library/Caches"),
          path("slack_container_cache", nullptr, "slack",
               "~/Library/Containers/com.tinyspeck.slackmacgap/Data/Library/Application Support/Slack/Cache"),
          path("slack_container_code", nullptr, "slack",
               "~/Library/Containers/com.tinyspeck.slackmacgap/Data/Library/Application Support/Slack/Code Cache"),
          path("slack_container_gpu", nullptr, "slack",
               "~/Library/Containers/com.tinyspeck.slackmacgap/Data/Library/Application Support/Slack/GPUCache"),
          path("discord_cache", nullptr, "discord", "~/Library/Caches/discord"),
          path("discord_support", nullptr, "discord", "~/Library/Application Support/discord/Cache"),
          path("discord_code", nullptr, "discord", "~/Library/Application Support/discord/Code Cache"),
          path("discord_container_cache", nullptr, "discord",
               "~/Library/Containers/com.hnc.Discord/Data/Library/Application Support/discord/Cache"),
          path("discord_container_code", nullptr, "discord",
               "~/Library/Containers/com.hnc.Discord/Data/Library/Application Support/discord/Code Cache"),
          path("discord_container_gpu", nullptr, "discord",
               "~/Library/Containers/com.hnc.Discord/Data/Library/Application Support/discord/GPUCache"),
          path("teams_cache", nullptr, "teams", "~/Library/Caches/com.microsoft.teams"),
          path("teams_support", nullptr, "teams", "~/Library/Application Support/Microsoft/Teams/Cache"),
          path("teams_group_container", nullptr, "teams", "~/Library/Group Containers",
               "*.com.microsoft.teams/Library/Caches"),
          path("teams_container", nullptr, "teams", "~/Library/Containers/com.microsoft.teams2/Data/Library/Caches"),
          path("telegram_cache", nullptr, "telegram", "~/Library/Caches/ru.keepcoder.Telegram"),
          path("telegram_animations", nullptr, "telegram", "~/Library/Group Containers",
               "*.ru.keepcoder.Telegram/appstore/trlottie-animations"),
          path("telegram_wallpapers", nullptr, "telegram", "~/Library/Group Containers",
               "*.ru.keepcoder.Telegram/appstore/Wallpapers"),
          path("telegram_logs", nullptr, "telegram", "~/Library/Group Containers",
               "*.ru.keepcoder.Telegram/appstore/logs"),
          path("telegram_container_tmp", nullptr, "telegram", "~/Library/Containers/ru.keepcoder.Telegram/Data/tmp"),
          path("signal_cache", nullptr, "signal", "~/Library/Application Support/Signal/Cache"),
          path("signal_code", nullptr, "signal", "~/Library/Application Support/Signal/Code Cache"),
          path("signal_gpu", nullptr, "signal", "~/Library/Application Support/Signal/GPUCache"),
          path("signal_desktop", nullptr, "signal", "~/Library/Caches/org.whispersystems.signal-desktop"),
          path("whatsapp_group", nullptr, "whatsapp",
               "~/Library/Group Containers/group.net.whatsapp.WhatsApp.shared/Library/Caches"),
          path("whatsapp_cache", nullptr, "whatsapp", "~/Library/Caches/net.whatsapp.WhatsApp"),
          path("whatsapp_container", nullptr, "whatsapp", "~/Library/Containers/desktop.WhatsApp/Data/Library/Caches"),
          path("zoom_cache", nullptr, "zoom", "~/Library/Caches/us.zoom.xos"),
          path("zoom_group_container", nullptr, "zoom", "~/Library/Group Containers", "*.ZoomClient3rd/Library/Caches"),
      }));
  targets.push_back(target(
      "music_streaming", "Music & streaming caches",
      "Spotify, Netflix, Apple TV+ (offline content will need re-download)", RiskLevel::disruptive, std::nullopt,
      nullptr, nullptr, {{"spotify", "Spotify", true}, {"netflix", "Netflix", true}, {"apple_tv", "Apple TV+", true}},
      {
          path("spotify_cache", nullptr, "spotify", "~/Library/Caches/com.spotify.client"),
          path("spotify_persistent", nullptr, "spotify", "~/Library/Application Support/Spotify/PersistentCache"),
          path("netflix_cache", nullptr, "netflix", "~/Library/Containers/com.netflix.Netflix/Data/Library/Caches"),
          path("apple_tv_cache", nullptr, "apple_tv", "~/Library/Containers/com.apple.TV/Data/Library/Caches"),
      }));
  targets.push_back(
      target("gaming_caches", "Gaming caches", "Steam & Epic Games shader/download cache", RiskLevel::safe,
             RiskTier::largeRedownload, "Game shader and asset caches — they rebuild the next time you play.",
             "Clear game caches", {{"steam", "Steam", true}, {"epic", "Epic Games", true}},
             {
                 path("steam_appcache", nullptr, "steam", "~/Library/Application Support/Steam/appcache"),
                 path("steam_depotcache", nullptr, "steam", "~/Library/Application Support/Steam/depotcache"),
                 path("epic_cache", nullptr, "epic", "~/Library/Caches/com.epicgames.EpicGamesLauncher"),
             }));
  targets.push_back(
      target("ide_caches", "Code editor caches", "VS Code, VS Code Insiders, VSCodium, Cursor, Windsurf, Zed, Sublime",
             RiskLevel::safe, RiskTier::rebuildsInstantly,
             "Code-editor caches and indexes — rebuilt automatically on next launch.", "Clear editor caches",
             {{"vscode", "VS Code", true},
              {"vscode_insiders", "VS Code Insiders", true},
              {"vscodium", "VSCodium", true},
              {"cursor", "Cursor", true},
              {"windsurf", "Windsurf", true},
              {"zed", "Zed", true},
              {"sublime", "Sublime Text", true}},
             {
                 path("vscode_cache", nullptr, "vscode", "~/Library/Caches/Code"),
                 path("vscode_ms", nullptr, "vscode", "~/Library/Caches/com.microsoft.VSCode"),
                 path("vscode_cached_data", nullptr, "vscode", "~/Library/Application Support/Code/CachedData"),
                 path("vscode_app_cache", nullptr, "vscode", "~/Library/Application Support/Code/Cache"),
                 path("vscode_code_cache", nullptr, "vscode", "~/Library/Application Support/Code/Code Cache"),
                 path("vscode_gpu_cache", nullptr, "vscode", "~/Library/Application Support/Code/GPUCache"),
                 path("vscode_insiders_cache", nullptr, "vscode_insiders",
                      "~/Library/Application Support/Code - Insiders/Cache"),
                 path("vscode_insiders_cached_data", nullptr, "vscode_insiders",
                      "~/Library/Application Support/Code - Insiders/CachedData"),
                 path("vscode_insiders_code_cache", nullptr, "vscode_insiders",
                      "~/Library/Application Support/Code - Insiders/Code Cache"),
                 path("vscode_insiders_gpu_cache", nullptr, "vscode_insiders",
                      "~/Library/Application Support/Code - Insiders/GPUCache"),
                 path("vscodium_cache", nullptr, "vscodium", "~/Library/Application Support/VSCodium/Cache"),
                 path("vscodium_cached_data", nullptr, "vscodium", "~/Library/Application Support/VSCodium/CachedData"),
                 path("vscodium_code_cache", nullptr, "vscodium", "~/Library/Application Support/VSCodium/Code Cache"),
                 path("vscodium_gpu_cache", nullptr, "vscodium", "~/Library/Application Support/VSCodium/GPUCache"),
                 path("cursor_cache", nullptr, "cursor", "~/Library/Application Support/Cursor/Cache"),
                 path("cursor_cached_data", nullptr, "cursor", "~/Library/Application Support/Cursor/CachedData"),
                 path("cursor_lib_cache", nullptr, "cursor", "~/Library/Caches/Cursor"),
                 path("cursor_code_cache", nullptr, "cursor", "~/Library/Application Support/Cursor/Code Cache"),
                 path("cursor_gpu_cache", nullptr, "cursor", "~/Library/Application Support/Cursor/GPUCache"),
                 path("windsurf_cache", nullptr, "windsurf", "~/Library/Application Support/Windsurf/Cache"),
                 path("windsurf_cached_data", nullptr, "windsurf", "~/Library/Application Support/Windsurf/CachedData"),
                 path("windsurf_code_cache", nullptr, "windsurf", "~/Library/Application Support/Windsurf/Code Cache"),
                 path("windsurf_gpu_cache", nullptr, "windsurf", "~/Library/Application Support/Windsurf/GPUCache"),
                 path("zed_cache", nullptr, "zed", "~/.cache/zed"),
                 path("sublime4", nullptr, "sublime", "~/Library/Caches/com.sublimetext.4"),
                 path("sublime3", nullptr, "sublime", "~/Library/Caches/com.sublimetext.3"),
             }));
  targets.push_back(
      target("productivity_caches", "Productivity app caches", "Notion, Figma, Obsidian", RiskLevel::safe, std::nullopt,
             nullptr, nullptr, {{"notion", "Notion", true}, {"figma", "Figma", true}, {"obsidian", "Obsidian", true}},
             {
                 path("notion_cache", nullptr, "notion", "~/Library/Caches/notion.id"),
                 path("notion_support_cache", nullptr, "notion", "~/Library/Application Support/Notion/Cache"),
                 path("figma_cache", nullptr, "figma", "~/Library/Caches/com.figma.Desktop"),
                 path("figma_support_cache", nullptr, "figma", "~/Library/Application Support/Figma/Cache"),
                 path("obsidian_cache", nullptr, "obsidian", "~/Library/Caches/md.obsidian"),
                 path("obsidian_support_cache", nullptr, "obsidian", "~/Library/Application Support/obsidian/Cache"),
             }));
  targets.push_back(
      target("cloud_storage_caches", "Cloud storage caches", "Dropbox, Google Drive, OneDrive sync caches",
             RiskLevel::safe, std::nullopt, nullptr, nullptr,
             {{"dropbox", "Dropbox", true}, {"google_drive", "Google Drive", true}, {"onedrive", "OneDrive", true}},
             {
                 path("dropbox_cache", nullptr, "dropbox", "~/Library/Caches/com.getdropbox.dropbox"),
                 path("dropbox_dot_cache", nullptr, "dropbox", "~/.dropbox/cache"),
                 path("google_drive_cache", nullptr, "google_drive", "~/Library/Caches/com.google.drivefs"),
                 path("onedrive_cache", nullptr, "onedrive", "~/Library/Caches/com.microsoft.OneDrive"),
             }));
  // Downloaded models, developer tool caches, creative apps.
  targets.push_back(target("local_llm_models", "Local LLM models",
                           "Ollama & LM Studio models (models you imported yourself cannot be downloaded again)",
                           RiskLevel::disruptive, RiskTier::largeRedownload,
                           "AI models you downloaded in Ollama or LM Studio — you can download them again, but that "
                           "takes time and bandwidth; models you imported yourself cannot be.",
                           "Remove unused models (ollama rm; LM Studio's My Models)",
                           {{"ollama", "Ollama", true}, {"lm_studio", "LM Studio", true}},
                           {
                               path("ollama_models", nullptr, "ollama", "~/.ollama/models"),
                               path("lm_studio_models", nullptr, "lm_studio", "~/.cache/lm-studio/models"),
                           }));
  targets.push_back(target("ml_framework_caches", "ML framework caches", "Hugging Face, PyTorch, Transformers, Whisper",
                           RiskLevel::disruptive, RiskTier::largeRedownload,
                           "Models and datasets downloaded by Hugging Face, PyTorch and Whisper — they can be "
                           "downloaded again, but that takes time and bandwidth, and offline use stops until they are.",
                           "Remove downloaded model caches; they re-download on next use",
                           {{"huggingface", "Hugging Face", true},
                            {"pytorch", "PyTorch", true},
                            {"transformers", "Transformers", true},
                            {"whisper", "Whisper", true}},
                           {
                               path("huggingface_hub_cache", nullptr, "huggingface", "~/.cache/huggingface/hub"),
                               path("huggingface_xet_cache", nullptr, "huggingface", "~/.cache/huggingface/xet"),
                               path("torch_cache", nullptr, "pytorch", "~/.cache/torch"),
                               path("transformers_cache", nullptr, "transformers", "~/.cache/transformers"),
                               path("whisper_cache", nullptr, "whisper", "~/.cache/whisper"),
                           }));
  targets.push_back(target("python_tools", "Python package caches", "pip, Ruff", RiskLevel::disruptive,
                           RiskTier::largeRedownload,
                           "pip's download and wheel cache and Ruff's lint cache — your environments keep working; "
                           "packages download again on the next install.",
                           "pip cache purge; ruff clean", {},
                           {
                               path("pip_library", "pip (Library)", nullptr, "~/Library/Caches/pip"),
                               path("pip_cache", "pip (cache)", nullptr, "~/.cache/pip"),
                               path("ruff", "Ruff", nullptr, "~/.cache/ruff"),
                           }));
  targets.push_back(target(
      "javascript_tools", "JavaScript package caches", "npm, Yarn, Bun, Deno, Playwright browser builds",
      RiskLevel::disruptive, RiskTier::largeRedownload,
      "Packages and test browsers that npm, Yarn, Bun, Deno and Playwright downloaded — they download again on your "
      "next install (npx playwright install for the browsers).",
      "npm cache clean --force; npx playwright uninstall --all", {},
      {
          path("npm_cacache", "npm (cacache)", nullptr, "~/.npm/_cacache"),
          path("npm_library", "npm (Library)", nullptr, "~/Library/Caches/npm"),
          path("yarn_library", "Yarn (Library)", nullptr, "~/Library/Caches/Yarn"),
          path("yarn_cache", "Yarn (cache)", nullptr, "~/.cache/yarn"),
          path("bun", "Bun", nullptr, "~/.bun/install/cache"),
          path("deno_library", "Deno (Library)", nullptr, "~/Library/Caches/deno", nullptr, {"location_data"}),
          path("deno_cache", "Deno (cache)", nullptr, "~/.cache/deno", nullptr, {"location_data"}),
          path("playwright_chromium", "Playwright Chromium", nullptr, "~/Library/Caches/ms-playwright",
               "chromium-[0-9]*"),
          path("playwright_headless_shell", "Playwright headless shell", nullptr, "~/Library/Caches/ms-playwright",
               "chromium_headless_shell-[0-9]*"),
          path("playwright_firefox", "Playwright Firefox", nullptr, "~/Library/Caches/ms-playwright", "firefox-[0-9]*"),
          path("playwright_webkit", "Playwright WebKit", nullptr, "~/Library/Caches/ms-playwright", "webkit-[0-9]*"),
          path("playwright_ffmpeg", "Playwright FFmpeg", nullptr, "~/Library/Caches/ms-playwright", "ffmpeg-[0-9]*"),
      }));
  targets.push_back(target(
      "xcode_ios", "Xcode & iOS development", "DerivedData, Device Support, Swift PM, CocoaPods, Simulator",
      RiskLevel::disruptive, RiskTier::largeRedownload,
      "Xcode build data (DerivedData, including its compilation cache), device support files, package caches and "
      "simulator caches — large, and rebuilt or re-downloaded when needed.",
      "Delete DerivedData; remove unavailable simulators with simctl", {},
      {
          path("derived_data", "DerivedData", nullptr, "~/Library/Developer/Xcode/DerivedData"),
          path("xcode_products", "Xcode Products", nullptr, "~/Library/Developer/Xcode/Products"),
          path("ios_device_support", "iOS Device Support", nullptr, "~/Library/Developer/Xcode/iOS DeviceSupport"),
          path("watchos_device_support", "watchOS Device Support", nullptr,
               "~/Library/Developer/Xcode/watchOS DeviceSupport"),
          path("swift_pm", "Swift Package Manager", nullptr, "~/Library/Caches/org.swift.swiftpm"),
          path("cocoapods", "CocoaPods", nullptr, "~/Library/Caches/CocoaPods"),
          path("simulator_caches", "Simulator Caches", nullptr, "~/Library/Developer/CoreSimulator/Caches"),
      }));
  targets.push_back(
      target("java_android", "Java & Android caches", "Gradle caches and wrapper downloads, Android SDK",
             RiskLevel::disruptive, RiskTier::largeRedownload,
             "Gradle caches, downloaded Gradle versions and Android build caches — re-downloaded on your next build.",
             "Stop Gradle daemons (gradle --stop), then clear Gradle and Android caches", {},
             {
                 path("gradle", "Gradle", nullptr, "~/.gradle/caches"),
                 path("gradle_wrapper_dists", "Gradle Wrapper Distributions", nullptr, "~/.gradle/wrapper/dists"),
                 path("android", "Android SDK", nullptr, "~/.android/cache"),
             }));
  targets.push_back(target(
      "rust_go", "Rust & Go caches", "Cargo registry, Go build cache", RiskLevel::disruptive, RiskTier::largeRedownload,
      "Crates Cargo downloaded and Go's build cache — re-downloaded or rebuilt on your next compile.",
      "Clear Cargo registry downloads; go clean -cache", {},
      {
          path("cargo_registry_cache", "Cargo Registry Cache", nullptr, "~/.cargo/registry/cache"),
          path("cargo_registry_src", "Cargo Registry Source", nullptr, "~/.cargo/registry/src"),
          path("cargo_git", "Cargo Git Checkouts", nullptr, "~/.cargo/git/checkouts"),
          path("go_build_library", "Go Build (Library)", nullptr, "~/Library/Caches/go-build"),
          path("go_build_cache", "Go Build (cache)", nullptr, "~/.cache/go-build"),
      }));
  targets.push_back(target("other_dev_tools", "Other dev tool caches",
                           "Homebrew, Docker app cache, Composer, Gem, Flutter", RiskLevel::disruptive,
                           RiskTier::largeRedownload,
                           "Downloads kept by Homebrew, Composer, RubyGems and Flutter, plus the Docker app's own "
                           "cache (not your images or containers) — fetched again when a tool next needs them.",
                           "brew cleanup; clear tool download caches", {},
                           {
                               path("homebrew", "Homebrew", nullptr, "~/Library/Caches/Homebrew"),
                               path("docker", "Docker", nullptr, "~/Library/Caches/com.docker.docker"),
                               path("composer_home", "Composer (home)", nullptr, "~/.composer/cache"),
                               path("composer_library", "Composer (Library)", nullptr, "~/Library/Caches/composer"),
                               path("gem", "Ruby Gems", nullptr, "~/.gem/cache"),
                               path("flutter", "Flutter", nullptr, "~/Library/Caches/flutter"),
                           }));
  targets.push_back(target(
      "adobe_creative_cloud", "Adobe Creative Cloud caches", "Photoshop, Premiere Pro, After Effects, Illustrator",
      RiskLevel::disruptive, std::nullopt, nullptr, nullptr,
      {{"photoshop", "Photoshop", true},
       {"premiere", "Premiere Pro", true},
       {"after_effects", "After Effects", true},
       {"illustrator", "Illustrator", true},
       {"lightroom", "Lightroom", true}},
      {
          path("adobe_general_cache", nullptr, nullptr, "~/Library/Caches/Adobe"),
          path("adobe_media_cache_files", nullptr, "premiere",
               "~/Library/Application Support/Adobe/Common/Media Cache Files"),
          path("adobe_media_cache", nullptr, "premiere", "~/Library/Application Support/Adobe/Common/Media Cache"),
          path("adobe_peak_files", nullptr, "premiere", "~/Library/Application Support/Adobe/Common/Peak Files"),
          path("adobe_crlogs", nullptr, nullptr, "~/Library/Application Support/Adobe/CRLogs"),
      }));

  for (Target& t : targets) t.requiresPermission = distribution == DistributionMode::appStore;
  return targets;
}

}  // namespace bm
