// brindlemoor-tour: renders every page, sheet and state of Brindlemoor, light
// and dark, from the home it is given (BM_HOME; scripts/snapshots makes a
// fixture home), into the directory named by its argument or BM_SNAPSHOT_DIR,
// and prints the files written.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "app/AppContext.h"
#include "app/BrindlemoorApp.h"
#include "app/Launch.h"
#include "fs/PathPolicy.h"
#include "kit/BMType.h"
#include "model/AppState.h"
#include "tour/AccessTour.h"
#include "tour/AppsTour.h"
#include "tour/AskTour.h"
#include "tour/AssistantViewsTour.h"
#include "tour/CompanionSnapshots.h"
#include "tour/FixtureDisk.h"
#include "tour/Gallery.h"
#include "tour/GrowthSnapshots.h"
#include "tour/HomeTour.h"
#include "tour/ReviewsTour.h"
#include "tour/ShellTour.h"
#include "tour/SnapshotsTour.h"
#include "tour/SpaceMapTour.h"
#include "tour/SweepTour.h"
#include "tour/SystemDataSnapshots.h"
#include "tour/WorthTour.h"

int main(int argc, char** argv) {
  const QString platformNote = bm::choosePlatform();
  if (!platformNote.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(platformNote));

  QApplication app(argc, argv);
  QApplication::setApplicationName("Brindlemoor");
  QApplication::setOrganizationName("Brindlemoor");
  QApplication::setDesktopFileName("brindlemoor");
  if (!bm::loadAppFonts()) std::fprintf(stderr, "The Inter font is missing: the system font stands in.\n");

  const QStringList arguments = QApplication::arguments();
  const QString directory = arguments.size() > 1 ? arguments.at(1) : qEnvironmentVariable("BM_SNAPSHOT_DIR");
  if (directory.isEmpty()) {
    std::fprintf(stderr, "usage: brindlemoor-tour DIRECTORY (or BM_SNAPSHOT_DIR=DIRECTORY)\n");
    return 2;
  }

  // The tour's assistant judges by the home it starts in, as the app's would.
  const std::unique_ptr<bm::AppContext> context = bm::AppContext::ofProcess(bm::fixtureDiskCentres());
  bm::AppState appState(context->preferences());
  QTimer::singleShot(0, [&] {
    // BM_TOUR_ONLY=snapshots,permissions draws only those parts, which need
    // no fixture home.
    const QStringList only = qEnvironmentVariable("BM_TOUR_ONLY").split(',', Qt::SkipEmptyParts);
    if (!only.isEmpty()) {
      QStringList files;
      if (only.contains("snapshots")) files += bm::writeSnapshotsTour(directory);
      if (only.contains("permissions")) files += bm::writeAccessTour(directory);
      for (const QString& file : files) std::printf("%s\n", qPrintable(file));
      QApplication::exit(files.isEmpty() ? 1 : 0);
      return;
    }
    QStringList files = bm::writeShellTour(directory, appState, *context);
    files += bm::writeGallery(QDir(directory).filePath("kit"));
    files += bm::writeSystemDataSnapshots(QDir(directory).filePath("system-data"));
    files += bm::writeGrowthSnapshots(QDir(directory).filePath("growth"));
    files += bm::writeCompanionSnapshots(QDir(directory).filePath("companion"));
    files += bm::writeReviewsTour(directory);
    files += bm::writeSweepTour(directory);
    files += bm::writeAskTour(directory);
    files += bm::writeAssistantViewsTour(directory);
    files += bm::writeAppsTour(directory);
    files += bm::writeHomeTour(directory);
    files += bm::writeWorthTour(directory);
    files += bm::writeSnapshotsTour(directory);
    files += bm::writeAccessTour(directory);
    files += bm::writeSpaceMapTour(directory);
    for (const QString& file : files) std::printf("%s\n", qPrintable(file));
    QApplication::exit(files.isEmpty() ? 1 : 0);
  });
  return QApplication::exec();
}
