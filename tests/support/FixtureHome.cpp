// Makes a fixture home for the snapshot tour and prints its path: Linux apps
// (Flatpaks, AppImages, packages' and a snap's entries, in the home and in
// the system tree "system" beside it, with fake package tools in "bin") and
// what each keeps in ~/.config, ~/.local/share, ~/.cache and ~/.var/app, the
// desktop's recently used list, what removed apps left behind (one of them
// still in the Trash), and the caches of a Linux home as real programs leave
// them. The tree stays on disk; the caller removes it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/AppHome.h"
#include "support/LinuxAppHome.h"

namespace {

constexpr size_t kKB = 1024;
constexpr size_t kMB = 1024 * 1024;
constexpr double kDay = 86400;

// A rounded tile in two colours with a white glyph of `shape`, as PNG bytes.
std::string iconPng(QColor top, QColor bottom, int shape) {
  QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath tile;
  tile.addRoundedRect(QRectF(16, 16, 224, 224), 52, 52);
  QLinearGradient gradient(0, 16, 0, 240);
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, bottom);
  painter.fillPath(tile, gradient);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 235));
  switch (shape % 4) {
    case 0:
      painter.drawEllipse(QRectF(78, 78, 100, 100));
      break;
    case 1:
      painter.drawRoundedRect(QRectF(70, 90, 116, 80), 14, 14);
      break;
    case 2: {
      QPainterPath leaf;
      leaf.moveTo(128, 64);
      leaf.lineTo(192, 176);
      leaf.lineTo(64, 176);
      leaf.closeSubpath();
      painter.drawPath(leaf);
      break;
    }
    default:
      painter.drawRect(QRectF(84, 84, 88, 88));
      break;
  }
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

