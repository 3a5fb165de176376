#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QIcon>
#include <QImage>

#include "apps/AppRecords.h"
#include "screens/apps/AppsIconCache.h"
#include "support/TempTree.h"

namespace bm {
namespace {

struct AppsIconCacheTest : ::testing::Test {
  test::TempTree tree;
  AppsIconCache cache{[](std::function<void()> work) { work(); }};

  std::string png(const std::string& name, int side, QColor colour = Qt::red) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    const std::string path = tree.path(name);
    image.save(QString::fromStdString(path), "PNG");
    return path;
  }

  // Asks once, lets the decoded image land, and asks again.
  std::optional<QImage> landed(const QString& key) {
    cache.image(key);
    QCoreApplication::processEvents();
    return cache.image(key);
  }
};

TEST_F(AppsIconCacheTest, IconsArriveLaterAndAreKeptSmall) {
  const QString key = AppsIconCache::fileKey(png("big.png", 512));
  EXPECT_FALSE(cache.image(key));  // never decoded while asked
  QCoreApplication::processEvents();
  std::optional<QImage> image = cache.image(key);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), AppsIconCache::maxSide);

  // A file that is not an image, or not there, gives a null image once.
  tree.file("text.png", "not a picture");
  std::optional<QImage> broken = landed(AppsIconCache::fileKey(tree.path("text.png")));
  ASSERT_TRUE(broken);
  EXPECT_TRUE(broken->isNull());
  std::optional<QImage> missing = landed(AppsIconCache::fileKey(tree.path("gone.png")));
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->isNull());
}

TEST_F(AppsIconCacheTest, TheLeastRecentlyUsedIconGoesFirst) {
  const std::string file = png("icon.png", 8);
  const QString first = AppsIconCache::fileKey(file);
  const QString second = AppsIconCache::fileKey(tree.path("./icon.png"));
  ASSERT_TRUE(landed(first));
  ASSERT_TRUE(landed(second));
  for (int i = 0; i < AppsIconCache::capacity - 1; ++i) {
    cache.image(first);  // used again: stays
    ASSERT_TRUE(landed(AppsIconCache::fileKey(file + "?" + std::to_string(i))));
  }
  EXPECT_EQ(cache.size(), AppsIconCache::capacity);
  EXPECT_TRUE(cache.image(first));
  EXPECT_FALSE(cache.image(second));  // went out, asked for again
}

// The user's icon theme, made in a temporary folder: "brindle" holds
// "notes" (blue), and inherits hicolor, which holds "viewer" (green).
struct AppsThemedIconTest : AppsIconCacheTest {
  const QStringList searchPaths = QIcon::themeSearchPaths();
  const QString themeName = QIcon::themeName();
  std::string file = png("red.png", 32);

  AppsThemedIconTest() {
    tree.file("icons/brindle/index.theme",
              "[Icon Theme]\nName=Brindle\nInherits=hicolor\nDirectories=256x256/apps\n\n"
              "[256x256/apps]\nSize=256\nType=Fixed\n");
    tree.file("icons/hicolor/index.theme",
              "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    tree.dir("icons/brindle/256x256/apps");
    tree.dir("icons/hicolor/48x48/apps");
    png("icons/brindle/256x256/apps/notes.png", 256, Qt::blue);
    png("icons/hicolor/48x48/apps/viewer.png", 48, Qt::green);
    QIcon::setThemeSearchPaths({QString::fromStdString(tree.path("icons"))});
    QIcon::setThemeName(QStringLiteral("brindle"));
  }
  ~AppsThemedIconTest() override {
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
  }

  static InstalledApp app(std::optional<std::string> name, std::optional<std::string> file) {
    InstalledApp app;
    app.iconName = std::move(name);
    app.iconFile = std::move(file);
    return app;
  }
};

TEST_F(AppsThemedIconTest, TheThemesIconWinsOverTheFile) {
  const struct {
    const char* name;
    QColor colour;
    int side;
  } themed[] = {
      {"notes", Qt::blue, AppsIconCache::maxSide},  // the theme's own, kept small
      {"viewer", Qt::green, 48},                    // inherited
  };
  for (const auto& each : themed) {
    std::optional<QString> key = AppsIconCache::appKey(app(each.name, file));
    ASSERT_TRUE(key);
    std::optional<QImage> image = cache.image(*key);  // at once: nothing to decode
    ASSERT_TRUE(image) << each.name;
    EXPECT_EQ(image->width(), each.side) << each.name;
    EXPECT_EQ(image->pixelColor(image->width() / 2, image->height() / 2), each.colour) << each.name;
  }
  EXPECT_TRUE(cache.idle());
}

TEST_F(AppsThemedIconTest, TheFileStandsInWhenTheThemeLacksTheName) {
  // "notes-beta" is no icon of the theme, though a lookup by its start finds "notes".
  for (const char* name : {"missing", "notes-beta"}) {
    std::optional<QString> key = AppsIconCache::appKey(app(name, file));
    ASSERT_TRUE(key);
    std::optional<QImage> image = landed(*key);
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->pixelColor(0, 0), QColor(Qt::red)) << name;
  }
  // Neither the theme nor a file: the placeholder, without asking twice.
  std::optional<QString> nothing = AppsIconCache::appKey(app("missing", std::nullopt));
  ASSERT_TRUE(nothing);
  std::optional<QImage> none = cache.image(*nothing);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->isNull());

  EXPECT_EQ(AppsIconCache::appKey(app(std::nullopt, file)), AppsIconCache::fileKey(file));
  EXPECT_FALSE(AppsIconCache::appKey(app(std::nullopt, std::nullopt)));
}

}  // namespace
}  // namespace bm
