// The catalogue against a home laid out as each program leaves it, in its
// native, Flatpak and Snap forms: every cache is found under the path id
// that names it, and nothing personal beside it is found at all.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/Catalog.h"
#include "cleanup/CatalogMeasure.h"
#include "cleanup/CleanPlanBuilder.h"
#include "cleanup/CleanupHomeFixture.h"
#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"
#include "platform/Unicode.h"
#include "support/ProcessHelpers.h"

namespace bm {
namespace {

struct Row {
  const char* file;    // below the home folder
  const char* pathId;  // the path that finds it; nullptr: personal, never found
};

// clang-format off
const Row kHome[] = {
    // Desktop caches, indexes and logs.
    {".cache/thumbnails/normal/3f2a.png", "thumbnails"},
    {".thumbnails/large/9c1d.png", "thumbnails_legacy"},
    {".cache/icon-cache.kcache", "kde_icon_cache"},
    {".cache/ksycoca6_en_ab12", "ksycoca6"},
    {".cache/ksycoca5_en-GB_x7Yq", "ksycoca5"},
    {".cache/fontconfig/4c59-le64.cache-9", "fontconfig"},
    {".var/app/org.mozilla.firefox/cache/fontconfig/77e1-le64.cache-9", "fontconfig_flatpak"},
    {".cache/tracker3/files/meta.db", "tracker3"},
    {".local/share/baloo/index", "baloo"},
    {".cache/gnome-software/odrs/ratings.json", "gnome_software"},
    {".cache/discover/icons/x.png", "discover"},
    {".cache/shumate/tiles/osm/12/x.png", "map_tiles"},
    {".cache/mesa_shader_cache/a1/0f3e", "mesa_shader"},
    {".cache/mesa_shader_cache_db/index", "mesa_shader_db"},
    {".cache/nvidia/GLCache/4b2c/x.toc", "nvidia_gl"},
    {".nv/ComputeCache/0/1/x", "nvidia_compute"},
    {".cache/qtshadercache-x86_64-little_endian-lp64/1a2b", "qt_shader"},
    {".xsession-errors.old", "xsession_old"},
    {".xsession-errors", nullptr},
    {".local/share/xorg/Xorg.0.log.old", "xorg_old"},
    {".local/share/xorg/Xorg.0.log", nullptr},
    {".cache/JetBrains/IntelliJIdea2024.3/log/idea.log", "jetbrains_logs"},
    {".config/Code/logs/20250101T101010/main.log", "vscode_logs"},
    {".local/share/recently-used.xbel", nullptr},
    {".local/share/keyrings/login.keyring", nullptr},
    {"Documents/report.odt", nullptr},
    // Browsers.
    {".cache/google-chrome/Default/Cache/Cache_Data/data_0", "chrome_cache"},
    {".cache/google-chrome/Profile 1/Code Cache/js/index", "chrome_cache"},
    {".config/google-chrome/Default/GPUCache/data_1", "chrome_gpu"},
    {".config/google-chrome/Profile 1/GPUCache/data_1", "chrome_gpu"},
    {".config/google-chrome/ShaderCache/data_0", "chrome_shader"},
    {".config/google-chrome/GrShaderCache/data_0", "chrome_grshader"},
    {".config/google-chrome/Default/History", nullptr},
    {".config/google-chrome/Default/Bookmarks", nullptr},
    {".config/google-chrome/Default/Login Data", nullptr},
    {".config/google-chrome/Default/Local Storage/leveldb/000003.log", nullptr},
    {".config/google-chrome/Default/IndexedDB/https_x.indexeddb.leveldb/LOG", nullptr},
    {".config/google-chrome/Local State", nullptr},
    {".cache/google-chrome-beta/Default/Cache/data_0", "chrome_beta_cache"},
    {".cache/google-chrome-unstable/Default/Cache/data_0", "chrome_dev_cache"},
    {".var/app/com.google.Chrome/cache/google-chrome/Default/Cache/data_0", "chrome_f_cache"},
    {".var/app/com.google.Chrome/config/google-chrome/Default/GPUCache/data_0", "chrome_f_gpu"},
    {".var/app/com.google.Chrome/config/google-chrome/Default/History", nullptr},
    {".cache/chromium/Default/Cache/data_0", "chromium_cache"},
    {".config/chromium/Default/GPUCache/data_0", "chromium_gpu"},
    {".config/chromium/Default/Bookmarks", nullptr},
    {".var/app/org.chromium.Chromium/cache/chromium/Default/Cache/data_0", "chromium_f_cache"},
    {".var/app/org.chromium.Chromium/config/chromium/ShaderCache/data_0", "chromium_f_shader"},
    {"snap/chromium/common/.cache/chromium/Default/Cache/data_0", "chromium_s_cache"},
    {"snap/chromium/common/chromium/Default/GPUCache/data_0", "chromium_s_gpu"},
    {"snap/chromium/common/chromium/Default/History", nullptr},
    {".cache/mozilla/firefox/ab12.default-release/cache2/entries/E1A2", "firefox_profile_cache"},
    {".cache/mozilla/firefox/ab12.default-release/startupCache/scriptCache.bin", "firefox_startup"},
    {".mozilla/firefox/ab12.default-release/places.sqlite", nullptr},
    {".mozilla/firefox/ab12.default-release/key4.db", nullptr},
    {".mozilla/firefox/profiles.ini", nullptr},
    {".var/app/org.mozilla.firefox/cache/mozilla/firefox/cd34.default-release/cache2/entries/B2", "firefox_f_profile_cache"},
    {".var/app/org.mozilla.firefox/cache/mozilla/firefox/cd34.default-release/startupCache/scriptCache.bin",
     "firefox_f_startup"},
    {".var/app/org.mozilla.firefox/.mozilla/firefox/cd34.default-release/places.sqlite", nullptr},
    {"snap/firefox/common/.cache/mozilla/firefox/zz.default/cache2/entries/C3", "firefox_s_profile_cache"},
    {"snap/firefox/common/.cache/mozilla/firefox/zz.default/startupCache/scriptCache.bin", "firefox_s_startup"},
    {"snap/firefox/common/.mozilla/firefox/zz.default/places.sqlite", nullptr},
    {".cache/BraveSoftware/Brave-Browser/Default/Cache/data_0", "brave_cache"},
    {".config/BraveSoftware/Brave-Browser/Default/GPUCache/data_0", "brave_gpu"},
    {".config/BraveSoftware/Brave-Browser/Default/Bookmarks", nullptr},
    {".var/app/com.brave.Browser/cache/BraveSoftware/Brave-Browser/Default/Cache/data_0", "brave_f_cache"},
    {"snap/brave/common/.cache/BraveSoftware/Brave-Browser/Default/Cache/data_0", "brave_s_cache"},
    {".cache/microsoft-edge/Default/Cache/data_0", "edge_cache"},
    {".config/microsoft-edge/Default/GPUCache/data_0", "edge_gpu"},
    {".cache/microsoft-edge-beta/Default/Cache/data_0", "edge_beta_cache"},
    {".cache/microsoft-edge-dev/Default/Cache/data_0", "edge_dev_cache"},
    {".var/app/com.microsoft.Edge/cache/microsoft-edge/Default/Cache/data_0", "edge_f_cache"},
    {".cache/opera/Cache/data_0", "opera_cache"},
    {".config/opera/Bookmarks", nullptr},
    {".cache/vivaldi/Default/Cache/data_0", "vivaldi_cache"},
    {".config/vivaldi/Default/GPUCache/data_0", "vivaldi_gpu"},
    {".var/app/com.vivaldi.Vivaldi/config/vivaldi/GrShaderCache/data_0", "vivaldi_f_grshader"},
    {".config/vivaldi/Default/Sessions/Session_1", nullptr},
    // Messaging.
    {".config/Slack/Cache/Cache_Data/data_0", "slack_cache"},
    {".config/Slack/Code Cache/js/index", "slack_code"},
    {".config/Slack/GPUCache/data_0", "slack_gpu"},
    {".config/Slack/Service Worker/CacheStorage/ab12/index", "slack_sw"},
    {".config/Slack/Service Worker/Database/000001.log", nullptr},
    {".config/Slack/Local Storage/leveldb/000003.log", nullptr},
    {".config/Slack/IndexedDB/https_app.slack.com_0.indexeddb.leveldb/LOG", nullptr},
    {".config/Slack/storage/root-state.json", nullptr},
    {".var/app/com.slack.Slack/config/Slack/Cache/data_0", "slack_f_cache"},
    {"snap/slack/88/.config/Slack/Service Worker/CacheStorage/cd/index", "slack_s_sw"},
    {".config/discord/Cache/Cache_Data/data_0", "discord_cache"},
    {".config/discord/GPUCache/data_0", "discord_gpu"},
    {".config/discord/Local Storage/leveldb/000003.log", nullptr},
    {".config/discord/settings.json", nullptr},
    {".var/app/com.discordapp.Discord/config/discord/Code Cache/js/index", "discord_f_code"},
    {"snap/discord/170/.config/discord/Cache/data_0", "discord_s_cache"},
    {".config/Microsoft/Microsoft Teams/Cache/data_0", "teams_cache"},
    {".config/teams-for-linux/Partitions/teams-4-linux/Cache/data_0", "teams_tfl_cache"},
    {".config/teams-for-linux/config.json", nullptr},
    {".var/app/com.github.IsmaelMartinez.teams_for_linux/config/teams-for-linux/Partitions/teams-4-linux/GPUCache/d",
     "teams_f_gpu"},
    {"snap/teams-for-linux/45/.config/teams-for-linux/Partitions/teams-4-linux/Cache/data_0", "teams_s_cache"},
    {".local/share/TelegramDesktop/tdata/user_data/cache/0/A1", "telegram_cache"},
    {".local/share/TelegramDesktop/tdata/user_data/media_cache/0/B2", "telegram_media_cache"},
    {".local/share/TelegramDesktop/tdata/key_datas", nullptr},
    {".local/share/TelegramDesktop/tdata/D877F783D5D3EF8C/maps", nullptr},
    {".var/app/org.telegram.desktop/data/TelegramDesktop/tdata/user_data/cache/0/C3", "telegram_f_cache"},
    {".var/app/org.telegram.desktop/data/TelegramDesktop/tdata/user_data/media_cache/0/C4", "telegram_f_media_cache"},
    {".var/app/org.telegram.desktop/data/TelegramDesktop/tdata/key_datas", nullptr},
    {"snap/telegram-desktop/6018/.local/share/TelegramDesktop/tdata/user_data/media_cache/0/D4",
     "telegram_s_media_cache"},
    {"snap/telegram-desktop/6018/.local/share/TelegramDesktop/tdata/user_data/cache/0/D5", "telegram_s_cache"},
    {"snap/telegram-desktop/6018/.local/share/TelegramDesktop/tdata/key_datas", nullptr},
    {".config/Signal/Cache/Cache_Data/data_0", "signal_cache"},
    {".config/Signal/GPUCache/data_0", "signal_gpu"},
    {".config/Signal/attachments.noindex/ab/cdef", nullptr},
    {".config/Signal/sql/db.sqlite", nullptr},
    {".config/Signal/config.json", nullptr},
    {".var/app/org.signal.Signal/config/Signal/Code Cache/js/index", "signal_f_code"},
    {".var/app/org.signal.Signal/config/Signal/sql/db.sqlite", nullptr},
    {"snap/signal-desktop/600/.config/Signal/Cache/data_0", "signal_s_cache"},
    {".zoom/logs/zoom_stdout_stderr.log", "zoom_logs"},
    {".zoom/data/zoomus.db", nullptr},
    // Music and games.
    {".cache/spotify/Data/ab/cdef.file", "spotify_cache"},
    {".var/app/com.spotify.Client/cache/spotify/Data/12/3456.file", "spotify_f_cache"},
    {"snap/spotify/common/.cache/spotify/Data/78/9abc.file", "spotify_s_cache"},
    {".config/spotify/prefs", nullptr},
    {".local/share/Steam/appcache/appinfo.vdf", "steam_appcache"},
    {".local/share/Steam/depotcache/228988_1.manifest", "steam_depotcache"},
    {".local/share/Steam/steamapps/shadercache/730/fozpipelinesv6/steamapp_pipeline_cache.foz", "steam_shadercache"},
    {".local/share/Steam/config/htmlcache/Cache/data_0", "steam_htmlcache"},
    {".local/share/Steam/steamapps/common/Game/game.bin", nullptr},
    {".local/share/Steam/steamapps/compatdata/730/pfx/system.reg", nullptr},
    {".local/share/Steam/userdata/123456/config/localconfig.vdf", nullptr},
    {".local/share/Steam/config/config.vdf", nullptr},
    {".steam/debian-installation/appcache/appinfo.vdf", "steam_deb_appcache"},
    {".steam/debian-installation/steamapps/common/Other/game.bin", nullptr},
    {".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/shadercache/570/x.foz", "steam_f_shadercache"},
    {".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Dota/game.vpk", nullptr},
    {"snap/steam/common/.local/share/Steam/depotcache/1_1.manifest", "steam_s_depotcache"},
    {".config/heroic/Cache/data_0", "heroic_cache"},
    {".config/heroic/config.json", nullptr},
    {".config/heroic/GamesConfig/game.json", nullptr},
    {".var/app/com.heroicgameslauncher.hgl/config/heroic/GPUCache/data_0", "heroic_f_gpu"},
    {".cache/lutris/banners/game.jpg", "lutris_cache"},
    {".local/share/lutris/pga.db", nullptr},
    {".var/app/net.lutris.Lutris/cache/lutris/installer/setup.exe", "lutris_f_cache"},
    // Editors.
    {".config/Code/Cache/Cache_Data/data_0", "vscode_cache"},
    {".config/Code/CachedData/1a2b3c/chrome/js/index", "vscode_cached_data"},
    {".config/Code/CachedExtensionVSIXs/ms-python.python-2024.1.0", "vscode_cached_vsixs"},
    {".config/Code/Code Cache/js/index", "vscode_code_cache"},
    {".config/Code/GPUCache/data_0", "vscode_gpu_cache"},
    {".config/Code/User/settings.json", nullptr},
    {".config/Code/User/History/-1a2b/entries.json", nullptr},
    {".config/Code/User/workspaceStorage/ab12/state.vscdb", nullptr},
    {".config/Code/Backups/1700000000000/file/x", nullptr},
    {".var/app/com.visualstudio.code/config/Code/CachedData/1a2b3c/x", "vscode_f_cached_data"},
    {".var/app/com.visualstudio.code/config/Code/User/settings.json", nullptr},
    {".config/Code - Insiders/CachedData/9f8e/x", "vscode_insiders_cached_data"},
    {".config/VSCodium/Cache/Cache_Data/data_0", "vscodium_cache"},
    {".var/app/com.vscodium.codium/config/VSCodium/GPUCache/data_0", "vscodium_f_gpu_cache"},
    {"snap/codium/123/.config/VSCodium/CachedData/5e6f/x", "vscodium_s_cached_data"},
    {"snap/codium/123/.config/VSCodium/User/settings.json", nullptr},
    {".config/Cursor/CachedData/7a7a/x", "cursor_cached_data"},
    {".config/Cursor/User/settings.json", nullptr},
    {".config/Windsurf/Code Cache/js/index", "windsurf_code_cache"},
    {".cache/zed/languages/x", "zed_cache"},
    {".local/share/zed/db/0-stable/db.sqlite", nullptr},
    {".config/zed/settings.json", nullptr},
    {".var/app/dev.zed.Zed/cache/zed/languages/x", "zed_f_cache"},
    {".cache/sublime-text/Cache/Python/x.cache", "sublime4"},
    {".cache/sublime-text-3/Cache/Python/x.cache", "sublime3"},
    {".var/app/com.sublimetext.three/cache/sublime-text/Index/x", "sublime_f_cache"},
    {".var/app/com.sublimetext.three/config/sublime-text/Packages/User/Preferences.sublime-settings", nullptr},
    {".config/sublime-text/Local/Session.sublime_session", nullptr},
    {".cache/JetBrains/IntelliJIdea2024.3/caches/content.dat", "jetbrains_caches"},
    {".cache/JetBrains/PyCharm2024.2/index/stubs/x", "jetbrains_index"},
    {".cache/JetBrains/IntelliJIdea2024.3/LocalHistory/changes.storageData", nullptr},
    {".config/JetBrains/IntelliJIdea2024.3/options/editor.xml", nullptr},
    {".cache/Google/AndroidStudio2024.1/caches/content.dat", "jetbrains_studio_caches"},
    {".cache/Google/AndroidStudio2024.1/index/stubs/x", "jetbrains_studio_index"},
    {".cache/Google/AndroidStudio2024.1/LocalHistory/changes.storageData", nullptr},
    // Productivity and cloud storage.
    {".config/obsidian/Cache/Cache_Data/data_0", "obsidian_cache"},
    {".config/obsidian/GPUCache/data_0", "obsidian_gpu"},
    {".config/obsidian/obsidian.json", nullptr},
    {".var/app/md.obsidian.Obsidian/config/obsidian/Code Cache/js/index", "obsidian_f_code"},
    {"snap/obsidian/40/.config/obsidian/Cache/data_0", "obsidian_s_cache"},
    {"Notes/Vault/.obsidian/workspace.json", nullptr},
    {"Dropbox/.dropbox.cache/2025-01-01/old.bin", "dropbox_cache"},
    {"Dropbox/Work/report.pdf", nullptr},
    {".dropbox/info.json", nullptr},
    // Models.
    {".ollama/models/blobs/sha256-6a0746a1", "ollama_models"},
    {".cache/lm-studio/models/org/model/model.gguf", "lm_studio_models"},
    {".lmstudio/models/org/model/model.gguf", "lm_studio_home_models"},
    {".lmstudio/conversations/chat.json", nullptr},
    {".cache/huggingface/hub/models--org--model/blobs/ab12", "huggingface_hub_cache"},
    {".cache/huggingface/xet/chunk-cache/ab/cdef", "huggingface_xet_cache"},
    {".cache/huggingface/datasets/org___set/default/data.arrow", "huggingface_datasets"},
    {".cache/huggingface/token", nullptr},
    {".cache/torch/hub/checkpoints/resnet.pth", "torch_cache"},
    {".cache/transformers/models--bert/blobs/ab12", "transformers_cache"},
    {".cache/whisper/base.pt", "whisper_cache"},
    // Developer tools.
    {".cache/pip/http-v2/a/b/c/body", "pip_cache"},
    {".cache/uv/wheels-v3/pypi/x.whl", "uv"},
    {".cache/pypoetry/cache/repositories/PyPI/x", "poetry_cache"},
    {".cache/pypoetry/artifacts/ab/cd/x.whl", "poetry_artifacts"},
    {".cache/pypoetry/virtualenvs/proj-Ab12-py3.11/lib/site.py", nullptr},
    {".cache/pipenv/http/x", "pipenv"},
    {".local/share/virtualenvs/proj-Ab12/bin/python", nullptr},
    {".cache/ruff/0.5.0/123", "ruff"},
    {".npm/_cacache/content-v2/sha512/4f/x", "npm_cacache"},
    {".npmrc", nullptr},
    {".cache/yarn/v6/npm-left-pad/x", "yarn_cache"},
    {".yarn/berry/cache/left-pad-npm-1.3.0.zip", "yarn_berry"},
    {".cache/pnpm/metadata/registry.npmjs.org/x.json", "pnpm_cache"},
    {".local/share/pnpm/store/v3/files/ab/cdef", "pnpm_store"},
    {".bun/install/cache/left-pad@1.3.0/index.js", "bun"},
    {".cache/deno/deps/https/x", "deno_cache"},
    {".cache/deno/location_data/ab12/local_storage", nullptr},
    {".cache/ms-playwright/chromium-1140/chrome-linux/chrome", "playwright_chromium"},
    {".cache/ms-playwright/firefox-1465/firefox/firefox", "playwright_firefox"},
    {".cache/ms-playwright/chromium_headless_shell-1140/chrome-linux/headless_shell", "playwright_headless_shell"},
    {".cache/ms-playwright/webkit-2035/minibrowser-gtk/MiniBrowser", "playwright_webkit"},
    {".cache/ms-playwright/ffmpeg-1010/ffmpeg-linux", "playwright_ffmpeg"},
    {".cache/ms-playwright/.links/ab12cd", nullptr},
    {".cache/Cypress/13.6.0/Cypress/Cypress", "cypress"},
    {".cache/puppeteer/chrome/linux-121/chrome", "puppeteer"},
    {".cache/node-gyp/20.11.0/include/node/node.h", "node_gyp"},
    {".cache/electron/electron-v28.zip", "electron_dl"},
    {".gradle/caches/modules-2/files-2.1/x.jar", "gradle"},
    {".gradle/wrapper/dists/gradle-8.5-bin/x/gradle.zip", "gradle_wrapper_dists"},
    {".gradle/gradle.properties", nullptr},
    {".android/cache/sdkbin-1_x", "android"},
    {".android/avd/Pixel.avd/userdata.img", nullptr},
    {"Android/Sdk/platforms/android-34/android.jar", nullptr},
    {".m2/repository/org/x/1.0/x-1.0.jar", "maven"},
    {".m2/settings.xml", nullptr},
    {".cargo/registry/cache/index.crates.io-6f17d22bba15001f/serde-1.0.crate", "cargo_registry_cache"},
    {".cargo/registry/src/index.crates.io-6f17d22bba15001f/serde-1.0/lib.rs", "cargo_registry_src"},
    {".cargo/git/checkouts/x-ab12/cd34/lib.rs", "cargo_git"},
    {".cargo/config.toml", nullptr},
    {".cache/go-build/ab/abcdef-d", "go_build_cache"},
    {"go/pkg/mod/cache/download/example.com/x/@v/v1.0.0.zip", "go_mod_cache"},
    {"go/src/example.com/mine/main.go", nullptr},
    {".cache/Homebrew/downloads/x.tar.gz", "homebrew"},
    {".composer/cache/files/x.zip", "composer_home"},
    {".cache/composer/files/vendor/x.zip", "composer_cache"},
    {".config/composer/auth.json", nullptr},
    {".gem/ruby/3.1.0/cache/rake-13.0.gem", "gem"},
    {".gem/ruby/3.1.0/gems/rake-13.0/lib/rake.rb", nullptr},
    {".pub-cache/hosted/pub.dev/http-1.2.0/lib/http.dart", "pub_cache"},
    {".nuget/packages/newtonsoft.json/13.0.1/x.nupkg", "nuget_packages"},
    {".local/share/NuGet/http-cache/x.dat", "nuget_http"},
    {".local/share/NuGet/v3-cache/x.dat", "nuget_v3"},
    {".nuget/NuGet/NuGet.Config", nullptr},
    {".cache/org.swift.swiftpm/repositories/x/HEAD", "swift_pm"},
    // Creative apps.
    {".cache/darktable/mipmaps-ab12cd.d/0/1.jpg", "darktable_mipmaps"},
    {".config/darktable/library.db", nullptr},
    {".var/app/org.darktable.Darktable/cache/darktable/mipmaps-ef34.d/0/1.jpg", "darktable_f_mipmaps"},
    {".cache/kdenlive/library/clip.mp4", nullptr},
};
// clang-format on

// Programs of one build share one layout below their own folders: each
// install is a row per cache of that layout, beside the personal files every
// such program keeps there.
struct Install {
  const char* id;      // path id prefix: "<app>", "<app>_f", "<app>_s"
  const char* folder;  // below the home folder
  const char* cache;   // Chromium browsers only: the disk cache folder
};

// A Chromium browser: profiles' disk caches in ~/.cache, the rest in ~/.config.
const Install kChromium[] = {
    {"chrome", ".config/google-chrome", ".cache/google-chrome"},
    {"chrome_f", ".var/app/com.google.Chrome/config/google-chrome", ".var/app/com.google.Chrome/cache/google-chrome"},
    {"chromium", ".config/chromium", ".cache/chromium"},
    {"chromium_f", ".var/app/org.chromium.Chromium/config/chromium", ".var/app/org.chromium.Chromium/cache/chromium"},
    {"brave", ".config/BraveSoftware/Brave-Browser", ".cache/BraveSoftware/Brave-Browser"},
    {"brave_f", ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser",
     ".var/app/com.brave.Browser/cache/BraveSoftware/Brave-Browser"},
    {"edge", ".config/microsoft-edge", ".cache/microsoft-edge"},
    {"edge_f", ".var/app/com.microsoft.Edge/config/microsoft-edge", ".var/app/com.microsoft.Edge/cache/microsoft-edge"},
    {"vivaldi", ".config/vivaldi", ".cache/vivaldi"},
    {"vivaldi_f", ".var/app/com.vivaldi.Vivaldi/config/vivaldi", ".var/app/com.vivaldi.Vivaldi/cache/vivaldi"},
};

// An Electron app's user-data folder; messaging apps' service workers too.
const Install kElectron[] = {
    {"slack", ".config/Slack", nullptr},
    {"slack_f", ".var/app/com.slack.Slack/config/Slack", nullptr},
    {"slack_s", "snap/slack/88/.config/Slack", nullptr},
    {"discord", ".config/discord", nullptr},
    {"discord_f", ".var/app/com.discordapp.Discord/config/discord", nullptr},
    {"discord_s", "snap/discord/170/.config/discord", nullptr},
    {"teams", ".config/Microsoft/Microsoft Teams", nullptr},
    {"teams_tfl", ".config/teams-for-linux/Partitions/teams-4-linux", nullptr},
    {"teams_f", ".var/app/com.github.IsmaelMartinez.teams_for_linux/config/teams-for-linux/Partitions/teams-4-linux",
     nullptr},
    {"teams_s", "snap/teams-for-linux/45/.config/teams-for-linux/Partitions/teams-4-linux", nullptr},
    {"signal", ".config/Signal", nullptr},
    {"signal_f", ".var/app/org.signal.Signal/config/Signal", nullptr},
    {"signal_s", "snap/signal-desktop/600/.config/Signal", nullptr},
    {"heroic", ".config/heroic", nullptr},
    {"heroic_f", ".var/app/com.heroicgameslauncher.hgl/config/heroic", nullptr},
    {"obsidian", ".config/obsidian", nullptr},
    {"obsidian_f", ".var/app/md.obsidian.Obsidian/config/obsidian", nullptr},
    {"obsidian_s", "snap/obsidian/40/.config/obsidian", nullptr},
};

// An editor of the VS Code family.
const Install kVSCode[] = {
    {"vscode", ".config/Code", nullptr},
    {"vscode_f", ".var/app/com.visualstudio.code/config/Code", nullptr},
    {"vscode_insiders", ".config/Code - Insiders", nullptr},
    {"vscodium", ".config/VSCodium", nullptr},
    {"vscodium_f", ".var/app/com.vscodium.codium/config/VSCodium", nullptr},
    {"vscodium_s", "snap/codium/123/.config/VSCodium", nullptr},
    {"cursor", ".config/Cursor", nullptr},
    {"windsurf", ".config/Windsurf", nullptr},
};

// A Steam folder.
const Install kSteam[] = {
    {"steam", ".local/share/Steam", nullptr},
    {"steam_deb", ".steam/debian-installation", nullptr},
    {"steam_f", ".var/app/com.valvesoftware.Steam/.local/share/Steam", nullptr},
    {"steam_s", "snap/steam/common/.local/share/Steam", nullptr},
};

struct Case {
  std::string file;
  std::string pathId;  // empty: personal, never found
};

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const Row& row : kHome) all.push_back({row.file, row.pathId ? row.pathId : ""});
  const auto add = [&](const Install& at, const std::string& file, const char* what) {
    all.push_back({std::string(at.folder) + "/" + file, what ? std::string(at.id) + "_" + what : ""});
  };
  for (const Install& at : kChromium) {
    all.push_back({std::string(at.cache) + "/Default/Cache/Cache_Data/data_0", std::string(at.id) + "_cache"});
    all.push_back({std::string(at.cache) + "/Profile 1/Code Cache/js/index", std::string(at.id) + "_cache"});
    add(at, "Default/GPUCache/data_0", "gpu");
    add(at, "ShaderCache/data_0", "shader");
    add(at, "GrShaderCache/data_0", "grshader");
    add(at, "Default/History", nullptr);
    add(at, "Default/Login Data", nullptr);
    add(at, "Default/Local Storage/leveldb/000003.log", nullptr);
    add(at, "Local State", nullptr);
  }
  for (const Install& at : kElectron) {
    add(at, "Cache/Cache_Data/data_0", "cache");
    add(at, "Code Cache/js/index", "code");
    add(at, "GPUCache/data_0", "gpu");
    if (std::string_view(at.id).starts_with("slack"))
      add(at, "Service Worker/CacheStorage/ab12/index", "sw");
    else
      add(at, "Service Worker/CacheStorage/ab12/index", nullptr);
    add(at, "Local Storage/leveldb/000003.log", nullptr);
    add(at, "IndexedDB/https_app.example.com_0.indexeddb.leveldb/LOG", nullptr);
    add(at, "Preferences", nullptr);
  }
  for (const Install& at : kVSCode) {
    add(at, "Cache/Cache_Data/data_0", "cache");
    add(at, "CachedData/1a2b3c/chrome/js/index", "cached_data");
    add(at, "CachedExtensionVSIXs/ms-python.python-2024.1.0", "cached_vsixs");
    add(at, "Code Cache/js/index", "code_cache");
    add(at, "GPUCache/data_0", "gpu_cache");
    add(at, "User/settings.json", nullptr);
    add(at, "User/workspaceStorage/ab12/state.vscdb", nullptr);
    add(at, "User/globalStorage/state.vscdb", nullptr);
  }
  for (const Install& at : kSteam) {
    add(at, "appcache/appinfo.vdf", "appcache");
    add(at, "depotcache/228988_1.manifest", "depotcache");
    add(at, "steamapps/shadercache/730/fozpipelinesv6/steamapp_pipeline_cache.foz", "shadercache");
    add(at, "config/htmlcache/Cache/data_0", "htmlcache");
    add(at, "steamapps/common/Game/game.bin", nullptr);
    add(at, "steamapps/compatdata/730/pfx/user.reg", nullptr);
    add(at, "userdata/123456/config/localconfig.vdf", nullptr);
  }
  return all;
}

