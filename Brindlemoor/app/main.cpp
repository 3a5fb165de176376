#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "app/Launch.h"
#include "app/MainWindow.h"
#include "kit/BMGallery.h"
#include "kit/BMType.h"
#include "screens/growth/GrowthSnapshots.h"
#include "screens/reviews/ReviewsTour.h"
#include "screens/systemdata/SystemDataSnapshots.h"

int main(int argc, char** argv) {
  const QString platformNote = bm::choosePlatform();
  if (!platformNote.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(platformNote));

  QApplication app(argc, argv);
  QApplication::setApplicationName("Brindlemoor");
  QApplication::setOrganizationName("Brindlemoor");
  QApplication::setDesktopFileName("brindlemoor");
  if (!bm::loadAppFonts()) std::fprintf(stderr, "The Inter font is missing: the system font stands in.\n");

  const bm::LaunchOptions options = bm::parseLaunchOptions(QApplication::arguments());

  bm::MainWindow window;
  window.show();

  if (!options.snapshotDirectory.isEmpty()) {
    QTimer::singleShot(0, [&] {
      QStringList files = bm::snapshotWindows(options.snapshotDirectory);
      files += bm::writeGallery(QDir(options.snapshotDirectory).filePath("kit"));
      files += bm::writeSystemDataSnapshots(QDir(options.snapshotDirectory).filePath("system-data"));
      files += bm::writeGrowthSnapshots(QDir(options.snapshotDirectory).filePath("growth"));
      files += bm::writeReviewsTour(options.snapshotDirectory);
      for (const QString& file : files) std::printf("%s\n", qPrintable(file));
      QApplication::exit(files.isEmpty() ? 1 : 0);
    });
  }
  return QApplication::exec();
}
