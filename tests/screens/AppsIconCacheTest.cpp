#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include "screens/apps/AppsIconCache.h"
#include "support/TempTree.h"

namespace bm {
namespace {

struct AppsIconCacheTest : ::testing::Test {
  test::TempTree tree;
  AppsIconCache cache{[](std::function<void()> work) { work(); }};

  std::string png(const std::string& name, int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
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

}  // namespace
}  // namespace bm