class LinuxCatalogTest : public test::CleanupHomeFixture {
 protected:
  void SetUp() override {
    test::CleanupHomeFixture::SetUp();
    for (const Case& row : cases()) file(row.file, 4096);
    // Links a walk must never cross: a snap's current revision and Steam's
    // compatibility links.
    tree.symlink("123", "home/snap/codium/current");
    tree.symlink("../.local/share/Steam", "home/.steam/steam");
    tree.symlink("../.local/share/Steam", "home/.steam/root");
  }

  struct Root {
    std::string path;
    const PathSpec* spec;
  };

  // Every root of the catalogue now, with the path that found it.
  std::vector<Root> roots() const {
    std::vector<Root> found;
    std::vector<std::string> warnings;
    for (const Target& target : catalogue_)
      for (const PathSpec& spec : target.paths)
        for (const std::string& root : CoreFileSystem::resolveRoots(policy(), spec, {}, warnings))
          found.push_back(Root{root, &spec});
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    return found;
  }

 private:
  const std::vector<Target> catalogue_ = catalogTargets(DistributionMode::direct);
};

TEST_F(LinuxCatalogTest, EachCacheIsFoundByItsPathAndNothingPersonalIsFound) {
  const auto found = roots();
  for (const Case& row : cases()) {
    const std::string path = home + "/" + row.file;
    std::set<std::string> ids;
    for (const Root& root : found)
      if (pathIsWithin(path, root.path) && !CoreFileSystem::matchesExclusion(path, root.path, root.spec->exclude))
        ids.insert(*root.spec->id);
    if (!row.pathId.empty())
      EXPECT_TRUE(ids.count(row.pathId)) << row.file << " is not found by " << row.pathId;
    else
      EXPECT_TRUE(ids.empty()) << row.file << " is found by " << *ids.begin();
  }
}