std::string isoDate(double secondsSince1970) {
  const time_t seconds = static_cast<time_t>(secondsSince1970);
  tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// As the desktop writes a .trashinfo's DeletionDate: local time.
std::string localTimestamp(double secondsSince1970) {
  const time_t seconds = static_cast<time_t>(secondsSince1970);
  tm parts{};
  localtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  return text;
}

using SizedFiles = std::initializer_list<std::pair<const char*, size_t>>;

void settleAllocation(const std::string& home);

// Files of real data below the fixture's home folder.
void writeHomeFiles(bm::test::TempTree& tree, SizedFiles files) {
  for (const auto& [path, bytes] : files) tree.sizedFile(std::string("home/") + path, bytes);
}

// The caches a Linux home holds and the Sweep offers, one file below each,
// every one of its own realistic allocated size: desktop caches in KiB to a
// few MiB, browser, chat and editor caches some MiB, models tens of MiB.
// Snap and Flatpak forms sit beside the native ones.
void addOfferedCaches(bm::test::TempTree& tree) {
  writeHomeFiles(tree, {
                           {".cache/thumbnails/normal/3f2a9c0e.png", 3'400 * kKB},
                           {".cache/fontconfig/4c59-le64.cache-9", 420 * kKB},
                           {".var/app/org.mozilla.firefox/cache/fontconfig/77e1-le64.cache-9", 180 * kKB},
                           {".cache/mesa_shader_cache/a1/0f3e5d", 4'600 * kKB},
                           {".cache/ksycoca6_en_ab12", 1'200 * kKB},
                           {".cache/tracker3/files/meta.db", 2'800 * kKB},
                           {".xsession-errors.old", 64 * kKB},
                           {".cache/mozilla/firefox/ab12.default-release/cache2/entries/E1A2B3", 27 * kMB},
                           {"snap/firefox/common/.cache/mozilla/firefox/zz.default/cache2/entries/C3D4", 12 * kMB},
                           {".cache/google-chrome/Default/Cache/Cache_Data/data_1", 22 * kMB},
                           {".cache/google-chrome/Profile 1/Code Cache/js/index", 7 * kMB},
                           {".config/google-chrome/Default/GPUCache/data_1", 5'500 * kKB},
                           {".var/app/com.google.Chrome/cache/google-chrome/Default/Cache/Cache_Data/data_1", 9 * kMB},
                           {".config/Slack/Service Worker/CacheStorage/ab12/index", 16 * kMB},
                           {".local/share/TelegramDesktop/tdata/user_data/media_cache/0/B2", 24 * kMB},
                           {".cache/spotify/Data/ab/cdef.file", 19 * kMB},
                           {".local/share/Steam/steamapps/shadercache/730/fozpipelinesv6/cache.foz", 29 * kMB},
                           {".config/Code/CachedData/1a2b3c/chrome/js/index", 14 * kMB},
                           // The snap's revision folder, reached once: "current" is a link.
                           {"snap/codium/123/.config/VSCodium/CachedData/5e6f/index", 6 * kMB},
                           {".cache/JetBrains/IntelliJIdea2024.3/caches/content.dat", 18 * kMB},
                           {".cache/pip/http-v2/a/b/body", 3 * kMB},
                           {".cache/uv/wheels-v3/pypi/numpy.whl", 4'200 * kKB},
                           {".cache/go-build/ab/abcdef-d", 5'300 * kKB},
                           {".npm/_cacache/content-v2/sha512/4f/index.bin", 6 * kMB},
                           {".cache/ms-playwright/chromium-1140/chrome-linux/chrome", 8 * kMB},
                           {".cargo/registry/cache/index.crates.io-6f17d22bba15001f/serde-1.0.crate", 2'500 * kKB},
                           {"go/pkg/mod/cache/download/example.com/x/@v/v1.0.0.zip", 3'500 * kKB},
                           {".gradle/caches/modules-2/files-2.1/guava.jar", 7'100 * kKB},
                           {".m2/repository/org/example/lib/1.0/lib-1.0.jar", 4'500 * kKB},
                           {".ollama/models/blobs/sha256-6a0746a1", 41 * kMB},
                           {".cache/huggingface/hub/models--org--model/blobs/ab12", 33 * kMB},
                       });
  tree.symlink("123", "home/snap/codium/current");
  // Go keeps its module cache read-only.
  for (const char* folder : {"go/pkg/mod/cache/download/example.com/x/@v", "go/pkg/mod/cache/download/example.com/x",
                             "go/pkg/mod/cache/download/example.com", "go/pkg/mod/cache/download", "go/pkg/mod/cache"})
    chmod(tree.path(std::string("home/") + folder).c_str(), 0555);
}

// What sits beside those caches and is never offered: the running
// session's log, profiles, history, keys, an installed game, settings, local
// history, a virtualenv, and Steam's link to its own folder.
void addNeverOfferedNeighbours(bm::test::TempTree& tree) {
  writeHomeFiles(tree, {
                           {".xsession-errors", 28 * kKB},
                           {".mozilla/firefox/ab12.default-release/places.sqlite", 5 * kMB},
                           {".config/google-chrome/Default/History", 3 * kMB},
                           {".local/share/TelegramDesktop/tdata/key_datas", 4 * kKB},
                           {".local/share/Steam/steamapps/common/Game/game.pak", 12 * kMB},
                           {".config/Code/User/settings.json", 8 * kKB},
                           {".cache/JetBrains/IntelliJIdea2024.3/LocalHistory/changes.storageData", 2 * kMB},
                           {".cache/pypoetry/virtualenvs/proj-Ab12-py3.11/lib/site.py", 1'500 * kKB},
                       });
  tree.symlink("../.local/share/Steam", "home/.steam/steam");
}

// The Linux apps of the home and of the system tree beside it
// (BM_SYSTEM_ROOT): an AppImage with its menu entry and data, a Flatpak with
// its data, a package's and a snap's entries, what a removed Flatpak left,
// and installers in Downloads, with fake package tools on a private PATH.
void addLinuxApps(bm::test::AppHome& fixture, double now) {
  bm::test::LinuxAppHome linux(fixture);
  bm::test::TempTree& tree = fixture.tree();
  // Downloaded before the installs below, so their apps came later.
  tree.sizedFile("home/Downloads/Obsidian-1.6.7.AppImage", 90 * kMB);
  tree.sizedFile("home/Downloads/notes_1.2_amd64.deb", 3 * kMB + 300 * kKB);
  tree.sizedFile("home/Downloads/other_2.0_amd64.deb", 2 * kMB + 100 * kKB);
  tree.file("home/Downloads/notes.flatpakref",
            "[Flatpak Ref]\nTitle=Notes\nName=org.example.Notes\nBranch=stable\nUrl=https://flatpak.example.org/repo/\n"
            "IsRuntime=false\n");
  tree.symlink(fixture.home() + "/Downloads/Obsidian-1.6.7.AppImage", "home/Downloads/Fake.AppImage");
  for (const char* file : {"Obsidian-1.6.7.AppImage", "notes_1.2_amd64.deb", "other_2.0_amd64.deb", "notes.flatpakref"})
    fixture.age(fixture.home() + "/Downloads/" + file, now - 3 * kDay);
  // Settled now, not with the rest at the end: written again after its
  // install, the AppImage would be born later than its installed copy and
  // read as a download of an update, not a used installer.
  settleAllocation(fixture.home() + "/Downloads");

  linux.addAppImage({.file = "Obsidian-1.6.7.AppImage",
                     .bytes = 90 * kMB,
                     .entryName = "Obsidian",
                     .entryVersion = "1.6.7",
                     .entryStem = "appimagekit_0f3a-Obsidian",
                     .icon = iconPng(QColor(150, 110, 240), QColor(88, 50, 190), 2),
                     .wmClass = "obsidian"});
  tree.sizedFile("home/.config/obsidian/Cache/data_1", 12 * kMB);
  tree.sizedFile("home/.config/obsidian/obsidian.json", 2 * kKB);

  linux.addFlatpak({.id = "org.example.Notes",
                    .name = "Notes",
                    .version = "1.2",
                    .developer = "Example Notes Team",
                    .icon = iconPng(QColor(255, 214, 102), QColor(240, 160, 40), 1),
                    .bytes = 46 * kMB});
  tree.sizedFile("home/.var/app/org.example.Notes/data/notes/notes.db", 7 * kMB);
  tree.sizedFile("home/.var/app/org.example.Notes/cache/thumbnails/a.png", 600 * kKB);
  tree.file("home/.var/app/org.example.Notes/config/notes.conf", "[General]\n");
  // The browsers whose Flatpak caches the Sweep finds.
  linux.addFlatpak({.id = "org.mozilla.firefox",
                    .name = "Firefox",
                    .version = "133.0",
                    .developer = "Mozilla",
                    .icon = iconPng(QColor(255, 149, 0), QColor(230, 60, 40), 0),
                    .bytes = 64 * kMB,
                    .commit = "f1e2d3"});
  linux.addFlatpak({.id = "com.google.Chrome",
                    .name = "Google Chrome",
                    .version = "131.0.6778.85",
                    .icon = iconPng(QColor(66, 133, 244), QColor(52, 168, 83), 0),
                    .bytes = 80 * kMB,
                    .system = true,
                    .commit = "c0ffee"});

  linux.addPackage({.entry = "org.example.Viewer.desktop",
                    .name = "Viewer",
                    .exec = "viewer %F",
                    .package = "viewer",
                    .version = "3.1-2",
                    .installedKiB = 14 * 1024});
  tree.file("system/usr/share/icons/hicolor/256x256/apps/org.example.Viewer.png",
            iconPng(QColor(120, 200, 160), QColor(40, 140, 100), 0));
  tree.sizedFile("home/.config/viewer/viewerrc", 6 * kKB);
  tree.sizedFile("home/.cache/viewer/previews.db", 3 * kMB + 200 * kKB);
  linux.addPackage(
      {.entry = "hidden.desktop", .name = "Hidden", .exec = "hidden", .package = "hidden", .noDisplay = true});
  // The package of the .deb in Downloads, installed after the download.
  tree.file("system/var/lib/dpkg/info/notes.list", "/.\n/usr\n/usr/bin/notes\n");

  linux.addSnap({.name = "spotify", .title = "Spotify", .revision = "81", .version = "1.2.42", .bytes = 160 * kMB});
  tree.sizedFile("home/snap/spotify/81/.config/spotify/prefs", 2 * kKB);
  tree.sizedFile("home/snap/spotify/common/.cache/spotify/Data/a1", 9 * kMB);

  // What removed Flatpaks left: one for ten days (offered), one changed just
  // now by the tour's clock (three days ahead: held back), and settings named
  // like an app without any trace that it ran (held back).
  tree.sizedFile("home/.var/app/com.example.Gone/data/library.db", 18 * kMB);
  tree.sizedFile("home/.var/app/com.example.Gone/config/gone.conf", 4 * kKB);
  fixture.age(fixture.home() + "/.var/app/com.example.Gone", now - 10 * kDay);
  tree.sizedFile("home/.var/app/com.example.Fresh/data/fresh.db", 2 * kMB);
  fixture.age(fixture.home() + "/.var/app/com.example.Fresh", now + 3 * kDay);
  tree.sizedFile("home/.config/org.example.Lone/settings.ini", 40 * kKB);
  fixture.age(fixture.home() + "/.config/org.example.Lone", now - 10 * kDay);

  // The package tools, answering for the two packages in Downloads.
  linux.addTool("dpkg-deb",
                "case \"$2\" in\n"
                "  */notes_1.2_amd64.deb) printf 'Package: notes\\nVersion: 1.2-1\\n' ;;\n"
                "  */other_2.0_amd64.deb) printf 'Package: other\\nVersion: 2.0\\n' ;;\n"
                "  *) echo \"dpkg-deb: error: $2 is not a Debian format archive\" >&2; exit 2 ;;\n"
                "esac\n");
  linux.addTool("dpkg-query",
                "case \"$3\" in\n"
                "  notes) printf 'install ok installed 1.2-1' ;;\n"
                "  viewer) printf 'install ok installed 3.1-2' ;;\n"
                "  *) echo \"dpkg-query: no packages found matching $3\" >&2; exit 1 ;;\n"
                "esac\n");
  linux.addTool("dpkg", "[ \"$1\" = --compare-versions ] && [ \"$2\" = \"$4\" ] && exit 0\nexit 1\n");
  linux.addTool("rpm", "echo 'rpm: no RPM database here' >&2\nexit 1\n");
  // GNOME's settings and software centre, which System Data's rows lead
  // to: stand-ins that are never run.
  linux.addTool("gnome-control-center", "exit 0\n");
  linux.addTool("gnome-software", "exit 0\n");
}

// The desktop's recently used list (recently-used.xbel) as GLib writes it:
// files the user opened, and with which program.
class RecentlyUsed {
 public:
  explicit RecentlyUsed(double now) : now_(now) {}

  // The file itself, opened `daysAgo` (an AppImage started from the file
  // manager).
  void opened(const std::string& path, double daysAgo) {
    bookmarks_ += "  <bookmark href=\"file://" + path + "\" added=\"" + isoDate(now_ - 400 * kDay) + "\" modified=\"" +
                  isoDate(now_ - 400 * kDay) + "\" visited=\"" + isoDate(now_ - daysAgo * kDay) + "\"/>\n";
  }
  // A document opened `daysAgo` with the program `exec` runs.
  void openedWith(const std::string& document, const std::string& application, const std::string& exec,
                  double daysAgo) {
    const std::string when = isoDate(now_ - daysAgo * kDay);
    bookmarks_ += "  <bookmark href=\"file://" + document + "\" added=\"" + when + "\" modified=\"" + when +
                  "\" visited=\"" + when +
                  "\">\n    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
                  "        <bookmark:applications>\n          <bookmark:application name=\"" +
                  application + "\" exec=\"&apos;" + exec + " %u&apos;\" modified=\"" + when +
                  "\" count=\"1\"/>\n        </bookmark:applications>\n      </metadata>\n    </info>\n"
                  "  </bookmark>\n";
  }
  std::string text() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
           "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
           "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n" +
           bookmarks_ + "</xbel>\n";
  }

 private:
  double now_;
  std::string bookmarks_;
};

// More apps of the kinds a Linux home holds, each with what it keeps where
// such an app keeps it: AppImages with their menu entries and their folders
// in ~/.config, ~/.local/share, ~/.cache and ~/.local/state (one of them a
// second copy in ~/AppImages), a Flatpak mail app that starts at login, and
// two packages. When each was last opened is in the recently used list.
void addMoreApps(bm::test::AppHome& fixture, RecentlyUsed& recent) {
  bm::test::LinuxAppHome linux(fixture);
  bm::test::TempTree& tree = fixture.tree();
  const std::string home = fixture.home();

  struct Kept {
    bm::test::LinuxAppHome::AppImage image;
    std::vector<std::pair<const char*, size_t>> files;
    double openedDaysAgo;
  };
  const Kept images[] = {
      {{.file = "Sketchbook-2.3.0-x86_64.AppImage",
        .bytes = 26'400 * kKB,
        .entryName = "Sketchbook",
        .entryVersion = "2.3.0",
        .entryStem = "appimagekit_7c21-Sketchbook",
        .icon = iconPng(QColor(167, 139, 250), QColor(109, 74, 232), 0),
        .wmClass = "sketchbook"},
       {{".local/share/Sketchbook/brushes/library.db", 6'316 * kKB},
        {".cache/sketchbook/thumbnails/canvas-cache.bin", 12'600 * kKB},
        {".config/Sketchbook/settings.json", 24 * kKB},
        {".local/state/Sketchbook/logs/session.log", 212 * kKB}},
       2},
      {{.file = "Notes-Pro-4.1.0.AppImage",
        .bytes = 9'700 * kKB,
        .entryName = "Notes Pro",
        .entryVersion = "4.1.0",
        .entryStem = "appimagekit_b812-Notes_Pro",
        .icon = iconPng(QColor(255, 200, 120), QColor(230, 140, 40), 3)},
       {{".config/Notes Pro/Local Storage/leveldb/000003.log", 1'100 * kKB},
        {".config/Notes Pro/config.json", 12 * kKB},
        {".local/state/Notes Pro/crashes/2024-05-01-101010.dmp", 316 * kKB}},
       21},
      // The same app twice: the newer copy in ~/AppImages, an older one left
      // in ~/Applications.
      {{.file = "Studio-1.9.2.AppImage",
        .bytes = 14'900 * kKB,
        .root = home + "/AppImages",
        .icon = iconPng(QColor(43, 184, 160), QColor(30, 120, 110), 0)},
       {{".cache/Studio/GPUCache/data_1", 2'300 * kKB}},
       9},
      {{.file = "Studio-1.8.0.AppImage", .bytes = 13'300 * kKB}, {}, -1},
  };
  for (const Kept& kept : images) {
    const std::string path = linux.addAppImage(kept.image);
    for (const auto& [file, bytes] : kept.files) tree.sizedFile(std::string("home/") + file, bytes);
    if (kept.openedDaysAgo >= 0) recent.opened(path, kept.openedDaysAgo);
  }

  linux.addFlatpak({.id = "org.mozilla.Thunderbird",
                    .name = "Thunderbird",
                    .version = "128.5.0esr",
                    .developer = "Mozilla",
                    .icon = iconPng(QColor(103, 195, 243), QColor(43, 140, 196), 1),
                    .bytes = 19'600 * kKB,
                    .commit = "7b1d0e"});
  writeHomeFiles(
      tree,
      {
          {".var/app/org.mozilla.Thunderbird/cache/thunderbird/q1w2.default-release/cache2/entries/F1", 31'200 * kKB},
          {".var/app/org.mozilla.Thunderbird/.thunderbird/q1w2.default-release/global-messages-db.sqlite", 2'600 * kKB},
          {".var/app/org.mozilla.Thunderbird/.thunderbird/q1w2.default-release/cookies.sqlite", 44 * kKB},
      });
  tree.file("home/.config/autostart/org.mozilla.Thunderbird.desktop",
            bm::test::LinuxAppHome::entryText("Thunderbird", "/usr/bin/flatpak run org.mozilla.Thunderbird",
                                              {{"X-GNOME-Autostart-enabled", "true"}}));

  linux.addPackage({.entry = "net.photolab.PhotoLab.desktop",
                    .name = "Photo Lab",
                    .exec = "photolab %F",
                    .package = "photolab",
                    .version = "5.0.2-1",
                    .installedKiB = 40 * 1024});
  tree.file("system/usr/share/icons/hicolor/256x256/apps/net.photolab.PhotoLab.png",
            iconPng(QColor(240, 140, 192), QColor(181, 38, 113), 2));
  tree.sizedFile("home/.cache/photolab/previews/index.db", 4'400 * kKB);
  tree.sizedFile("home/.config/photolab/photolabrc", 16 * kKB);
  recent.openedWith(home + "/Pictures/harbour.jpg", "Photo Lab", "photolab", 300);

  linux.addPackage({.entry = "dev.termplus.TerminalPlus.desktop",
                    .name = "Terminal Plus",
                    .exec = "terminal-plus",
                    .package = "terminal-plus",
                    .version = "0.9.4-1",
                    .installedKiB = 3 * 1024});
}

// What removed apps left: the folders of uninstalled Flatpaks (the software
// centre keeps them), and the settings and data of an AppImage that went to
// the Trash, which Brindlemoor listed when it was still installed.
void addRemovedApps(bm::test::AppHome& fixture, double now) {
  bm::test::TempTree& tree = fixture.tree();
  const std::string home = fixture.home();
  const std::pair<const char*, std::vector<std::pair<const char*, size_t>>> flatpaks[] = {
      {"org.gone.Editor",
       {{"cache/editor/index.bin", 8'200 * kKB}, {"config/editor.conf", 20 * kKB}, {"data/cookies.sqlite", 4 * kKB}}},
      {"org.boxed.Boxer", {{"data/boxes/default.img", 2'100 * kKB}}},
      {"com.keeper.Game", {{"data/saves/slot1.sav", 5'100 * kKB}, {"config/game.cfg", 28 * kKB}}},
      {"com.tiny.One", {{"config/one.conf", 4 * kKB}}},
      {"com.tiny.Two", {{"cache/two/index", 100 * kKB}}},
      {"com.tiny.Three", {{"data/three.db", 20 * kKB}}},
  };
  for (const auto& [id, files] : flatpaks) {
    const std::string folder = std::string(".var/app/") + id;
    for (const auto& [file, bytes] : files) tree.sizedFile("home/" + folder + "/" + file, bytes);
    fixture.age(home + "/" + folder, now - 30 * kDay);
  }

  const std::string viewer = home + "/Applications/Viewer_Pro-2.1.AppImage";
  tree.sizedFile("home/.local/share/Trash/files/Viewer_Pro-2.1.AppImage", 11'300 * kKB);
  tree.file("home/.local/share/Trash/info/Viewer_Pro-2.1.AppImage.trashinfo",
            "[Trash Info]\nPath=" + viewer + "\nDeletionDate=" + localTimestamp(now - 2 * kDay) + "\n");
  tree.sizedFile("home/.local/share/Viewer Pro/library/catalog.db", 3'200 * kKB);
  tree.sizedFile("home/.config/Viewer Pro/viewer.ini", 8 * kKB);
  fixture.age(home + "/.local/share/Viewer Pro", now - 5 * kDay);
  fixture.age(home + "/.config/Viewer Pro", now - 5 * kDay);
  tree.file("home/.local/share/Brindlemoor/seen-apps.json",
            "{\"version\":1,\"apps\":[{\"identifier\":\"appimage.viewerpro\",\"name\":\"Viewer Pro\",\"names\":"
            "[\"Viewer Pro\"],\"path\":\"" +
                viewer + "\",\"firstSeen\":" + std::to_string(static_cast<int64_t>(now - 60 * kDay)) + "}]}");
}

// Claude Code as the tour's assistant: a stand-in program beside the fake
// package tools that tells its version, its sign-in and its options as
// Claude Code does, and answers a task with the JSON report Claude Code
// prints, shaped by the task's schema. Claude Code's installer links its
// program into ~/.local/bin, which ~/.profile puts first on the login PATH.
void addAssistant(bm::test::AppHome& fixture) {
  bm::test::LinuxAppHome linux(fixture);
  const std::string program = linux.addTool("claude", R"sh(case "$1" in
  --version) echo '2.1.4 (Claude Code)'; exit 0 ;;
  auth) echo '{"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"pro"}'; exit 0 ;;
  --help) cat <<'EOF'
Usage: claude [options] [command] [prompt]

Claude Code - starts an interactive session by default, use -p/--print for
non-interactive output

Options:
  -p, --print                      Print response and exit (useful for pipes)
  --output-format <format>         Output format (only works with --print): "text", "json" or "stream-json"
  --json-schema <schema>           JSON Schema for structured output validation
  --system-prompt <prompt>         System prompt to use for the session
  --tools <tools...>               Specify the list of available tools from the built-in set
  --permission-mode <mode>         Permission mode to use for the session
  --strict-mcp-config              Only use MCP servers from --mcp-config
  --no-session-persistence         Disable session persistence
  -h, --help                       Display help for command
EOF
  exit 0 ;;
  -p) ;;
  *) echo "error: unknown option '$1'" >&2; exit 1 ;;
esac
cat >/dev/null
schema=
while [ $# -gt 0 ]; do
  [ "$1" = --json-schema ] && schema=$2
  shift
done
case "$schema" in
  *suggestions*) answer='{"suggestions":[{"id":"e1","title":"Scratch disk of a finished benchmark run","reason":"Written by a benchmark run that finished in November; nothing reads it once the results are saved.","comesBack":"Running the benchmark again makes it again.","risk":"low"}],"keep":[]}' ;;
  *topic*) answer='{"answer":"Most of this home is one benchmark run'"'"'s scratch disks in Projects.","topic":"space"}' ;;
  *) answer='{"sentence":"Files a program keeps for itself, made again when they are needed."}' ;;
esac
printf '{"type":"result","subtype":"success","is_error":false,"num_turns":1,"result":"","structured_output":%s}\n' "$answer"
)sh");
  fixture.tree().symlink(program, "home/.local/bin/claude");
  fixture.tree().file("home/.profile",
                      "# ~/.profile: executed by the command interpreter for login shells.\n\n"
                      "# set PATH so it includes user's private bin if it exists\n"
                      "if [ -d \"$HOME/.local/bin\" ] ; then\n    PATH=\"$HOME/.local/bin:$PATH\"\nfi\n");
}

// Space taken without writing it: `bytes` allocated (reading zeros).
void allocate(bm::test::TempTree& tree, const std::string& relative, off_t bytes) {
  const std::string path = tree.file("home/" + relative, "");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0 || ::fallocate(fd, 0, 0, bytes) != 0) std::fprintf(stderr, "%s could not be allocated\n", path.c_str());
  if (fd >= 0) ::close(fd);
}

// What the assistant's review of big folders looks at: a folder that no
// catalogue target knows, the scratch disks of a benchmark run weeks ago,
// allocated as a benchmark preallocates them (without writing their
// blocks). Each just over the 256 MiB the review lists an entry from, the
// folder a sixth of a real run's size, so the fixture stays small: the tour
// reviews folders from 512 MiB (kTourBigFolderBytes) where the app does
// from 5 GiB, and nothing else of the fixture comes near that.
void addBigFolder(bm::test::AppHome& fixture, double now) {
  bm::test::TempTree& tree = fixture.tree();
  tree.file("home/Projects/pixel-lab/bench-runs/2024-11-02/results.csv", "run,frames,seconds\n1,2400,312.4\n");
  // Without them the assistant's review finds no big folder.
  for (const auto& [name, bytes] : {std::pair<const char*, off_t>{"scratch-1.img", 290 * off_t{kMB}},
                                    {"scratch-2.img", 275 * off_t{kMB}},
                                    {"scratch-3.img", 260 * off_t{kMB}}})
    allocate(tree, std::string("Projects/pixel-lab/bench-runs/2024-11-02/") + name, bytes);
  fixture.age(fixture.home() + "/Projects/pixel-lab/bench-runs/2024-11-02", now - 40 * kDay);
}

// What Worth a look exists to show: the same document kept twice in
// Documents, its content its own, so no other file of the fixture matches
// it; large files (their last use the tour's: a file born today is never
// old), just over the 50 MiB a file needs to be large, so the fixture stays
// small; and copies of one size each: a large video in Videos and
// Downloads, a photo in Pictures, in a project and on an old laptop's
// documents (a group of three, so that one copy can be a clone of another
// and the group still show), a clip in a project and a backup.
void addWorthALook(bm::test::AppHome& fixture, double now) {
  std::string report;
  for (int page = 0; report.size() < 3 * kMB; ++page)
    report += "Annual report 2023, page " + std::to_string(page) + "\n";
  for (const char* copy : {"Documents/Reports/annual-report-2023.pdf", "Documents/Old laptop/annual-report-2023.pdf"}) {
    fixture.tree().file(std::string("home/") + copy, report);
    fixture.age(fixture.home() + "/" + copy, now - 40 * kDay);
  }
  const std::pair<const char*, off_t> files[] = {
      {"VMs/windows-11-dev.qcow2", 140 * off_t{kMB}},
      {"Videos/Wedding/Ceremony full.mkv", 90 * off_t{kMB}},
      {"Backups/backup-2022.tar.gz", 70 * off_t{kMB} + 4096},
      {"Videos/Holiday 2023/Beach.mov", 53 * off_t{kMB} + 8192},
      {"Downloads/Beach.mov", 53 * off_t{kMB} + 8192},
      {"Pictures/Raw/IMG_2041.CR3", 4 * off_t{kMB} + 12288},
      {"Projects/site/assets/IMG_2041.CR3", 4 * off_t{kMB} + 12288},
      {"Documents/Old laptop/IMG_2041.CR3", 4 * off_t{kMB} + 12288},
      {"Projects/site/assets/intro.mp4", 9 * off_t{kMB} + 16384},
      {"Backups/site-2023/intro.mp4", 9 * off_t{kMB} + 16384},
  };
  for (const auto& [relative, bytes] : files) {
    allocate(fixture.tree(), relative, bytes);
    fixture.age(fixture.home() + "/" + relative, now - 600 * kDay);
  }
}

// Writes `path` again into a new file beside it; false when that failed.
bool rewriteFile(const std::string& path, const std::string& copy, const struct stat& status) {
  const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777);
  bool copied = from >= 0 && to >= 0;
  // Asked for whole, the blocks come in as few pieces as the free space
  // allows.
  if (copied && status.st_size > 0) copied = ::posix_fallocate(to, 0, status.st_size) == 0;
  std::vector<char> buffer(4 * kMB);
  while (copied) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    copied = ::write(to, buffer.data(), static_cast<size_t>(got)) == got;
  }
  if (copied) copied = ::fsync(to) == 0;
  if (copied) {
    const timespec times[2] = {status.st_atim, status.st_mtim};
    ::futimens(to, times);
  }
  if (from >= 0) ::close(from);
  if (to >= 0) ::close(to);
  return copied;
}

// On a fragmented disk a large file can need more extents than its inode
// holds, and the extra index block is counted in its allocated size: two
// fixtures would measure a few KiB apart and the pictures of their maps
// differ. Such a file is written again until it fits in its inode; the
// failed tries are kept until the end so that the next one lands elsewhere.
void settleAllocation(const std::string& home) {
  namespace fs = std::filesystem;
  constexpr off_t kBlock = 4096;
  std::vector<std::string> tries;
  std::error_code error;
  std::vector<std::string> large;
  for (auto it = fs::recursive_directory_iterator(home, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    struct stat status {};
    if (::lstat(it->path().c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
        status.st_size >= static_cast<off_t>(16 * kMB))
      large.push_back(it->path().string());
  }
  // Blocks are placed when the data is written out: flushed first.
  const auto extra = [&](const std::string& path, struct stat& status) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool read = ::fsync(fd) == 0 && ::fstat(fd, &status) == 0;
    ::close(fd);
    const off_t wanted = (status.st_size + kBlock - 1) / kBlock * kBlock;
    return read && status.st_blocks * 512 > wanted;
  };
  // Laying a file again dates its folder anew: each folder keeps the date
  // it was given (an aged folder stays aged whether or not a file in it
  // had to be laid again).
  std::vector<std::pair<std::string, struct stat>> folders;
  for (const std::string& path : large) {
    struct stat folder {};
    const std::string parent = fs::path(path).parent_path().string();
    if (::lstat(parent.c_str(), &folder) == 0) folders.emplace_back(parent, folder);
  }
  for (const std::string& path : large) {
    struct stat status {};
    for (int attempt = 0; attempt < 16 && extra(path, status); ++attempt) {
      const std::string copy = path + ".settle-" + std::to_string(attempt);
      struct stat made {};
      if (!rewriteFile(path, copy, status)) {
        ::unlink(copy.c_str());
        break;
      }
      if (extra(copy, made) || ::rename(copy.c_str(), path.c_str()) != 0) tries.push_back(copy);
    }
  }
  for (const std::string& copy : tries) ::unlink(copy.c_str());
  for (const auto& [folder, status] : folders) {
    const timespec times[2] = {status.st_atim, status.st_mtim};
    ::utimensat(AT_FDCWD, folder.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
}

// False when both files have a birth time and `later`'s is not after
// `earlier`'s.
bool bornInOrder(const std::string& earlier, const std::string& later) {
  struct statx first {};
  struct statx second {};
  if (::statx(AT_FDCWD, earlier.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &first) != 0 ||
      ::statx(AT_FDCWD, later.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &second) != 0 ||
      !(first.stx_mask & STATX_BTIME) || !(second.stx_mask & STATX_BTIME))
    return true;
  const auto born = [](const struct statx& status) {
    return std::pair(status.stx_btime.tv_sec, status.stx_btime.tv_nsec);
  };
  return born(first) < born(second);
}

// The start of the local day `secondsSince1970` falls in.
double startOfDay(double secondsSince1970) {
  const time_t seconds = static_cast<time_t>(secondsSince1970);
  tm day{};
  localtime_r(&seconds, &day);
  day.tm_hour = 0;
  day.tm_min = 0;
  day.tm_sec = 0;
  day.tm_isdst = -1;
  return static_cast<double>(std::mktime(&day));
}

// Dates `when` every entry below `root` (itself too) last changed between
// `from` and `to`: what was written without a date of its own.
void dateWritten(const std::string& root, double from, double to, double when) {
  namespace fs = std::filesystem;
  const timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
  const auto date = [&](const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && status.st_mtime >= from && status.st_mtime <= to)
      ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  };
  std::error_code error;
  // Folders last: dating what is inside leaves them as they were.
  std::vector<fs::path> folders;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error))
      folders.push_back(it->path());
    else
      date(it->path());
  }
  for (const fs::path& folder : folders) date(folder);
  date(root);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication gui(argc, argv);
  bm::test::AppHome fixture;
  // The fixture's dates count from the start of the day it is made, so the
  // tour, whose clock stands at a fixed hour of that day, finds every file
  // the same age in every run: what has no date of its own was last
  // changed the day before.
  const double started = static_cast<double>(std::time(nullptr));
  const double now = startOfDay(started);

  fixture.tree().dir("home/Applications");
  RecentlyUsed recent(now);
  addLinuxApps(fixture, now);
  addMoreApps(fixture, recent);
  addRemovedApps(fixture, now);
  fixture.tree().file("home/.local/share/recently-used.xbel", recent.text());
  addAssistant(fixture);
  addBigFolder(fixture, now);
  addWorthALook(fixture, now);
  addOfferedCaches(fixture.tree());
  addNeverOfferedNeighbours(fixture.tree());
  // The system tree beside the home is measured too (the apps' sizes).
  settleAllocation(std::filesystem::path(fixture.home()).parent_path().string());
  // The tour's Sweep counts the downloaded AppImage as used only when its
  // installed copy came after it.
  if (!bornInOrder(fixture.home() + "/Downloads/Obsidian-1.6.7.AppImage",
                   fixture.home() + "/Applications/Obsidian-1.6.7.AppImage")) {
    std::fprintf(stderr, "The downloaded AppImage was born after its installed copy.\n");
    return 1;
  }
  dateWritten(std::filesystem::path(fixture.home()).parent_path().string(), started - 1,
              static_cast<double>(std::time(nullptr)) + 1, now - kDay);

  fixture.tree().keep();
  std::printf("%s\n", fixture.home().c_str());
  return 0;
}
