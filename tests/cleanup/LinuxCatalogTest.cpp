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

// Builds a home folder of cache files and personal files on disk, then checks that the cleanup
// catalogue reaches the caches and leaves the personal files alone. Fixed rows and short tables of
// installs are expanded by cases() into one flat list of files, each with the path id expected to
// find it. The fixture writes every file of that list before each test, and the tests compare the
// same list with the resolved roots, the clean plan and the measured sizes. A path added to the
// catalogue needs a matching row here, or the coverage test fails.
struct Row {
  // A plain relative path without wildcards or a leading slash: the fixture creates exactly this
  // file, and the tests look it up as home + "/" + file. Where the real name varies, as with
  // profile folders, revisions or hashes, the row holds one made-up example that the catalogue's
  // pattern has to match.
  const char* file;    // below the home folder
  // The id must be among the paths that find the file, though other paths may reach it too. With
  // nullptr the rule is stricter: one single path reaching the file fails the test. cases() turns
  // nullptr into an empty string, so the tests check for empty and not for null.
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
    {".cache/tracker/meta.db", "tracker2"},
    {".recoll/xapiandb/postlist.glass", "recoll"},
    {".recoll/recoll.conf", nullptr},
    {".recoll/history", nullptr},
    {".cache/flatpak/system-cache/summaries/flathub.idx", "flatpak_listings"},
    {".local/share/flatpak/repo/config", nullptr},
    {".var/app/org.gnome.Builder/cache/mesa_shader_cache/a1/0f3e", "mesa_shader_flatpak"},
    {".var/app/org.gnome.Builder/cache/mesa_shader_cache_db/part0/mesa_cache.db", "mesa_shader_flatpak"},
    {".var/app/org.gnome.Builder/cache/nvidia/GLCache/4b2c/x.toc", "nvidia_gl_flatpak"},
    {".var/app/org.kde.kdenlive/cache/qtshadercache-x86_64-little_endian-lp64/1a2b", "qt_shader_flatpak"},
    {".var/app/org.kde.kdenlive/cache/kdenlive/library/clip.mp4", nullptr},
    {".var/app/org.gnome.Builder/data/gnome-builder/projects.gvariant", nullptr},
    {"snap/steam/common/.cache/mesa_shader_cache/b2/4c6e", "mesa_shader_snap"},
    {"snap/steam/common/.cache/nvidia/GLCache/5c3d/x.toc", "nvidia_gl_snap"},
    {"snap/steam/common/.local/share/Steam/userdata/123456/config/localconfig.vdf", nullptr},
    {".cache/claude-cli-nodejs/-home-ann-src/mcp-logs-github/2025-01-01.txt", "claude_code_logs"},
    {".claude/projects/-home-ann-src/ab12.jsonl", nullptr},
    {".claude.json", nullptr},
    {".codex/log/codex-tui.log", "codex_logs"},
    {".codex/sessions/2025/01/01/rollout-ab12.jsonl", nullptr},
    {".codex/auth.json", nullptr},
    {".claude/shell-snapshots/snapshot-bash-1735725600000-ab12cd.sh", "claude_code_snapshots"},
    {".claude/statsig/statsig.cached.evaluations.ab12cd34", "claude_code_flags"},
    {".claude/todos/ab12cd34-agent-ab12cd34.json", nullptr},
    {".claude/settings.json", nullptr},
    {".claude/CLAUDE.md", nullptr},
    {".cache/opencode/node_modules/@ai-sdk/anthropic/dist/index.js", "opencode_cache"},
    {".cache/opencode/models.json", "opencode_cache"},
    {".local/share/opencode/storage/session/info/ses_ab12.json", nullptr},
    {".config/opencode/opencode.json", nullptr},
    {".cache/ms-playwright/mcp-chrome-ab12cd/Default/History", nullptr},
    // The desktop's registries and small caches.
    {".cache/gstreamer-1.0/registry.x86_64.bin", "gstreamer"},
    {".var/app/org.gnome.Totem/cache/gstreamer-1.0/registry.x86_64.bin", "gstreamer_flatpak"},
    {".cache/event-sound-cache.tdb.4c2e9a.x86_64-pc-linux-gnu", "sound_cache"},
    {".cache/ibus/bus/registry", "ibus_registry"},
    {".cache/ibus/libpinyin/user_bigram.db", nullptr},
    {".cache/babl/babl-fishes", "babl"},
    // Logs of the VS Code family.
    {".config/Code - Insiders/logs/20250101T101010/main.log", "vscode_insiders_logs"},
    {".config/VSCodium/logs/20250101T101010/main.log", "vscodium_logs"},
    {".config/Code - OSS/logs/20250101T101010/main.log", "code_oss_logs"},
    {".config/Cursor/logs/20250101T101010/main.log", "cursor_logs"},
    {".config/Windsurf/logs/20250101T101010/main.log", "windsurf_logs"},
    {".config/Windsurf - Next/logs/20250101T101010/main.log", "windsurf_next_logs"},
    {".config/Kiro/logs/20250101T101010/main.log", "kiro_logs"},
    {".config/Trae/logs/20250101T101010/main.log", "trae_logs"},
    {".config/Trae CN/logs/20250101T101010/main.log", "trae_cn_logs"},
    {".config/Void/logs/20250101T101010/main.log", "void_logs"},
    {".config/Positron/logs/20250101T101010/main.log", "positron_logs"},
    {".config/Antigravity/logs/20250101T101010/main.log", "antigravity_logs"},
    {".cache/JetBrains/IntelliJIdea2024.3/tmp/jps-build.tmp", "jetbrains_tmp"},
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
    {".cache/google-chrome-canary/Default/Cache/Cache_Data/data_0", "chrome_canary_disk_cache"},
    {".cache/google-chrome-canary/Profile 1/Code Cache/js/index", "chrome_canary_disk_cache"},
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
    {".cache/epiphany/WebKitCache/Version 16/Records/ab/Resource/cd", "epiphany_cache"},
    {".local/share/epiphany/ephy-history.db", nullptr},
    {".local/share/epiphany/cookies.sqlite", nullptr},
    {".var/app/org.gnome.Epiphany/cache/epiphany/WebKitCache/Version 16/Records/ef/Resource/01", "epiphany_f_cache"},
    {".var/app/org.gnome.Epiphany/data/epiphany/ephy-history.db", nullptr},
    {".librewolf/ab12cd34.default-default/places.sqlite", nullptr},
    {".zen/ab12cd34.Default (release)/places.sqlite", nullptr},
    {".waterfox/ab12cd34.default-release/logins.json", nullptr},
    {".floorp/ab12cd34.default-release/cookies.sqlite", nullptr},
    {".moonchild productions/pale moon/ab12cd34.default/places.sqlite", nullptr},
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
    {".zoom/data/ConfAvatar/ab12cd.jpg", "zoom_avatars"},
    {".zoom/data/zoomus.enc.db", nullptr},
    {"Documents/Zoom/2025-01-01 10.00.00 Team/video1.mp4", nullptr},
    {".var/app/us.zoom.Zoom/.zoom/logs/zoom_stdout_stderr.log", "zoom_f_logs"},
    {".var/app/us.zoom.Zoom/.zoom/data/ConfAvatar/ef34.jpg", "zoom_f_avatars"},
    {".var/app/us.zoom.Zoom/.zoom/data/zoomus.enc.db", nullptr},
    {".local/share/TelegramDesktop/tdata/emoji/set_0_0.webp", "telegram_emoji"},
    {".var/app/org.telegram.desktop/data/TelegramDesktop/tdata/emoji/set_0_0.webp", "telegram_f_emoji"},
    {"snap/telegram-desktop/6018/.local/share/TelegramDesktop/tdata/emoji/set_0_0.webp", "telegram_s_emoji"},
    {".thunderbird/ab12cd34.default-release/ImapMail/imap.example.com/INBOX", nullptr},
    {".thunderbird/ab12cd34.default-release/Mail/Local Folders/Inbox", nullptr},
    {".thunderbird/ab12cd34.default-release/global-messages-db.sqlite", nullptr},
    {".thunderbird/profiles.ini", nullptr},
    {".var/app/org.mozilla.Thunderbird/.thunderbird/ab12cd34.default-release/ImapMail/imap.example.com/INBOX",
     nullptr},
    {"snap/thunderbird/common/.thunderbird/ab12cd34.default/abook.sqlite", nullptr},
    {".cache/evolution/mail/1702000000.1.1@host/folders/INBOX/cur/ab/1.eml", nullptr},
    {".local/share/evolution/mail/local/cur/1.eml", nullptr},
    {".cache/geary/ann@example.com/http-cache/ab12", "geary_cache"},
    {".local/share/geary/ann@example.com/geary.db", nullptr},
    {".local/share/geary/ann@example.com/attachments/1/invoice.pdf", nullptr},
    {".var/app/org.gnome.Geary/cache/geary/ann@example.com/http-cache/cd34", "geary_f_cache"},
    {".var/app/org.gnome.Geary/data/geary/ann@example.com/geary.db", nullptr},
    {".purple/icons/ab12cd34.png", "pidgin_icons"},
    {".purple/accounts.xml", nullptr},
    {".purple/logs/jabber/ann@example.com/bob@example.com/2025-01-01.html", nullptr},
    {".cache/gajim/avatars/ab12cd34", "gajim_avatars"},
    {".local/share/gajim/gajim.db", nullptr},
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
    {".cache/wine/wine-gecko-2.47.4-x86_64.msi", "wine_downloads"},
    {".cache/winetricks/vcrun2019/vc_redist.x64.exe", "winetricks_cache"},
    {".winetrickscache/dotnet48/ndp48-x86-x64-allos-enu.exe", "winetricks_old_cache"},
    {".wine/drive_c/users/ann/Temp/setup.tmp", "wine_temp"},
    {".wine/drive_c/users/ann/AppData/Local/Temp/install.log", "wine_local_temp"},
    {".wine/drive_c/users/ann/Documents/save.dat", nullptr},
    {".wine/drive_c/users/ann/AppData/Roaming/Game/save.sav", nullptr},
    {".wine/drive_c/Program Files/Game/game.exe", nullptr},
    {".wine/user.reg", nullptr},
    {".local/share/wineprefixes/office/drive_c/users/ann/Temp/x.tmp", "wineprefixes_temp"},
    {".local/share/wineprefixes/office/drive_c/users/ann/AppData/Local/Temp/y.tmp", "wineprefixes_local_temp"},
    {".local/share/wineprefixes/office/drive_c/users/ann/Documents/letter.doc", nullptr},
    {".wine/drive_c/windows/temp/msi1a2b.tmp", "wine_windows_temp"},
    {".wine/drive_c/windows/system32/kernel32.dll", nullptr},
    {".local/share/wineprefixes/office/drive_c/windows/temp/z.tmp", "wineprefixes_windows_temp"},
    {".PlayOnLinux/wineprefix/Office2010/drive_c/users/ann/AppData/Local/Temp/setup.log", "playonlinux_temp"},
    {".PlayOnLinux/wineprefix/Office2010/drive_c/windows/temp/x.tmp", "playonlinux_windows_temp"},
    {".PlayOnLinux/wineprefix/Office2010/drive_c/users/ann/Documents/letter.doc", nullptr},
    {".PlayOnLinux/wineprefix/Office2010/drive_c/Program Files/Microsoft Office/Office14/WINWORD.EXE", nullptr},
    {".cxoffice/Steam/drive_c/users/crossover/AppData/Local/Temp/x.tmp", "crossover_temp"},
    {".cxoffice/Steam/drive_c/windows/temp/y.tmp", "crossover_windows_temp"},
    {".cxoffice/Steam/drive_c/users/crossover/Documents/My Games/save.dat", nullptr},
    {".cxoffice/Steam/cxbottle.conf", nullptr},
    {"Games/battlenet/drive_c/users/ann/AppData/Local/Temp/Blizzard/x.tmp", "lutris_prefix_temp"},
    {"Games/battlenet/drive_c/windows/temp/y.tmp", "lutris_prefix_windows_temp"},
    {"Games/battlenet/drive_c/Program Files (x86)/Battle.net/Battle.net.exe", nullptr},
    {"Games/battlenet/drive_c/users/ann/AppData/Roaming/Battle.net/Battle.net.config", nullptr},
    {"Games/battlenet/user.reg", nullptr},
    {"Games/Heroic/Prefixes/default/Game/drive_c/users/ann/AppData/Local/Temp/x.tmp", "heroic_prefix_temp"},
    {"Games/Heroic/Prefixes/default/Game/drive_c/windows/temp/y.tmp", "heroic_prefix_windows_temp"},
    {"Games/Heroic/Prefixes/default/Game/drive_c/users/ann/Saved Games/Game/save.sav", nullptr},
    {"Games/Heroic/Prefixes/default/Other/pfx/drive_c/users/steamuser/AppData/Local/Temp/x.tmp", "heroic_proton_temp"},
    {"Games/Heroic/Prefixes/default/Other/pfx/drive_c/windows/temp/y.tmp", "heroic_proton_windows_temp"},
    {"Games/Heroic/Prefixes/default/Other/pfx/drive_c/users/steamuser/Documents/My Games/save.sav", nullptr},
    {"Games/Heroic/Game/game.exe", nullptr},
    {"Games/Heroic/Prefixes/Celeste/drive_c/users/ann/AppData/Local/Temp/x.tmp", "heroic_old_prefix_temp"},
    {"Games/Heroic/Prefixes/Celeste/drive_c/windows/temp/y.tmp", "heroic_old_prefix_windows_temp"},
    {"Games/Heroic/Prefixes/Celeste/drive_c/users/ann/AppData/Roaming/Celeste/Saves/0.celeste", nullptr},
    {".local/share/bottles/temp/dxvk-2.3.tar.gz", "bottles_temp"},
    {".local/share/bottles/bottles/Games/drive_c/users/ann/AppData/Local/Temp/z.tmp", "bottles_prefix_temp"},
    {".local/share/bottles/bottles/Games/drive_c/users/ann/Saved Games/x.sav", nullptr},
    {".local/share/bottles/bottles/Games/bottle.yml", nullptr},
    {".var/app/com.usebottles.bottles/data/bottles/temp/runner.tar.xz", "bottles_f_temp"},
    {".var/app/com.usebottles.bottles/data/bottles/bottles/Art/drive_c/users/ann/AppData/Local/Temp/a.tmp",
     "bottles_f_prefix_temp"},
    {".var/app/com.usebottles.bottles/data/bottles/bottles/Art/drive_c/users/ann/Documents/art.psd", nullptr},
    {".local/share/bottles/bottles/Games/drive_c/windows/temp/w.tmp", "bottles_prefix_windows_temp"},
    {".var/app/com.usebottles.bottles/data/bottles/bottles/Art/drive_c/windows/temp/w.tmp",
     "bottles_f_prefix_windows_temp"},
    {".local/share/PrismLauncher/cache/ab12cd34", "prism_cache"},
    {".local/share/PrismLauncher/instances/1.21/.minecraft/saves/World/level.dat", nullptr},
    {".local/share/PrismLauncher/accounts.json", nullptr},
    {".var/app/org.prismlauncher.PrismLauncher/data/PrismLauncher/cache/ef56", "prism_f_cache"},
    {".config/retroarch/thumbnails/Nintendo - SNES/Named_Boxarts/Game.png", "retroarch_thumbnails"},
    {".config/retroarch/saves/Game.srm", nullptr},
    {".config/retroarch/states/Game.state", nullptr},
    {".config/retroarch/retroarch.cfg", nullptr},
    {".var/app/org.libretro.RetroArch/config/retroarch/thumbnails/Sega - Mega Drive/Named_Snaps/G.png",
     "retroarch_f_thumbnails"},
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
    {".googleearth/Cache/dbCache.dat", "google_earth_cache"},
    {".googleearth/Cache/dbCache.dat.index", "google_earth_cache"},
    {".googleearth/myplaces.kml", nullptr},
    {".cache/rhythmbox/album-art/store.tdb", "rhythmbox_art"},
    {".local/share/rhythmbox/rhythmdb.xml", nullptr},
    {".local/share/rhythmbox/playlists.xml", nullptr},
    {".var/app/org.gnome.Rhythmbox3/cache/rhythmbox/album-art/ab12.jpg", "rhythmbox_f_art"},
    {".cache/lollypop/album_ab12_200.jpg", "lollypop_cache"},
    {".local/share/lollypop/lollypop.db", nullptr},
    {".var/app/org.gnome.Lollypop/cache/lollypop/album_cd34_200.jpg", "lollypop_f_cache"},
    {".cache/vlc/art/artistalbum/Band/Album/art.jpg", "vlc_cache"},
    {".config/vlc/vlcrc", nullptr},
    {".local/share/vlc/ml.xspf", nullptr},
    {".var/app/org.videolan.VLC/cache/vlc/art/artistalbum/Band/Album/art.jpg", "vlc_f_cache"},
    {".kodi/userdata/Thumbnails/0/0a1b2c3d.jpg", "kodi_thumbnails"},
    {".kodi/userdata/Database/MyVideos131.db", nullptr},
    {".kodi/userdata/guisettings.xml", nullptr},
    {".cache/liferea/favicons/ab12.png", "liferea_cache"},
    {".local/share/liferea/liferea.db", nullptr},
    {".cache/gnome-podcasts/thumbs/Show/cover.png", "podcasts_cache"},
    {".local/share/gnome-podcasts/Downloads/Show/episode-12.mp3", nullptr},
    {".local/share/gnome-podcasts/podcasts.db", nullptr},
    {".var/app/org.gnome.Podcasts/cache/gnome-podcasts/thumbs/Show/cover.png", "podcasts_f_cache"},
    {".var/app/org.gnome.Podcasts/data/gnome-podcasts/Downloads/Show/episode-3.mp3", nullptr},
    {".local/share/KDE/kasts/enclosures/episode.mp3", nullptr},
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
    {".npm/_npx/7b2c9d1e/node_modules/create-vite/index.js", "npx"},
    {".cache/typescript/5.4/node_modules/@types/node/index.d.ts", "typescript"},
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
    {".node-gyp/18.19.0/include/node/node.h", "node_gyp_old"},
    {".electron-gyp/28.2.0/include/node/node.h", "electron_gyp"},
    {".nvm/.cache/bin/node-v20.11.0-linux-x64/node-v20.11.0-linux-x64.tar.xz", "nvm_cache"},
    {".nvm/versions/node/v20.11.0/bin/node", nullptr},
    {".nvm/alias/default", nullptr},
    {".cache/node/corepack/v1/pnpm/9.1.0/dist/pnpm.cjs", "corepack"},
    {".cache/selenium/chromedriver/linux64/120.0.6099.109/chromedriver", "selenium"},
    {".gradle/caches/modules-2/files-2.1/x.jar", "gradle"},
    {".gradle/wrapper/dists/gradle-8.5-bin/x/gradle.zip", "gradle_wrapper_dists"},
    {".gradle/gradle.properties", nullptr},
    {".android/cache/sdkbin-1_x", "android"},
    {".android/avd/Pixel.avd/userdata.img", nullptr},
    {"Android/Sdk/platforms/android-34/android.jar", nullptr},
    {".m2/repository/org/x/1.0/x-1.0.jar", "maven"},
    {".m2/settings.xml", nullptr},
    {".cache/coursier/v1/https/repo1.maven.org/maven2/x.jar", "coursier"},
    {".ivy2/cache/org.x/x/jars/x-1.0.jar", "ivy"},
    {".ivy2/local/org.mine/mine/1.0/jars/mine.jar", nullptr},
    {".m2/wrapper/dists/apache-maven-3.9.6-bin/ab12/apache-maven-3.9.6/bin/mvn", "maven_wrapper"},
    {".android/build-cache/ab12cd34/output/classes.jar", "android_build_cache"},
    {".android/debug.keystore", nullptr},
    {".sdkman/archives/java-21.0.2-tem.zip", "sdkman_archives"},
    {".sdkman/tmp/gradle-8.5.bin", "sdkman_tmp"},
    {".sdkman/candidates/java/21.0.2-tem/bin/java", nullptr},
    {".sdkman/etc/config", nullptr},
    {".cargo/registry/cache/index.crates.io-6f17d22bba15001f/serde-1.0.crate", "cargo_registry_cache"},
    {".cargo/registry/src/index.crates.io-6f17d22bba15001f/serde-1.0/lib.rs", "cargo_registry_src"},
    {".cargo/git/checkouts/x-ab12/cd34/lib.rs", "cargo_git"},
    {".cargo/config.toml", nullptr},
    {".cargo/registry/index/index.crates.io-6f17d22bba15001f/.cache/se/rd/serde", "cargo_registry_index"},
    {".cargo/git/db/tokio-a1b2c3d4e5f6a7b8/objects/pack/pack-1.pack", "cargo_git_db"},
    {".cargo/bin/cargo-watch", nullptr},
    {".rustup/downloads/ab12cd34.partial", "rustup_downloads"},
    {".rustup/tmp/ef56.tmp", "rustup_tmp"},
    {".rustup/toolchains/stable-x86_64-unknown-linux-gnu/bin/rustc", nullptr},
    {".rustup/settings.toml", nullptr},
    {".cache/go-build/ab/abcdef-d", "go_build_cache"},
    {"go/pkg/mod/cache/download/example.com/x/@v/v1.0.0.zip", "go_mod_cache"},
    {"go/src/example.com/mine/main.go", nullptr},
    {".cache/gopls/ab12cd34/analysis/ab/cdef", "gopls"},
    {".cache/golangci-lint/ab/cdef-a", "golangci_lint"},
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
    {".cache/pre-commit/repo0a1b2c3d/setup.py", "pre_commit"},
    {".pre-commit-config.yaml", nullptr},
    {".cache/yay/google-chrome/google-chrome-stable_131_amd64.deb", "yay"},
    {".config/yay/config.json", nullptr},
    {".cache/paru/clone/visual-studio-code-bin/PKGBUILD", "paru"},
    {".config/paru/paru.conf", nullptr},
    {".minikube/cache/iso/amd64/minikube-v1.34.0-amd64.iso", "minikube"},
    {".minikube/machines/minikube/config.json", nullptr},
    {".minikube/profiles/minikube/config.json", nullptr},
    {".cache/cabal/packages/hackage.haskell.org/aeson/2.2.1.0/aeson-2.2.1.0.tar.gz", "cabal_packages"},
    {".cabal/packages/hackage.haskell.org/text/2.0/text-2.0.tar.gz", "cabal_packages_old"},
    {".cabal/config", nullptr},
    {".cabal/bin/hlint", nullptr},
    {".opam/download-cache/sha256/ab/ab12cd34", "opam_downloads"},
    {".opam/default/lib/dune/META", nullptr},
    {".opam/config", nullptr},
    {".cache/helm/repository/bitnami-index.yaml", "helm"},
    {".config/helm/repositories.yaml", nullptr},
    {".cache/bazelisk/downloads/bazelbuild/bazel-7.0.0-linux-x86_64/bin/bazel", "bazelisk"},
    {".platformio/.cache/downloads/ab12cd34", "platformio"},
    {".platformio/packages/toolchain-xtensa-esp32/bin/xtensa-esp32-elf-gcc", nullptr},
    {".platformio/appstate.json", nullptr},
    {".arduino15/staging/packages/esp32-2.0.14.zip", "arduino_staging"},
    {".arduino15/packages/esp32/hardware/esp32/2.0.14/platform.txt", nullptr},
    {".arduino15/arduino-cli.yaml", nullptr},
    {".cache/ccache/a/b/0a1b2c3d.result", "ccache"},
    {".ccache/c/d/4e5f.result", "ccache_old"},
    {".config/ccache/ccache.conf", nullptr},
    {".cache/sccache/a/b/0a1b2c3d", "sccache"},
    {".cache/clangd/index/main.cpp.ABCD1234.idx", "clangd"},
    {".config/clangd/config.yaml", nullptr},
    {".cache/vscode-cpptools/ipch/ab12/cd34.ipch", "cpptools"},
    {".cache/zig/o/ab12cd34/main.o", "zig"},
    {".cache/bazel/_bazel_ann/ab12cd34/execroot/_main/bazel-out/k8-fastbuild/bin/app", "bazel"},
    {".cache/arduino/sketches/AB12CD34/Blink.ino.elf", "arduino_build"},
    {"Arduino/Blink/Blink.ino", nullptr},
    // Creative apps.
    {".cache/darktable/mipmaps-ab12cd.d/0/1.jpg", "darktable_mipmaps"},
    {".config/darktable/library.db", nullptr},
    {".var/app/org.darktable.Darktable/cache/darktable/mipmaps-ef34.d/0/1.jpg", "darktable_f_mipmaps"},
    {".cache/kdenlive/library/clip.mp4", nullptr},
    {".config/GIMP/2.10/tmp/gimp-temp-1234.xcf", "gimp_tmp"},
    {".config/GIMP/2.10/gimprc", nullptr},
    {".config/GIMP/2.10/sessionrc", nullptr},
    {".config/GIMP/2.10/brushes/mine.gbr", nullptr},
    {".cache/gimp/2.10/gimpswap.1234", "gimp_swap"},
    {".var/app/org.gimp.GIMP/config/GIMP/3.0/tmp/gimp-temp-5678.xcf", "gimp_f_tmp"},
    {".var/app/org.gimp.GIMP/config/GIMP/3.0/gimprc", nullptr},
    {".var/app/org.gimp.GIMP/cache/gimp/3.0/gimpswap.5678", "gimp_f_swap"},
    {".cache/shotwell/thumbs/thumbs128/thumb0000000000000001.jpg", "shotwell_thumbs"},
    {".local/share/shotwell/data/photo.db", nullptr},
    {".var/app/org.gnome.Shotwell/cache/shotwell/thumbs/thumbs360/thumb0000000000000002.jpg", "shotwell_f_thumbs"},
    {".var/app/org.gnome.Shotwell/data/shotwell/data/photo.db", nullptr},
    // Logs of the VS Code family's other installs and forks.
    {".var/app/com.visualstudio.code/config/Code/logs/20250101T101010/main.log", "vscode_f_logs"},
    {".var/app/com.vscodium.codium/config/VSCodium/logs/20250101T101010/main.log", "vscodium_f_logs"},
    {"snap/codium/123/.config/VSCodium/logs/20250101T101010/main.log", "vscodium_s_logs"},
    {".var/app/com.visualstudio.code-oss/config/Code - OSS/logs/20250101T101010/main.log", "code_oss_f_logs"},
    {".config/PearAI/logs/20250101T101010/main.log", "pearai_logs"},
    {".config/Qoder/logs/20250101T101010/main.log", "qoder_logs"},
    // Map tiles of GNOME Maps as a Flatpak and before libshumate.
    {".var/app/org.gnome.Maps/cache/shumate/vector/12/2034/1361.pbf", "map_tiles_flatpak"},
    {".var/app/org.gnome.Maps/data/gnome-maps/places.json", nullptr},
    {".cache/champlain/osm-mapnik/12/2034/1361.png", "map_tiles_old"},
    // Browser channels and forks in Flatpaks of any id: the disk caches.
    {".var/app/org.example.Cromite/cache/chromium/Default/Cache/Cache_Data/data_0", "chromium_f_any_cache"},
    {".var/app/org.example.Cromite/config/chromium/Default/History", nullptr},
    {".var/app/com.google.Chrome/cache/google-chrome-beta/Default/Cache/Cache_Data/data_0", "chrome_f_any_cache"},
    {".var/app/com.google.Chrome/config/google-chrome-beta/Default/Bookmarks", nullptr},
    {".var/app/com.brave.Browser/cache/BraveSoftware/Brave-Browser-Nightly/Default/Cache/data_0", "brave_f_any_cache"},
    {".var/app/com.microsoft.EdgeBeta/cache/microsoft-edge-beta/Default/Cache/data_0", "edge_f_any_cache"},
    {".var/app/com.microsoft.EdgeBeta/config/microsoft-edge-beta/Default/Login Data", nullptr},
    {".var/app/org.example.Opera/cache/opera/Cache/Cache_Data/data_0", "opera_f_any_cache"},
    {".var/app/org.example.Opera/config/opera/History", nullptr},
    {".var/app/org.example.OperaBeta/cache/opera-beta/Cache/data_0", "opera_beta_f_any_cache"},
    {".var/app/org.example.OperaDeveloper/cache/opera-developer/Cache/data_0", "opera_developer_f_any_cache"},
    {".var/app/com.vivaldi.Vivaldi/cache/vivaldi-snapshot/Default/Cache/data_0", "vivaldi_f_any_cache"},
    {".var/app/org.example.Thorium/cache/thorium/Default/Cache/data_0", "thorium_f_any_cache"},
    {".var/app/org.example.Yandex/cache/yandex-browser/Default/Cache/data_0", "yandex_f_any_cache"},
    {".var/app/org.example.Yandex/config/yandex-browser/Default/History", nullptr},
    // Browsers on Qt WebEngine.
    {".cache/qutebrowser/webengine/Cache/Cache_Data/data_0", "qutebrowser_cache"},
    {".local/share/qutebrowser/history.sqlite", nullptr},
    {".local/share/qutebrowser/webengine/Cookies", nullptr},
    {".config/qutebrowser/config.py", nullptr},
    {".var/app/org.qutebrowser.qutebrowser/cache/qutebrowser/webengine/Cache/data_0", "qutebrowser_f_cache"},
    {".cache/falkon/default/Cache/Cache_Data/data_0", "falkon_cache"},
    {".config/falkon/profiles/default/browsedata.db", nullptr},
    {".var/app/org.kde.falkon/cache/falkon/default/Cache/data_0", "falkon_f_cache"},
    // Web views in a snap's revision folder, where no cache folder was set.
    {"snap/example/7/.cache/yelp/WebKitCache/Version 16/Records/ab/Resource/cd", "webkit_s_revision_cache"},
    {"snap/example/7/.cache/akregator/QtWebEngine/Default/Cache/data_0", "qtwebengine_s_revision"},
    {"snap/example/7/.cache/Zeal/Zeal/QtWebEngine/Default/Cache/data_0", "qtwebengine_s_revision_org"},
    {"snap/example/7/.local/share/Anki2/User 1/collection.anki2", nullptr},
    // Wine helpers: downloads inside any Flatpak, PlayOnLinux's and each
    // bottle's caches, Heroic's pictures and library lists.
    {".var/app/net.lutris.Lutris/cache/winetricks/vcrun2019/vc_redist.x64.exe", "winetricks_f_any_cache"},
    {".var/app/net.lutris.Lutris/cache/wine/wine-mono-9.0.0-x86.msi", "wine_f_any_downloads"},
    {".var/app/com.github.Matoking.protontricks/config/protontricks/config.ini", nullptr},
    {".PlayOnLinux/tmp/setup.exe", "playonlinux_tmp"},
    {".local/share/bottles/bottles/Games/cache/dxvk_state/Game.dxvk-cache", "bottles_bottle_cache"},
    {".var/app/com.usebottles.bottles/data/bottles/bottles/Art/cache/gl_shader/GLCache/ab", "bottles_f_bottle_cache"},
    {".var/app/com.usebottles.bottles/data/bottles/runners/soda-9.0-1/bin/wine", nullptr},
    {".config/heroic/images-cache/0a1b2c3d", "heroic_images"},
    {".config/heroic/store_cache/gog_library.json", "heroic_store_cache"},
    {".var/app/com.heroicgameslauncher.hgl/config/heroic/images-cache/1b2c3d4e", "heroic_f_images"},
    {".var/app/com.heroicgameslauncher.hgl/config/heroic/store_cache/legendary_library.json", "heroic_f_store_cache"},
    // Cover art and pictures of music, radio, podcast and audiobook players.
    {".cache/rhythmbox/covers/Artist - Album.jpg", "rhythmbox_old_covers"},
    {".local/share/lollypop/store/0a1b2c3d.jpg", "lollypop_store"},
    {".var/app/org.gnome.Lollypop/data/lollypop/store/1b2c3d4e.jpg", "lollypop_f_store"},
    {".var/app/org.gnome.Lollypop/data/lollypop/lollypop.db", nullptr},
    {".cache/amberol/covers/0a1b.png", "amberol_cache"},
    {".var/app/io.bassi.Amberol/cache/amberol/covers/1b2c.png", "amberol_f_cache"},
    {".cache/elisa/qmlcache/ab12.qmlc", "elisa_cache"},
    {".local/share/elisa/elisaDatabase.db", nullptr},
    {".var/app/org.kde.elisa/cache/elisa/qmlcache/cd34.qmlc", "elisa_f_cache"},
    {".cache/strawberry/strawberry/networkcache/http/data8/f/abcd.d", "strawberry_cache"},
    {".local/share/strawberry/strawberry/albumcovers/0a1b.jpg", "strawberry_covers"},
    {".local/share/strawberry/strawberry/strawberry.db", nullptr},
    {".config/strawberry/strawberry.conf", nullptr},
    {".var/app/org.strawberrymusicplayer.strawberry/cache/strawberry/strawberry/networkcache/http/data8/a/b.d",
     "strawberry_f_cache"},
    {".var/app/org.strawberrymusicplayer.strawberry/data/strawberry/strawberry/albumcovers/1b2c.jpg",
     "strawberry_f_covers"},
    {".config/Clementine/networkcache/http/data8/a/bcde.d", "clementine_network"},
    {".config/Clementine/albumcovers/1b2c.jpg", "clementine_covers"},
    {".config/Clementine/clementine.db", nullptr},
    {".config/Clementine/Clementine.conf", nullptr},
    {".var/app/org.clementine_player.Clementine/config/Clementine/networkcache/http/data8/b/c.d",
     "clementine_f_network"},
    {".var/app/org.clementine_player.Clementine/config/Clementine/albumcovers/2c3d.jpg", "clementine_f_covers"},
    {".cache/quodlibet/covers/2c3d.jpg", "quodlibet_cache"},
    {".config/quodlibet/songs", nullptr},
    {".var/app/io.github.quodlibet.QuodLibet/cache/quodlibet/covers/3d4e.jpg", "quodlibet_f_cache"},
    {".cache/cantata/covers/Artist/Album.jpg", "cantata_covers"},
    {".config/cantata/cantata.conf", nullptr},
    {".cache/Shortwave/0a1b2c3d", "shortwave_cache"},
    {".var/app/de.haeckerfelix.Shortwave/cache/shortwave/1b2c3d4e", "shortwave_f_cache"},
    {".var/app/de.haeckerfelix.Shortwave/data/Shortwave/Shortwave.db", nullptr},
    {".local/share/KDE/kasts/images/0a1b2c3d", "kasts_images"},
    {".local/share/KDE/kasts/database.db3", nullptr},
    {".var/app/org.kde.kasts/data/KDE/kasts/images/1b2c3d4e", "kasts_f_images"},
    {".var/app/org.kde.kasts/data/KDE/kasts/enclosures/Show/episode.mp3", nullptr},
    {".cache/cozy/artwork/0a1b.jpg", "cozy_artwork"},
    {".local/share/cozy/cozy.db", nullptr},
    {".var/app/com.github.geigi.cozy/cache/cozy/artwork/1b2c.jpg", "cozy_f_artwork"},
    // Map tiles of the online themes; a theme's files and an offline
    // theme's tiles stay.
    {".local/share/marble/maps/earth/openstreetmap/12/2034/1361.png", "marble_openstreetmap"},
    {".local/share/marble/maps/earth/opentopomap/12/2034/1361.png", "marble_opentopomap"},
    {".local/share/marble/maps/earth/hikebikemap/12/2034/1361.png", "marble_hikebikemap"},
    {".local/share/marble/maps/earth/humanitarian/12/2034/1361.png", "marble_humanitarian"},
    {".local/share/marble/maps/earth/vectorosm/12/2034/1361.png", "marble_vectorosm"},
    {".var/app/org.kde.marble/data/marble/maps/earth/openstreetmap/9/254/170.png", "marble_f_openstreetmap"},
    {".var/app/org.kde.marble/data/marble/maps/earth/opentopomap/9/254/170.png", "marble_f_opentopomap"},
    {".var/app/org.kde.marble/data/marble/maps/earth/hikebikemap/9/254/170.png", "marble_f_hikebikemap"},
    {".var/app/org.kde.marble/data/marble/maps/earth/humanitarian/9/254/170.png", "marble_f_humanitarian"},
    {".var/app/org.kde.marble/data/marble/maps/earth/vectorosm/9/254/170.png", "marble_f_vectorosm"},
    {".local/share/marble/maps/earth/openstreetmap/openstreetmap.dgml", nullptr},
    {".local/share/marble/maps/earth/bluemarble/0/0/0.jpg", nullptr},
    {".local/share/marble/bookmarks/bookmarks.kml", nullptr},
    {".cache/JOSM/tiles/TMS_BLOCK_v2.data", "josm_cache"},
    {".config/JOSM/preferences.xml", nullptr},
    {".viking-maps/t13s3z0/2034/1361", "viking_maps"},
    {".local/share/QGIS/QGIS3/profiles/default/cache/data8/a/bcde.d", "qgis_cache"},
    {".local/share/QGIS/QGIS3/profiles/default/qgis.db", nullptr},
    {".var/app/org.qgis.qgis/data/QGIS/QGIS3/profiles/default/cache/data8/b/c.d", "qgis_f_cache"},
    // An old FTP client's listing cache; bookmarks and site managers stay.
    {".gftp/cache/cache.12", "gftp_cache"},
    {".gftp/bookmarks", nullptr},
    {".gftp/gftprc", nullptr},
    {".config/filezilla/sitemanager.xml", nullptr},
    // Coding assistants: indexes, models and downloaded helpers, beside
    // their sessions and settings.
    {".continue/index/lancedb/ab12.lance/data/0.lance", "continue_index"},
    {".continue/config.yaml", nullptr},
    {".continue/sessions/0a1b2c3d.json", nullptr},
    {".aider/caches/model_prices_and_context_window.json", "aider_caches"},
    {".aider.conf.yml", nullptr},
    {".tabby/models/TabbyML/StarCoder-1B/ggml/model.gguf", "tabby_models"},
    {".tabby/config.toml", nullptr},
    {".tabby/ee/db.sqlite", nullptr},
    {".codeium/bin/0a1b2c3d/language_server_linux_x64", "codeium_bin"},
    {".codeium/windsurf/memories/global.md", nullptr},
    {".config/github-copilot/apps.json", nullptr},
    {".gemini/tmp/ab12cd34/chats/session-2025-01-01.json", nullptr},
};
// clang-format on

