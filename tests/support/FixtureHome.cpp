// Makes a fixture home for the snapshot tour and prints its path: apps in
// ~/Applications with icons and what they keep in ~/Library, the
// desktop's recently used list, and what removed apps left behind (one of
// them still in the Trash). The tree stays on disk; the caller removes it.

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "support/AppHome.h"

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

struct App {
  const char* file;
  bm::test::BundleSpec spec;
  std::vector<std::pair<const char*, size_t>> keeps;  // location, bytes
  double openedDaysAgo;                               // negative: no record
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication gui(argc, argv);
  bm::test::AppHome fixture;
  fixture.tree().keep();
  const double now = static_cast<double>(std::time(nullptr));

  const std::vector<App> apps = {
      {"Sketchbook.app",
       {.identifier = "org.sketchbook.Sketchbook",
        .name = "Sketchbook",
        .copyright = "© 2024 Sketchbook Labs",
        .bytes = 24 * kMB,
        .icon = iconPng(QColor(167, 139, 250), QColor(109, 74, 232), 0)},
       {{"application_support", 6 * kMB},
        {"caches", 12 * kMB},
        {"containers", 3 * kMB},
        {"preferences", 20 * kKB},
        {"saved_state", 8 * kKB},
        {"logs", 200 * kKB}},
       2},
      {"Mailbird.app",
       {.identifier = "com.mailbird.Mailbird",
        .name = "Mailbird",
        .copyright = "Copyright 2023 Mailbird Inc.",
        .bytes = 18 * kMB,
        .icon = iconPng(QColor(103, 195, 243), QColor(43, 140, 196), 1)},
       {{"caches", 30 * kMB},
        {"group_containers", 2 * kMB},
        {"http_storages", kMB},
        {"cookies", 40 * kKB},
        {"launch_agents", 4 * kKB}},
       0},
      {"Notes Pro.app",
       {.identifier = "com.example.notespro",
        .name = "Notes Pro",
        .bytes = 9 * kMB,
        .icon = iconPng(QColor(255, 200, 120), QColor(230, 140, 40), 3)},
       {{"application_support", kMB}, {"preferences", 8 * kKB}},
       21},
      {"Photo Lab.app",
       {.identifier = "net.photolab.PhotoLab",
        .name = "Photo Lab",
        .bytes = 40 * kMB,
        .icon = iconPng(QColor(240, 140, 192), QColor(181, 38, 113), 2)},
       {{"caches", 4 * kMB}, {"preferences", 12 * kKB}},
       300},
      {"Studio.app",
       {.identifier = "io.studio.Studio",
        .name = "Studio",
        .bytes = 14 * kMB,
        .icon = iconPng(QColor(43, 184, 160), QColor(30, 120, 110), 0)},
       {{"caches", 2 * kMB}},
       9},
      {"Studio 2.app", {.identifier = "io.studio.Studio", .name = "Studio", .bytes = 12 * kMB}, {}, -1},
      {"Terminal Plus.app",
       {.identifier = "dev.termplus.TerminalPlus", .name = "Terminal Plus", .bytes = 3 * kMB},
       {},
       -1},
  };
  const std::string folder = fixture.homeApplications();
  fixture.tree().dir("home/Applications");
  std::string recent =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
      "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">\n";
  for (const App& app : apps) {
    const std::string bundle = fixture.addBundle(folder, app.file, app.spec);
    for (const auto& [location, bytes] : app.keeps) fixture.keep(app.spec.identifier, location, bytes);
    if (app.openedDaysAgo >= 0)
      recent += "  <bookmark href=\"file://" + bundle + "/Contents/Info.plist\" added=\"" + isoDate(now - 400 * kDay) +
                "\" visited=\"" + isoDate(now - app.openedDaysAgo * kDay) + "\"/>\n";
  }
  // Crash reports, matched to Notes Pro by its name only.
  fixture.keep("Notes Pro", "diagnostic_reports", 300 * kKB);
  fixture.keep("Notes Pro", "crash_reporter", 4 * kKB);
  fixture.tree().file("home/.local/share/recently-used.xbel", recent + "</xbel>\n");

  // What removed apps left behind.
  fixture.keep("org.gone.Editor", "caches", 8 * kMB);
  fixture.keep("org.gone.Editor", "preferences", 16 * kKB);
  fixture.keep("org.gone.Editor", "cookies", 4 * kKB);
  fixture.keep("net.trashed.Viewer", "containers", 3 * kMB);
  fixture.keep("net.trashed.Viewer", "preferences", 8 * kKB);
  fixture.trashBundle("Viewer.app", {.identifier = "net.trashed.Viewer", .displayName = "Viewer Pro"}, now - 2 * kDay);
  fixture.keep("org.boxed.Boxer", "containers", 2 * kMB);
  fixture.addContainerRecord("org.boxed.Boxer", "/Applications/Boxed Tool.app");
  fixture.keep("com.keeper.Game", "application_support", 5 * kMB);
  fixture.keep("com.keeper.Game", "saved_state", 8 * kKB);
  fixture.keep("com.tiny.One", "preferences", 4 * kKB);
  fixture.keep("com.tiny.Two", "caches", 100 * kKB);
  fixture.keep("com.tiny.Three", "saved_state", 20 * kKB);

  // Developer caches the Sweep and All caches measure: npm's and pip's.
  fixture.tree().sizedFile("home/.npm/_cacache/content-v2/sha512/4f/index.bin", 6 * kMB);
  fixture.tree().sizedFile("home/.cache/pip/wheels/5a/built.whl", 3 * kMB);

  std::printf("%s\n", fixture.home().c_str());
  return 0;
}