// A path of the catalogue with no row here would go unchecked against the
// programs' real layouts.
TEST_F(LinuxCatalogTest, EveryPathOfTheCatalogueHasItsRow) {
  std::set<std::string> rows;
  for (const Case& row : cases())
    if (!row.pathId.empty()) rows.insert(row.pathId);
  for (const Target& target : catalogTargets(DistributionMode::direct))
    for (const PathSpec& spec : target.paths) EXPECT_TRUE(rows.count(*spec.id)) << *spec.id;
}

TEST_F(LinuxCatalogTest, LinksAreNeverCrossed) {
  for (const Root& root : roots()) {
    EXPECT_FALSE(pathIsWithin(root.path, home + "/snap/codium/current")) << *root.spec->id;
    EXPECT_FALSE(pathIsWithin(root.path, home + "/.steam/steam")) << *root.spec->id;
    EXPECT_FALSE(pathIsWithin(root.path, home + "/.steam/root")) << *root.spec->id;
  }
}

// What a clean would move: every cache and not one personal file.
TEST_F(LinuxCatalogTest, TheCleanPlanHoldsEveryCacheAndNothingPersonal) {
  test::RecordingCallback quiet;
  const CleanPlan plan = buildCleanPlan(policy(), catalogTargets(DistributionMode::direct), quiet);
  for (const Case& row : cases()) {
    const std::string path = home + "/" + row.file;
    const bool planned = std::any_of(plan.paths.begin(), plan.paths.end(),
                                     [&](const CleanPath& item) { return pathIsWithin(path, item.url); });
    EXPECT_EQ(planned, !row.pathId.empty()) << row.file;
  }
  for (const CleanError& error : plan.errors) ADD_FAILURE() << error.path << ": " << error.message;
}