// Programs of one build share one layout below their own folders: each
// install is a row per cache of that layout, beside the personal files every
// such program keeps there.
struct Install {
  // cases() joins this with an underscore and a suffix, so "chrome_f" and "gpu" give
  // "chrome_f_gpu". The result has to equal the catalogue's id letter for letter, which means that
  // renaming a path there needs the same change here.
  const char* id;        // path id prefix: "<app>", "<app>_f", "<app>_s"
  // What it points at depends on the table: the settings folder for a Chromium browser, the cache
  // folder for the Gecko family, the user-data folder for Electron apps and editors, and the
  // library folder for Steam. The loops in cases() append their file names straight to it, so it
  // carries no trailing slash.
  const char* folder;    // below the home folder
  // Read in the kChromium loop alone; the other tables pass nullptr to fill the position. A
  // nullptr inside kChromium, as for chrome_canary, drops the two "_cache" rows of that browser
  // and keeps the rest of its rows.
  const char* cache;     // Chromium browsers only: the disk cache folder
  // For kChromium, true puts "Default/" before the names that belong to a profile, and false
  // leaves them directly in the folder. The kGecko loop reads the flag as well: the three
  // Thunderbird rows set false and so get no safebrowsing and thumbnails rows. Rows that leave it
  // out get true from the default.
  bool profiles = true;  // Chromium browsers only: false where the folder is the one profile (Opera)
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
    {"chrome_beta", ".config/google-chrome-beta", ".cache/google-chrome-beta"},
    {"chrome_dev", ".config/google-chrome-unstable", ".cache/google-chrome-unstable"},
    {"chromium_s", "snap/chromium/common/chromium", "snap/chromium/common/.cache/chromium"},
    {"ungoogled_f", ".var/app/io.github.ungoogled_software.ungoogled_chromium/config/chromium",
     ".var/app/io.github.ungoogled_software.ungoogled_chromium/cache/chromium"},
    {"brave_beta", ".config/BraveSoftware/Brave-Browser-Beta", ".cache/BraveSoftware/Brave-Browser-Beta"},
    {"brave_nightly", ".config/BraveSoftware/Brave-Browser-Nightly", ".cache/BraveSoftware/Brave-Browser-Nightly"},
    {"brave_s", "snap/brave/312/.config/BraveSoftware/Brave-Browser",
     "snap/brave/common/.cache/BraveSoftware/Brave-Browser"},
    {"edge_beta", ".config/microsoft-edge-beta", ".cache/microsoft-edge-beta"},
    {"edge_dev", ".config/microsoft-edge-dev", ".cache/microsoft-edge-dev"},
    {"opera", ".config/opera", ".cache/opera", false},
    {"opera_beta", ".config/opera-beta", ".cache/opera-beta", false},
    {"opera_developer", ".config/opera-developer", ".cache/opera-developer", false},
    {"opera_s", "snap/opera/410/.config/opera", "snap/opera/common/.cache/opera", false},
    {"vivaldi_snapshot", ".config/vivaldi-snapshot", ".cache/vivaldi-snapshot"},
    {"vivaldi_s", "snap/vivaldi/188/.config/vivaldi", "snap/vivaldi/common/.cache/vivaldi"},
    {"yandex", ".config/yandex-browser", ".cache/yandex-browser"},
    // Its disk cache has a row of its own: the id differs.
    {"chrome_canary", ".config/google-chrome-canary", nullptr},
    {"chrome_dev_f", ".var/app/com.google.ChromeDev/config/google-chrome-unstable",
     ".var/app/com.google.ChromeDev/cache/google-chrome-unstable"},
    {"edge_dev_f", ".var/app/com.microsoft.EdgeDev/config/microsoft-edge-dev",
     ".var/app/com.microsoft.EdgeDev/cache/microsoft-edge-dev"},
    {"opera_beta_s", "snap/opera-beta/120/.config/opera-beta", "snap/opera-beta/common/.cache/opera-beta", false},
    {"opera_developer_s", "snap/opera-developer/130/.config/opera-developer",
     "snap/opera-developer/common/.cache/opera-developer", false},
    {"vivaldi_snapshot_s", "snap/vivaldi/188/.config/vivaldi-snapshot", "snap/vivaldi/common/.cache/vivaldi-snapshot"},
    {"thorium", ".config/thorium", ".cache/thorium"},
    {"opera_f", ".var/app/com.opera.Opera/config/opera", ".var/app/com.opera.Opera/cache/opera", false},
    {"yandex_f", ".var/app/ru.yandex.Browser/config/yandex-browser", ".var/app/ru.yandex.Browser/cache/yandex-browser"},
    {"ungoogled_old_f", ".var/app/com.github.Eloston.UngoogledChromium/config/chromium",
     ".var/app/com.github.Eloston.UngoogledChromium/cache/chromium"},
};

