/*
 * Renders the whole gallery to files and checks the file count and that no warnings were caught.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

#include "kit/BMType.h"
#include "kit/KitTestSupport.h"
#include "tour/Gallery.h"

namespace bm {
namespace {

TEST(Gallery, RendersEveryEntryInBothSchemesWithoutWarnings) {
  WarningCatcher warnings;
  QTemporaryDir temporary;
  const QByteArray kept = qgetenv("BM_TEST_SNAPSHOT_DIR");
  // With the variable unset or empty, the pictures go to a temporary folder that is deleted when
  // the test ends.
  const QString directory = kept.isEmpty() ? temporary.path() : QString::fromLocal8Bit(kept) + "/gallery";
  const QStringList files = writeGallery(directory);
  EXPECT_EQ(files.size(), static_cast<qsizetype>(galleryEntries().size() * 2));
  EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join("\n").toStdString();
}

}  // namespace
}  // namespace bm