TEST_F(LinuxCatalogTest, EveryPathOfTheTableMeasuresItsCache) {
  test::RecordingCallback quiet;
  const ScanResult result = measureCatalogTargets(policy(), catalogTargets(DistributionMode::direct), quiet);
  std::map<std::string, uint64_t> bytes;
  for (const PathSize& size : result.perPathBytes) bytes[size.pathId] += size.bytes;
  for (const Case& row : cases()) {
    if (row.pathId.empty()) continue;
    EXPECT_GT(bytes[row.pathId], 0u) << row.pathId;
  }
  for (const std::string& warning : result.warnings) ADD_FAILURE() << warning;
}

// A profile's GPUCache inside ShaderCache (older Chrome keeps one there) is
// reached by two paths of one target and counts once.
TEST_F(LinuxCatalogTest, OverlappingPathsCountEachByteOnce) {
  file(".config/google-chrome/ShaderCache/GPUCache/data_1", 65536);
  const std::vector<Target> targets = catalogTargets(DistributionMode::direct);
  const Target& browsers =
      *std::find_if(targets.begin(), targets.end(), [](const Target& t) { return t.id == "browser_caches"; });
  const auto measure = [&](const std::set<std::string>& ids) {
    Target t = browsers;
    std::erase_if(t.paths, [&](const PathSpec& p) { return !ids.count(*p.id); });
    test::RecordingCallback quiet;
    return measureCatalogTargets(policy(), {t}, quiet);
  };
  test::RecordingCallback quiet;
  const uint64_t inner =
      measureCatalogTargets(policy(),
                            {target("inner", {spec("inner", "~/.config/google-chrome/ShaderCache/GPUCache")})}, quiet)
          .totalBytes;
  const uint64_t gpu = measure({"chrome_gpu"}).totalBytes;
  const uint64_t shader = measure({"chrome_shader"}).totalBytes;
  const ScanResult both = measure({"chrome_gpu", "chrome_shader"});
  ASSERT_GE(inner, 65536u);
  EXPECT_EQ(both.totalBytes, gpu + shader - inner);
  uint64_t perPath = 0;
  for (const PathSize& p : both.perPathBytes) perPath += p.bytes;
  EXPECT_EQ(perPath, both.totalBytes);
}

}  // namespace
}  // namespace bm