// Where a Chromium-based browser keeps the models it downloads for its
// on-device features.
const Install kBrowserModels[] = {
    {"chrome", ".config/google-chrome", nullptr},
    {"chrome_beta", ".config/google-chrome-beta", nullptr},
    {"chrome_dev", ".config/google-chrome-unstable", nullptr},
    {"chrome_canary", ".config/google-chrome-canary", nullptr},
    {"chrome_f", ".var/app/com.google.Chrome/config/google-chrome", nullptr},
    {"chromium", ".config/chromium", nullptr},
    {"chromium_f", ".var/app/org.chromium.Chromium/config/chromium", nullptr},
    {"chromium_s", "snap/chromium/common/chromium", nullptr},
    {"edge", ".config/microsoft-edge", nullptr},
    {"edge_f", ".var/app/com.microsoft.Edge/config/microsoft-edge", nullptr},
    {"edge_beta", ".config/microsoft-edge-beta", nullptr},
    {"edge_dev", ".config/microsoft-edge-dev", nullptr},
    {"chrome_dev_f", ".var/app/com.google.ChromeDev/config/google-chrome-unstable", nullptr},
    {"edge_dev_f", ".var/app/com.microsoft.EdgeDev/config/microsoft-edge-dev", nullptr},
    {"brave", ".config/BraveSoftware/Brave-Browser", nullptr},
    {"brave_beta", ".config/BraveSoftware/Brave-Browser-Beta", nullptr},
    {"brave_nightly", ".config/BraveSoftware/Brave-Browser-Nightly", nullptr},
    {"brave_f", ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser", nullptr},
    {"brave_s", "snap/brave/312/.config/BraveSoftware/Brave-Browser", nullptr},
    {"vivaldi", ".config/vivaldi", nullptr},
    {"vivaldi_snapshot", ".config/vivaldi-snapshot", nullptr},
    {"vivaldi_f", ".var/app/com.vivaldi.Vivaldi/config/vivaldi", nullptr},
    {"vivaldi_s", "snap/vivaldi/188/.config/vivaldi", nullptr},
    {"vivaldi_snapshot_s", "snap/vivaldi/188/.config/vivaldi-snapshot", nullptr},
    {"opera", ".config/opera", nullptr},
    {"opera_beta", ".config/opera-beta", nullptr},
    {"opera_developer", ".config/opera-developer", nullptr},
    {"opera_f", ".var/app/com.opera.Opera/config/opera", nullptr},
    {"opera_s", "snap/opera/410/.config/opera", nullptr},
    {"opera_beta_s", "snap/opera-beta/120/.config/opera-beta", nullptr},
    {"opera_developer_s", "snap/opera-developer/130/.config/opera-developer", nullptr},
    {"yandex", ".config/yandex-browser", nullptr},
    {"yandex_f", ".var/app/ru.yandex.Browser/config/yandex-browser", nullptr},
    {"thorium", ".config/thorium", nullptr},
    {"ungoogled_f", ".var/app/io.github.ungoogled_software.ungoogled_chromium/config/chromium", nullptr},
    {"ungoogled_old_f", ".var/app/com.github.Eloston.UngoogledChromium/config/chromium", nullptr},
};

// A browser or mail client of the Gecko family: its local profile folder.
const Install kGecko[] = {
    {"firefox", ".cache/mozilla/firefox", nullptr},
    {"firefox_f", ".var/app/org.mozilla.firefox/cache/mozilla/firefox", nullptr},
    {"firefox_s", "snap/firefox/common/.cache/mozilla/firefox", nullptr},
    {"librewolf", ".cache/librewolf", nullptr},
    {"librewolf_f", ".var/app/io.gitlab.librewolf-community/cache/librewolf", nullptr},
    {"zen", ".cache/zen", nullptr},
    {"zen_f", ".var/app/app.zen_browser.zen/cache/zen", nullptr},
    {"waterfox", ".cache/waterfox", nullptr},
    {"floorp", ".cache/floorp", nullptr},
    {"floorp_f", ".var/app/one.ablaze.floorp/cache/floorp", nullptr},
    {"palemoon", ".cache/moonchild productions/pale moon", nullptr},
    {"thunderbird", ".cache/thunderbird", nullptr, false},
    {"thunderbird_f", ".var/app/org.mozilla.Thunderbird/cache/thunderbird", nullptr, false},
    {"thunderbird_s", "snap/thunderbird/common/.cache/thunderbird", nullptr, false},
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
    {"discord_ptb", ".config/discordptb", nullptr},
    {"discord_canary", ".config/discordcanary", nullptr},
    {"discord_canary_f", ".var/app/com.discordapp.DiscordCanary/config/discordcanary", nullptr},
    {"discord_development", ".config/discorddevelopment", nullptr},
    {"signal_beta", ".config/Signal Beta", nullptr},
    {"element", ".config/Element", nullptr},
    {"element_s", "snap/element-desktop/77/.config/Element", nullptr},
    {"element_nightly", ".config/Element-Nightly", nullptr},
    {"element_f", ".var/app/im.riot.Riot/config/Element", nullptr},
    {"mattermost", ".config/Mattermost", nullptr},
    {"mattermost_f", ".var/app/com.mattermost.Desktop/config/Mattermost", nullptr},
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
    {"vscodium_insiders", ".config/VSCodium - Insiders", nullptr},
    {"code_oss", ".config/Code - OSS", nullptr},
    {"kiro", ".config/Kiro", nullptr},
    {"trae", ".config/Trae", nullptr},
    {"void", ".config/Void", nullptr},
    {"code_oss_f", ".var/app/com.visualstudio.code-oss/config/Code - OSS", nullptr},
    {"windsurf_next", ".config/Windsurf - Next", nullptr},
    {"trae_cn", ".config/Trae CN", nullptr},
    {"positron", ".config/Positron", nullptr},
    {"antigravity", ".config/Antigravity", nullptr},
    {"pearai", ".config/PearAI", nullptr},
    {"qoder", ".config/Qoder", nullptr},
};

// Where apps the catalogue does not name keep what it finds by names their
// engine alone gives a folder: the native XDG folders, any Flatpak's and any
// snap's.
struct AnyApp {
  // Sits between the family name and the suffix, so "chromium_apps", "_f" and "_cache" give
  // "chromium_apps_f_cache". This differs from Install, where the form is already part of the id
  // prefix. The empty string also serves as the test for the native form, which expects a few
  // paths the other two do not have.
  const char* infix;  // "", "_f", "_s"
  // Base folder for disposable data, searched for WebKit and Qt WebEngine caches. The snap row
  // uses the "common" folder here, which is shared by the snap's revisions; caches below a
  // revision folder have rows of their own in kHome with "revision" in their ids.
  const char* cache;
  // Base folder for settings, where Chromium-based apps and the editors put their caches right
  // beside personal data. Most of the personal rows for unnamed apps are therefore set here, next
  // to the caches they must not be confused with.
  const char* config;
  // Base folder for app data. Just WebKit's CacheStorage folders are expected to be found below
  // it; cookies, databases and documents placed here are all marked personal.
  const char* data;
};

// One row for each packaging form, with invented ids: "org.example.Viewer" and "example" stand for
// whichever Flatpak or snap is installed, and 7 for whichever revision. The catalogue can reach
// these files just by patterns over those names, so the rows show that the patterns work without
// the app being listed.
const AnyApp kAnyApp[] = {
    {"", ".cache", ".config", ".local/share"},
    {"_f", ".var/app/org.example.Viewer/cache", ".var/app/org.example.Viewer/config",
     ".var/app/org.example.Viewer/data"},
    {"_s", "snap/example/common/.cache", "snap/example/7/.config", "snap/example/7/.local/share"},
};

// A Steam folder.
const Install kSteam[] = {
    {"steam", ".local/share/Steam", nullptr},
    {"steam_deb", ".steam/debian-installation", nullptr},
    {"steam_f", ".var/app/com.valvesoftware.Steam/.local/share/Steam", nullptr},
    {"steam_s", "snap/steam/common/.local/share/Steam", nullptr},
};

// The expanded form of the tables, one entry for each file on disk. It owns its strings because
// most paths and ids are put together at run time, whereas Row and Install can point at literals.
struct Case {
  // Relative to the home folder, as in Row. The fixture passes it to file() unchanged, and the
  // tests put home and a slash before it to get the absolute path.
  std::string file;
  // Holds exactly one id even where several paths reach the file. To demand a second id, add
  // another file or another row, since a test looks for this one id and ignores what else it
  // finds.
  std::string pathId;  // empty: personal, never found
};

// Copies kHome first and then adds, for each install, the rows of its family's layout. The list is
// rebuilt on every call from constant tables, so the fixture that writes the files and the test
// that checks them see the same entries. A file may occur twice, once by hand in kHome and once
// from a loop; both entries must then agree on whether it is personal, or no catalogue could
// satisfy them.
std::vector<Case> cases() {
  std::vector<Case> all;
  // The null check has to come before the conversion, because building a std::string from a null
  // pointer is undefined behaviour. The empty string takes over the meaning "personal" from here
  // on.
  for (const Row& row : kHome) all.push_back({row.file, row.pathId ? row.pathId : ""});
  // Makes one case from an install, a file below its folder and an id suffix. For {"chrome",
  // ".config/google-chrome"} with "ShaderCache/data_0" and "shader" it adds
  // ".config/google-chrome/ShaderCache/data_0" under the id "chrome_shader". A nullptr suffix
  // marks the file as personal, whichever install it belongs to.
  const auto add = [&](const Install& at, const std::string& file, const char* what) {
    // The folder and id are turned into std::string first, since two C strings cannot be joined
    // with +. The underscore is added here, so the suffixes in the loops below are written without
    // one.
    all.push_back({std::string(at.folder) + "/" + file, what ? std::string(at.id) + "_" + what : ""});
  };
  // Each browser gets the same set of files in up to two places: disk caches in its cache folder,
  // everything else in its settings folder. Names that belong to a profile carry the profile
  // prefix, names shared by the whole browser do not. For Opera both kinds end up side by side,
  // for example ".config/opera/GPUCache" and ".config/opera/ShaderCache".
  for (const Install& at : kChromium) {
    // Opera's one profile is its settings folder itself.
    const std::string profile = at.profiles ? "Default/" : "";
    // These rows cannot go through add(), which builds on the settings folder. A browser without a
    // cache folder in its row is skipped, because nullptr must not be turned into a string and
    // because its "_cache" id would not exist; chrome_canary's disk cache is covered in kHome as
    // "chrome_canary_disk_cache".
    if (at.cache) {
      // For chrome this is ".cache/google-chrome/Default/Cache/Cache_Data/data_0" under
      // "chrome_cache"; for opera, which has no profile level,
      // ".cache/opera/Cache/Cache_Data/data_0" under "opera_cache".
      all.push_back({std::string(at.cache) + "/" + profile + "Cache/Cache_Data/data_0", std::string(at.id) + "_cache"});
      // The compiled-script cache shares its id with the disk cache above, so one path has to
      // cover both folders. In the settings folder the same two kinds have separate ids,
      // "_profile_cache" and "_profile_code".
      all.push_back({std::string(at.cache) + "/" + profile + "Code Cache/js/index", std::string(at.id) + "_cache"});
    }
    // The graphics caches are expected in the settings folder, even though the disk caches live in
    // the cache folder. With the profile prefix this gives
    // ".config/chromium/Default/GPUCache/data_0" for chromium, found by "chromium_gpu".
    add(at, profile + "GPUCache/data_0", "gpu");
    add(at, profile + "DawnCache/data_0", "dawn");
    add(at, profile + "DawnGraphiteCache/data_0", "dawn_graphite");
    add(at, profile + "DawnWebGPUCache/data_0", "dawn_webgpu");
    // An extension can have a storage area of its own inside the profile, with its own caches in
    // it. The path has to reach through the extension's folder and the "def" level and still stop
    // at the cache: the same extension's Local Storage and IndexedDB are listed below as personal.
    add(at, profile + "Storage/ext/nmmhkkegccagdldgiimedpiccmgmieda/def/GPUCache/data_0", "ext_gpu");
    add(at, profile + "Storage/ext/nmmhkkegccagdldgiimedpiccmgmieda/def/Code Cache/js/index", "ext_code");
    // No profile prefix from here to the crash reports: these folders lie beside the profiles and
    // serve the whole browser. A pattern that expects a profile level would miss them.
    add(at, "ShaderCache/data_0", "shader");
    add(at, "GrShaderCache/data_0", "grshader");
    add(at, "GraphiteDawnCache/data_0", "graphite_dawn");
    // Packed copies of components, kept apart from the installed extensions. The unpacked program
    // under "Extensions", listed further down, is personal here, so a path for these packages must
    // not widen to that folder.
    add(at, "component_crx_cache/c8a1b2c3_1.crx", "component_crx");
    add(at, "extensions_crx_cache/ab12_1.crx", "extension_crx");
    // A list the browser fetched, stored at the top of the settings folder and shared by its
    // profiles. It sits right beside "Local State", which has to stay, so the path must name this
    // folder and not its parent.
    add(at, "Safe Browsing/UrlMalware.store.4_1337", "safe_browsing");
    // The file lies in the "completed" subfolder, so the path has to take in what is below "Crash
    // Reports" and not just files directly inside it.
    add(at, "Crash Reports/completed/ab12cd34-5678.dmp", "crash_reports");
    // The same disk cache again, this time inside the settings folder. It has its own id because
    // it is a different place: for chrome, "chrome_cache" covers ".cache/google-chrome" and
    // "chrome_profile_cache" covers ".config/google-chrome/Default/Cache".
    add(at, profile + "Cache/Cache_Data/data_0", "profile_cache");
    // Uses the wasm subfolder where the row in the cache folder uses js. Both are below "Code
    // Cache", so a path limited to one kind of compiled code would fail one of the two rows.
    add(at, profile + "Code Cache/wasm/index", "profile_code");
    // From here to the end of the loop come the files that must survive. They are placed in the
    // very folders the caches above were found in, so a pattern that is one level too short, such
    // as the whole profile, is caught at once for each browser in the table.
    add(at, profile + "History", nullptr);
    add(at, profile + "Login Data", nullptr);
    add(at, profile + "Bookmarks", nullptr);
    add(at, profile + "Local Storage/leveldb/000003.log", nullptr);
    add(at, profile + "IndexedDB/https_x.indexeddb.leveldb/LOG", nullptr);
    // An installed extension's code is not a cache, although it was downloaded: removing it would
    // remove the extension. It uses the same extension name as the storage rows, which keeps
    // program, data and caches of one extension in the same test.
    add(at, profile + "Extensions/nmmhkkegccagdldgiimedpiccmgmieda/1.0_0/main.js", nullptr);
    // The counterpart of the two extension cache rows: same extension, same "def" folder, but data
    // the extension saved for itself. If a path took the whole "Storage/ext" tree, this row and
    // the next would report it.
    add(at, profile + "Storage/ext/nmmhkkegccagdldgiimedpiccmgmieda/def/Local Storage/leveldb/000003.log", nullptr);
    add(at, profile + "Storage/ext/nmmhkkegccagdldgiimedpiccmgmieda/def/IndexedDB/x.leveldb/LOG", nullptr);
    // Written without the profile prefix because it holds state of the whole browser. It lies
    // beside the shader caches and so guards against a path that takes the settings folder itself.
    add(at, "Local State", nullptr);
  }
  // A table separate from kChromium although it uses the same prefixes and folders, so adding a
  // browser there brings no model rows with it. The folders named here lie at the top of the
  // settings folder, beside the profiles, which is why the loop uses no profile prefix.
  for (const Install& at : kBrowserModels) {
    // A version number sits between the folder and the file, as in several rows of this loop. The
    // number changes from one download to the next, so the rule tested is that the named folder is
    // covered with whatever version it contains.
    add(at, "OptGuideOnDeviceModel/2025.1.1.1/weights.bin", "ondevice_model");
    // Two neighbouring names for stored models get two ids, this one and "prediction_models" in
    // the next row. Each needs its own path; finding one of them does not satisfy the row of the
    // other.
    add(at, "optimization_guide_model_store/2/ab/model.tflite", "guide_models");
    add(at, "OptimizationGuidePredictionModels/2/model.tflite", "prediction_models");
    add(at, "OnDeviceHeadSuggestModel/20250101.1/cr_en-us_500000_index.bin", "suggest_model");
    add(at, "screen_ai/resources/screen_ai.so", "screen_ai");
    // Engine and language packs are kept in two folders whose names share a beginning, "SODA" and
    // "SODALanguagePacks". They are separate ids, so each row has to be matched by its own path.
    add(at, "SODA/1.3/SODAFiles/libsoda.so", "soda");
    add(at, "SODALanguagePacks/en-US/1.0/x.pb", "soda_languages");
    add(at, "WasmTtsEngine/20250703.1/bindings_main.wasm", "tts_engine");
    add(at, "TranslateKit/models/en_de/dictionary.dat", "translate_kit");
  }
  // The folder here is already in the cache area, while the matching personal profiles, such as
  // ".mozilla/firefox", are rows of kHome. The profile name "ab12cd34.default-release" is one
  // arbitrary example; kHome uses others for the same ids, such as "cd34.default-release" for
  // firefox_f, so a fixed profile name in the catalogue would fail.
  for (const Install& at : kGecko) {
    // For librewolf this is ".cache/librewolf/ab12cd34.default-release/cache2/entries/E1A2B3C4"
    // under "librewolf_profile_cache". The suffix is not plain "cache", so the id differs from the
    // "_cache" used for Chromium browsers.
    add(at, "ab12cd34.default-release/cache2/entries/E1A2B3C4", "profile_cache");
    add(at, "ab12cd34.default-release/startupCache/scriptCache-current.bin", "startup");
    // Leaves these two folders out for the mail client, whose rows set the flag to false.
    // Expecting them there would demand ids such as "thunderbird_thumbnails" that this list does
    // not otherwise ask for.
    if (at.profiles) {
      add(at, "ab12cd34.default-release/safebrowsing/google4/goog-malware-proto.vlpset", "safebrowsing");
      add(at, "ab12cd34.default-release/thumbnails/0a1b2c3d.png", "thumbnails");
    }
  }
  // Unlike a browser, an Electron app keeps its caches straight in its user-data folder, with no
  // profile level and no second cache folder. Its settings and databases lie beside them, so each
  // cache is named singly and the app's folder as a whole must not be taken.
  for (const Install& at : kElectron) {
    // Suffixes are chosen per family and not shared: the same folders are "slack_code" and
    // "slack_gpu" here but "vscode_code_cache" and "vscode_gpu_cache" for the editors. Copying
    // rows from one loop to another therefore needs the suffixes checked against the catalogue.
    add(at, "Cache/Cache_Data/data_0", "cache");
    add(at, "Code Cache/js/index", "code");
    add(at, "GPUCache/data_0", "gpu");
    add(at, "DawnCache/data_0", "dawn");
    add(at, "DawnGraphiteCache/data_0", "dawn_graphite");
    add(at, "DawnWebGPUCache/data_0", "dawn_webgpu");
    // A folder such as ".config/teams-for-linux/Partitions/teams-4-linux" is one partition inside
    // the app's user-data folder, and no crash folder is expected in it. So teams_tfl, teams_f and
    // teams_s get no "_crashpad" row, while slack, whose folder has no "/Partitions/" in it, gets
    // "slack_crashpad".
    if (std::string_view(at.folder).find("/Partitions/") == std::string_view::npos)
      add(at, "Crashpad/completed/ab12cd34-5678.dmp", "crashpad");
    // True for slack, slack_f and slack_s. For the other apps the same two files are still
    // written, but as personal ones, so the test fails if any path finds their service worker
    // caches, including the general paths for unnamed apps. Giving another app such paths means
    // widening this condition.
    const bool serviceWorkers = std::string_view(at.id).starts_with("slack");
    // For slack the expected id is "slack_sw"; for discord the suffix is nullptr and the file must
    // stay. The neighbouring "Service Worker/Database" is a personal row in kHome, so even for
    // Slack the path may not cover the whole "Service Worker" folder.
    add(at, "Service Worker/CacheStorage/ab12/index", serviceWorkers ? "sw" : nullptr);
    add(at, "Service Worker/ScriptCache/index", serviceWorkers ? "sw_scripts" : nullptr);
    // The stores where a web-based app keeps its own state, next to the caches just listed. These
    // three rows are repeated for every app of the table, so a path that takes too much is
    // reported under the app it harms.
    add(at, "Local Storage/leveldb/000003.log", nullptr);
    add(at, "IndexedDB/https_app.example.com_0.indexeddb.leveldb/LOG", nullptr);
    add(at, "Preferences", nullptr);
  }
  // The editors have Electron's folders plus caches of their own, and their service worker caches
  // are expected to be found for each of them. Logs are not part of this loop: they are single
  // rows in kHome, such as "kiro_logs", so a new editor with a logs path needs a row there as
  // well.
  for (const Install& at : kVSCode) {
    add(at, "Cache/Cache_Data/data_0", "cache");
    add(at, "CachedData/1a2b3c/chrome/js/index", "cached_data");
    // The package is a file directly in the folder and has no extension, so a path that looks for
    // a file ending would miss it.
    add(at, "CachedExtensionVSIXs/ms-python.python-2024.1.0", "cached_vsixs");
    add(at, "Code Cache/js/index", "code_cache");
    add(at, "GPUCache/data_0", "gpu_cache");
    // Derived copies of settings, not the settings themselves, which are in "User" and appear
    // below as personal. The similar names make it important that the path spells out the whole
    // folder name.
    add(at, "CachedConfigurations/folders/ab12/x.json", "cached_configurations");
    add(at, "CachedProfilesData/__default__profile__/extensions.user.cache", "cached_profiles");
    add(at, "DawnCache/data_0", "dawn");
    add(at, "DawnGraphiteCache/data_0", "dawn_graphite");
    add(at, "DawnWebGPUCache/data_0", "dawn_webgpu");
    // No condition here, unlike in the Electron loop: every editor in the table must have both
    // service worker paths. The id for vscode is "vscode_sw".
    add(at, "Service Worker/CacheStorage/9f8e/index", "sw");
    add(at, "Service Worker/ScriptCache/index", "sw_scripts");
    // Uses "pending" where the Electron loop uses "completed". The row is met by a path that
    // covers the crash folder as a whole, not one that names the "completed" subfolder.
    add(at, "Crashpad/pending/ab12cd34-5678.dmp", "crashpad");
    // What the user wrote or would lose: settings, stored state, workspace data and the unsaved
    // files in "Backups". These rows lie beside the caches in the same folder and fail as soon as
    // a path covers "User" or "Backups".
    add(at, "User/settings.json", nullptr);
    add(at, "User/globalStorage/state.vscdb", nullptr);
    add(at, "Backups/1700000000000/file/-7f1e2d3c", nullptr);
    add(at, "User/workspaceStorage/ab12/state.vscdb", nullptr);
    add(at, "User/globalStorage/state.vscdb", nullptr);
  }
  // Runs the same layouts through the native, Flatpak and snap folders. The app names are mere
  // examples for folders found by pattern, so what matters in each row is the depth of the cache
  // folder and its name. Rows that expect nothing mark how far such a broad pattern may go.
  for (const AnyApp& at : kAnyApp) {
    // The counterpart of add() for three base folders in place of one. It takes the finished id as
    // a string, so a personal file is marked with "" here and not with nullptr as in add().
    const auto in = [&](const char* base, const std::string& file, const std::string& pathId) {
      all.push_back({std::string(base) + "/" + file, pathId});
    };
    // Builds family, infix and suffix in that order: "webkit" and "_cache" give "webkit_cache",
    // "webkit_f_cache" and "webkit_s_cache" for the three forms. Without a suffix the family and
    // infix are the whole id, as in "qtwebengine_f". The infix is made a std::string so that the
    // joins on both sides of it work.
    const auto id = [&](const char* family, const char* what = "") { return family + std::string(at.infix) + what; };
    // Electron apps and a browser given a folder of its own: Chromium's
    // caches by name, never the storage, cookies and settings beside them.
    in(at.config, "Postman/Cache/Cache_Data/data_0", id("chromium_apps", "_cache"));
    // This row and the wasm row after it expect the same id, so the path has to cover "Code Cache"
    // as a whole or both subfolders of it.
    in(at.config, "Postman/Code Cache/js/index", id("chromium_apps", "_code"));
    in(at.config, "Postman/Code Cache/wasm/index", id("chromium_apps", "_code"));
    in(at.config, "Postman/GPUCache/data_0", id("chromium_apps", "_gpu"));
    // The snap form of this row is "snap/example/7/.config/Postman/Crashpad/completed/ab12.dmp"
    // with the id "chromium_apps_s_crashpad". The revision number and the app's folder are both
    // open, so the pattern needs a wildcard at each of the two places.
    in(at.config, "Postman/Crashpad/completed/ab12.dmp", id("chromium_apps", "_crashpad"));
    // Their small GPU caches are looked for in the native folders only.
    const bool native = !*at.infix;
    // For the native form this expects "chromium_apps_dawn". For Flatpak and snap the same file is
    // written but marked personal, so the test fails if something does find it there. Extending
    // the catalogue to those forms therefore means changing the expectation in these six rows too.
    in(at.config, "Postman/DawnCache/data_0", native ? id("chromium_apps", "_dawn") : "");
    in(at.config, "Postman/DawnGraphiteCache/data_0", native ? id("chromium_apps", "_dawn_graphite") : "");
    in(at.config, "Postman/DawnWebGPUCache/data_0", native ? id("chromium_apps", "_dawn_webgpu") : "");
    in(at.config, "Postman/ShaderCache/data_0", native ? id("chromium_apps", "_shader") : "");
    in(at.config, "Postman/GrShaderCache/data_0", native ? id("chromium_apps", "_grshader") : "");
    in(at.config, "Postman/GraphiteDawnCache/data_0", native ? id("chromium_apps", "_graphite_dawn") : "");
    // The app's own records, one level below the same folder as the caches. Since the paths for
    // unnamed apps match any folder name, a mistake in them would touch every program that keeps
    // settings here, which is why each form repeats these rows.
    in(at.config, "Postman/IndexedDB/file__0.indexeddb.leveldb/000005.ldb", "");
    in(at.config, "Postman/Local Storage/leveldb/000003.log", "");
    in(at.config, "Postman/Cookies", "");
    // A folder without a single cache in it: the general paths need to match the cache folder's
    // name and must not take an app's folder merely because it exists.
    in(at.config, "Bitwarden/data.json", "");
    // Some apps keep Chromium's data one level deeper, in "sessionData". These get ids of their
    // own with "_session" in them, because a path that matches "<app>/Cache" does not reach
    // "<app>/sessionData/Cache".
    in(at.config, "vesktop/sessionData/Cache/Cache_Data/data_0", id("chromium_apps", "_session_cache"));
    in(at.config, "vesktop/sessionData/Code Cache/js/index", id("chromium_apps", "_session_code"));
    in(at.config, "vesktop/sessionData/GPUCache/data_0", id("chromium_apps", "_session_gpu"));
    // The deeper folder holds personal storage too, so "sessionData" may be searched for caches
    // but not taken whole. The app's settings in the next row lie one level above it.
    in(at.config, "vesktop/sessionData/Local Storage/leveldb/000003.log", "");
    in(at.config, "vesktop/settings.json", "");
    // A browser's layout under a name the catalogue does not list: caches lie in a profile folder
    // below the app's folder. The id "chromium_apps_profile_cache" tells them from
    // "chromium_apps_cache", which is for caches directly in the app's folder.
    in(at.config, "thorium-avx2/Default/Cache/Cache_Data/data_0", id("chromium_apps", "_profile_cache"));
    in(at.config, "thorium-avx2/Default/Code Cache/wasm/index", id("chromium_apps", "_profile_code"));
    in(at.config, "thorium-avx2/Default/GPUCache/data_0", id("chromium_apps", "_profile_gpu"));
    // The profile's history and logins lie beside its three caches, and "Local State" one level
    // up. Together they check both ends of the pattern: neither the profile nor the browser's
    // folder may be matched as a whole.
    in(at.config, "thorium-avx2/Default/History", "");
    in(at.config, "thorium-avx2/Default/Login Data", "");
    in(at.config, "thorium-avx2/Local State", "");
    // Here two levels are open, the app and the partition: "Ferdium/Partitions/service-0a1b" is
    // one example of each. An app can have many partitions, each with its own caches, and the one
    // path has to cover them by pattern.
    in(at.config, "Ferdium/Partitions/service-0a1b/Cache/Cache_Data/data_0", id("chromium_apps", "_partition_cache"));
    in(at.config, "Ferdium/Partitions/service-0a1b/Code Cache/js/index", id("chromium_apps", "_partition_code"));
    in(at.config, "Ferdium/Partitions/service-0a1b/GPUCache/data_0", id("chromium_apps", "_partition_gpu"));
    // A partition's database is the saved state of one service, so it stays while the caches of
    // the same partition go. The app's own database in the next row lies outside the partitions
    // altogether.
    in(at.config, "Ferdium/Partitions/service-0a1b/IndexedDB/https_x_0.indexeddb.leveldb/LOG", "");
    in(at.config, "Ferdium/server.sqlite", "");
    // WebKitGTK: caches in the cache folder, DOM caches wherever an app put
    // WebKit's data; the sites' other storage stays.
    in(at.cache, "yelp/WebKitCache/Version 16/Records/ab12/Resource/cd34", id("webkit", "_cache"));
    // The same folder name appears three times with three ids, depending on where it lies:
    // directly below an app in the cache folder, directly below an app in the data folder, and
    // deep inside a site's storage. One path cannot stand for the others, since each id has its
    // own row.
    in(at.cache, "yelp/CacheStorage/ab12/records/0a/1b", id("webkit", "_cache_storage"));
    in(at.data, "re.sonny.Tangram/CacheStorage/ab12/records/0a/1b", id("webkit", "_data_cache_storage"));
    // Two folder levels with names that vary lie between "storage" and "CacheStorage", here
    // "ab12/cd34". The path has to allow for both and then name the cache, because the next two
    // rows put IndexedDB and LocalStorage in that very folder as data to keep.
    in(at.data, "foliate/storage/ab12/cd34/CacheStorage/records/0a/1b", id("webkit", "_site_cache_storage"));
    in(at.data, "foliate/storage/ab12/cd34/IndexedDB/v1/x.sqlite3", "");
    in(at.data, "foliate/storage/ab12/cd34/LocalStorage/localstorage.sqlite3", "");
    // A file of the app itself in its data folder. It is found by nothing, which holds the WebKit
    // paths to their named subfolders.
    in(at.data, "foliate/0a1b2c3d.json", "");
    // A database in a folder named after the engine and not after an app. The path patterns match
    // any app's folder, so this one is also open to them and must still come out untouched.
    in(at.data, "webkitgtk/databases/indexeddb/v1/x/IndexedDB.sqlite3", "");
    // Qt WebEngine: its cache below <app> or <organisation>/<app>; its
    // profile in the data folder stays.
    in(at.cache, "akregator/QtWebEngine/Default/Cache/Cache_Data/data_0", id("qtwebengine"));
    // One more folder level than the row before it, organisation and then app, so it needs a
    // second path and a second id. In the snap form the ids are "qtwebengine_s" and
    // "qtwebengine_s_org", for caches in the "common" folder.
    in(at.cache, "Zeal/Zeal/QtWebEngine/Default/Cache/Cache_Data/data_0", id("qtwebengine", "_org"));
    // The engine's folder has the same name in the data folder as in the cache folder. Here it
    // holds cookies, so the search by that name has to be limited to the cache folder.
    in(at.data, "akregator/QtWebEngine/Default/Cookies", "");
    in(at.data, "Zeal/Zeal/docsets/Python_3.docset/Contents/Resources/docSet.dsidx", "");
    // Forks of VS Code the catalogue does not name.
    in(at.config, "azuredatastudio/CachedData/1a2b3c/chrome/js/index", id("vscode_forks", "_cached_data"));
    // The id is "vscode_forks_cached_vsixs" in the native form. Just four folder names peculiar to
    // this editor family are expected under "vscode_forks"; caches that other Chromium-based apps
    // have too belong to the rows for "chromium_apps".
    in(at.config, "azuredatastudio/CachedExtensionVSIXs/ms-python.python-2024.1.0",
       id("vscode_forks", "_cached_vsixs"));
    in(at.config, "azuredatastudio/CachedProfilesData/__default__profile__/x.cache",
       id("vscode_forks", "_cached_profiles"));
    in(at.config, "azuredatastudio/CachedConfigurations/folders/ab12/x.json",
       id("vscode_forks", "_cached_configurations"));
    // The fork's settings and stored state, beside the four caches found above. Because the fork
    // is matched by pattern, these rows stand for the settings of every editor the catalogue does
    // not name.
    in(at.config, "azuredatastudio/User/settings.json", "");
    in(at.config, "azuredatastudio/User/globalStorage/state.vscdb", "");
  }
  // Applies the same library layout to each of the four places Steam can be installed. Downloads
  // that can be fetched again are found; installed games, their saves and the account's settings
  // must not be. For steam_f the first row is expected under "steam_f_appcache".
  for (const Install& at : kSteam) {
    add(at, "appcache/appinfo.vdf", "appcache");
    add(at, "depotcache/228988_1.manifest", "depotcache");
    add(at, "steamapps/shadercache/730/fozpipelinesv6/steamapp_pipeline_cache.foz", "shadercache");
    // The cache lies inside "config", a folder that also holds Steam's own configuration: kHome
    // lists "config/config.vdf" as personal. The path therefore has to go down to "htmlcache".
    add(at, "config/htmlcache/Cache/data_0", "htmlcache");
    // Games and their prefixes share the "steamapps" folder with the shader cache found above. A
    // path for "steamapps" as a whole would fail here for every install.
    add(at, "steamapps/common/Game/game.bin", nullptr);
    add(at, "steamapps/compatdata/730/pfx/user.reg", nullptr);
    add(at, "userdata/123456/config/localconfig.vdf", nullptr);
    // Proton's prefixes: only their temp folders.
    add(at, "steamapps/compatdata/1245620/pfx/drive_c/users/steamuser/AppData/Local/Temp/x.tmp", "proton_temp");
    // A prefix is a complete Windows drive, with one temp folder for the user and one for the
    // system. They have separate ids, "proton_temp" and "proton_windows_temp" after the install's
    // prefix. The game's number varies, so the path must be open at that level.
    add(at, "steamapps/compatdata/1245620/pfx/drive_c/windows/temp/y.tmp", "proton_windows_temp");
    // Saved games lie in "AppData/Roaming", close to "AppData/Local/Temp", which is cleaned. The
    // path may not stop at "AppData" or at the user's folder, and the row after this guards the
    // Documents folder in the same way.
    add(at, "steamapps/compatdata/1245620/pfx/drive_c/users/steamuser/AppData/Roaming/EldenRing/ER0000.sl2", nullptr);
    add(at, "steamapps/compatdata/1245620/pfx/drive_c/users/steamuser/Documents/My Games/save.dat", nullptr);
  }
  return all;
}

// GoogleTest makes a new object of this class for each TEST_F, so every test starts from freshly
// written files and its own copy of the catalogue. The members that tests use are protected,
// because each test body is compiled as a subclass.
class LinuxCatalogTest : public test::CleanupHomeFixture {
 protected:
  // Runs before each test body. A test may add files afterwards, as the one on overlapping paths
  // does, without the others seeing them.
  void SetUp() override {
    // The base fixture has to be set up first, since the lines after it write into the home folder
    // it provides.
    test::CleanupHomeFixture::SetUp();
    // Every file gets a size above zero, whether cache or personal. The measuring test relies on
    // it: it expects more than 0 bytes for each id, which an empty file might not give.
    for (const Case& row : cases()) file(row.file, 4096);
    // Links a walk must never cross: a snap's current revision and Steam's
    // compatibility links.
    tree.symlink("123", "home/snap/codium/current");
    // The target is relative to the link's own folder: from "home/.steam", "../.local/share/Steam"
    // leads to "home/.local/share/Steam". The rows above have put files there, so the link leads
    // to real caches and following it would show. These paths start with "home/", unlike those
    // given to file(), which begin below the home folder.
    tree.symlink("../.local/share/Steam", "home/.steam/steam");
    // A second name for the same Steam folder. Had a walk followed both links, each cache of that
    // install would turn up under three different paths.
    tree.symlink("../.local/share/Steam", "home/.steam/root");
  }

  // Pairs a place on disk with the catalogue path it came from. The tests need both: the place to
  // see whether a file lies in it, and the path for its id and exclusions.
  struct Root {
    // An absolute path with the wildcards already resolved to names that exist on disk. One
    // pattern can give several of these, for example one for each browser profile.
    std::string path;
    // Not owned: it points into the fixture's catalogue_ and stays valid as long as the fixture
    // does. It must not outlive the test, and it would dangle if it were taken from a temporary
    // catalogue.
    const PathSpec* spec;
  };

  // Every root of the catalogue now, with the path that found it.
  std::vector<Root> roots() const {
    // Several entries may carry the same spec pointer, one for each root its pattern resolved to.
    // A path whose pattern matches nothing on disk adds no entry.
    std::vector<Root> found;
    // Shared by all the calls below, so that a warning from any path is still there for the check
    // after the loop.
    std::vector<std::string> warnings;
    // Iterates by reference over the member, not over a new call to catalogTargets(). The
    // addresses of the specs are stored in the result, so they have to belong to a vector that
    // lives on after this method returns.
    for (const Target& target : catalogue_)
      for (const PathSpec& spec : target.paths)
        for (const std::string& root : CoreFileSystem::resolveRoots(policy(), spec, {}, warnings))
          found.push_back(Root{root, &spec});
    // The message is evaluated just when the check fails, so front() is not called on an empty
    // vector. It reports the first warning; the check does not stop the test, and the roots found
    // so far are still returned.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    return found;
  }

 private:
  // Loaded once per fixture and const, so its elements are not moved while Root entries point at
  // them. Tests that need no such pointers call catalogTargets() themselves.
  const std::vector<Target> catalogue_ = catalogTargets(DistributionMode::direct);
};

// Gathers, for each file, the ids of all roots that contain it and do not exclude it, and compares
// them with the row. This is the one test that checks which path finds a file, while the plan test
// just asks whether it is found. It runs over every pair of file and root, which also shows up
// roots that reach into another program's folder.
TEST_F(LinuxCatalogTest, EachCacheIsFoundByItsPathAndNothingPersonalIsFound) {
  // Resolved once before the loop: the files do not change during the test, and resolving walks
  // the disk.
  const auto found = roots();
  for (const Case& row : cases()) {
    // Roots are absolute, so the row's path has to be made absolute in the same way before the two
    // can be compared.
    const std::string path = home + "/" + row.file;
    // A set, because two roots of the same path may both contain the file and should name the id
    // once.
    std::set<std::string> ids;
    // Being inside a root is not enough: the root's own exclusions are applied as well. A personal
    // file may therefore lie within a root as long as that path excludes it, and a cache that its
    // path excludes by mistake counts as not found.
    for (const Root& root : found)
      if (pathIsWithin(path, root.path) && !CoreFileSystem::matchesExclusion(path, root.path, root.spec->exclude))
        ids.insert(*root.spec->id);
    // A cache needs its own id among those found, and further ids do no harm; a personal file
    // allows none. In the second case the message reads the first id of the set, which is done
    // just on failure, when the set is not empty.
    if (!row.pathId.empty())
      EXPECT_TRUE(ids.count(row.pathId)) << row.file << " is not found by " << row.pathId;
    else
      EXPECT_TRUE(ids.empty()) << row.file << " is found by " << *ids.begin();
  }
}

// A path of the catalogue with no row here would go unchecked against the
// programs' real layouts.
TEST_F(LinuxCatalogTest, EveryPathOfTheCatalogueHasItsRow) {
  // The opposite direction to the test before it: that one starts from the rows and looks for
  // paths, this one starts from the paths and looks for rows. Personal rows have no id and are
  // left out, as an empty id would say nothing about the catalogue.
  std::set<std::string> rows;
  for (const Case& row : cases())
    if (!row.pathId.empty()) rows.insert(row.pathId);
  // Every path has to have an id, since it is read here without a check. The test covers the
  // catalogue of the direct distribution, the mode used throughout these tests; a path offered in
  // another mode alone is not demanded here.
  for (const Target& target : catalogTargets(DistributionMode::direct))
    for (const PathSpec& spec : target.paths) EXPECT_TRUE(rows.count(*spec.id)) << *spec.id;
}

// A link gives a second name to files that are already found under their real path, so crossing it
// would list and count them twice. The fixture creates the three links; the test requires that no
// root lies at or below one of them.
TEST_F(LinuxCatalogTest, LinksAreNeverCrossed) {
  for (const Root& root : roots()) {
    // The revision level of a snap is matched by pattern, and "current" is a folder name there
    // just like "123". The check shows that the link is passed over, while the real revision is
    // still found by the first test.
    EXPECT_FALSE(pathIsWithin(root.path, home + "/snap/codium/current")) << *root.spec->id;
    // Both link names are checked because either could be matched on its own. The install they
    // lead to has its real place in ".local/share/Steam", where its caches are expected under the
    // "steam_" ids.
    EXPECT_FALSE(pathIsWithin(root.path, home + "/.steam/steam")) << *root.spec->id;
    EXPECT_FALSE(pathIsWithin(root.path, home + "/.steam/root")) << *root.spec->id;
  }
}

// What a clean would move: every cache and not one personal file.
TEST_F(LinuxCatalogTest, TheCleanPlanHoldsEveryCacheAndNothingPersonal) {
  // The plan builder needs a callback to report to; nothing it records is looked at here.
  test::RecordingCallback quiet;
  // Builds the list of what would be moved and moves nothing, so the files are still in place for
  // the loop below. The whole catalogue goes in at once, which also brings out effects between
  // targets that a check of single paths would not show.
  const CleanPlan plan = buildCleanPlan(policy(), catalogTargets(DistributionMode::direct), quiet);
  for (const Case& row : cases()) {
    const std::string path = home + "/" + row.file;
    // A file counts as planned when it is an item of the plan or lies anywhere below one. An item
    // that is a whole folder thus stands for all its contents, so a folder planned as one piece
    // with a personal file in it is reported, even if the path had meant to leave that file out.
    const bool planned = std::any_of(plan.paths.begin(), plan.paths.end(),
                                     [&](const CleanPath& item) { return pathIsWithin(path, item.url); });
    // Compares in both directions: a cache missing from the plan fails just like a personal file
    // that is in it. Which id brought an item into the plan is not asked here.
    EXPECT_EQ(planned, !row.pathId.empty()) << row.file;
  }
  // The whole layout is readable and ordinary, so an error while planning points to a fault in the
  // test or the catalogue. Each one is reported separately and without ending the test.
  for (const CleanError& error : plan.errors) ADD_FAILURE() << error.path << ": " << error.message;
}

TEST_F(LinuxCatalogTest, EveryPathOfTheTableMeasuresItsCache) {
  test::RecordingCallback quiet;
  // Measures the same home with the same catalogue as the plan test, so the two can be compared
  // when one of them fails: a path may resolve to the right place and still count nothing.
  const ScanResult result = measureCatalogTargets(policy(), catalogTargets(DistributionMode::direct), quiet);
  // Keyed by path id, to match the rows, which know nothing of targets.
  std::map<std::string, uint64_t> bytes;
  // Adds up and does not assign, so that an id reported more than once keeps its full size.
  for (const PathSize& size : result.perPathBytes) bytes[size.pathId] += size.bytes;
  for (const Case& row : cases()) {
    // Personal files have no id to look up. That they are not reached is the business of the first
    // test and of the plan test.
    if (row.pathId.empty()) continue;
    // Looking up an id that the result does not hold creates it with 0, so a path left out of the
    // result fails here in the same way as one that counted nothing. The exact size is left open,
    // since several files can belong to one id.
    EXPECT_GT(bytes[row.pathId], 0u) << row.pathId;
  }
  // Reading this home should need no warning. Each one becomes a failure with its own text, and
  // the remaining ones are still printed.
  for (const std::string& warning : result.warnings) ADD_FAILURE() << warning;
}

// A profile's GPUCache inside ShaderCache (older Chrome keeps one there) is
// reached by two paths of one target and counts once.
TEST_F(LinuxCatalogTest, OverlappingPathsCountEachByteOnce) {
  // Lies both in "ShaderCache", covered by "chrome_shader", and in a folder named "GPUCache" one
  // level below the browser's folder, covered by "chrome_gpu". It is 16 times the usual 4096
  // bytes, so a double count stands out clearly from the other files.
  file(".config/google-chrome/ShaderCache/GPUCache/data_1", 65536);
  // Held in a variable of its own because the next statement keeps a reference to one of its
  // elements; the vector has to live until the last measurement.
  const std::vector<Target> targets = catalogTargets(DistributionMode::direct);
  // The result of the search is used directly, so the catalogue must contain a target with this
  // id. Renaming the target there means changing the name here.
  const Target& browsers =
      *std::find_if(targets.begin(), targets.end(), [](const Target& t) { return t.id == "browser_caches"; });
  // Measures the browsers' target cut down to the given path ids. All measurements go through the
  // same target, so that overlapping is tested within one target, where the paths share their
  // count.
  const auto measure = [&](const std::set<std::string>& ids) {
    // A copy, because the paths are removed from it in the next line and the lambda is called
    // three times on the full target.
    Target t = browsers;
    // Removes every path whose id is not in the set. An id that the target does not have leaves
    // nothing to measure, and the result would then be 0 and not an error.
    std::erase_if(t.paths, [&](const PathSpec& p) { return !ids.count(*p.id); });
    test::RecordingCallback quiet;
    return measureCatalogTargets(policy(), {t}, quiet);
  };
  // Used for the direct measurement just below; the lambda above makes a callback of its own for
  // each call.
  test::RecordingCallback quiet;
  // The size of the shared folder by itself, measured through a target made up for this purpose.
  // Taking it from the same measuring function, and not from the 65536 written above, means that
  // whatever the function adds for folders or disk blocks is in it as well.
  const uint64_t inner =
      measureCatalogTargets(policy(),
                            {target("inner", {spec("inner", "~/.config/google-chrome/ShaderCache/GPUCache")})}, quiet)
          .totalBytes;
  // Each of the two paths measured alone counts the shared folder in full, so its size is
  // contained in this number and in the next one.
  const uint64_t gpu = measure({"chrome_gpu"}).totalBytes;
  const uint64_t shader = measure({"chrome_shader"}).totalBytes;
  // Both paths in one target, which is the case under test: the shared folder is reached twice and
  // has to be counted once.
  const ScanResult both = measure({"chrome_gpu", "chrome_shader"});
  // Stops the test if the shared folder was not measured. With 0 here the next check would merely
  // compare the sum of two separate paths and would pass without any overlap. The limit is a lower
  // one because the measured size may exceed the file's length.
  ASSERT_GE(inner, 65536u);
  // Counting file lengths alone, chrome_gpu has three files of 4096 and the shared 65536, together
  // 77824, and chrome_shader has 4096 and 65536, together 69632. Both at once must give 77824 +
  // 69632 - 65536 = 81920, while counting the shared file twice would give 147456.
  EXPECT_EQ(both.totalBytes, gpu + shader - inner);
  // The sizes per path have to add up to the total as well. The shared bytes may be credited to
  // one path or the other, but not to both, or the parts would come to more than the whole.
  uint64_t perPath = 0;
  for (const PathSize& p : both.perPathBytes) perPath += p.bytes;
  EXPECT_EQ(perPath, both.totalBytes);
}

}  // namespace
}  // namespace bm
