#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "app/Launch.h"
#include "app/MainWindow.h"
#include "app/Tour.h"
#include "kit/BMGallery.h"
#include "kit/BMType.h"
#include "model/AppState.h"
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
  bm::AppState appState;

  if (!options.snapshotDirectory.isEmpty()) {
    QTimer::singleShot(0, [&] {
      const QString directory = options.snapshotDirectory;
      QStringList files = bm::writeShellTour(directory, appState);
      files += bm::writeGallery(QDir(directory).filePath("kit"));
      files += bm::writeSystemDataSnapshots(QDir(directory).filePath("system-data"));
      files += bm::writeGrowthSnapshots(QDir(directory).filePath("growth"));
      files += bm::writeReviewsTour(directory);
      for (const QString& file : files) std::printf("%s\n", qPrintable(file));
      QApplication::exit(files.isEmpty() ? 1 : 0);
    });
    return QApplication::exec();
  }

  bm::MainWindow window(appState, bm::WindowModels::Dependencies::live());
  window.show();
  return QApplication::exec();
}
