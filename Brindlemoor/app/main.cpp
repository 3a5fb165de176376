#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

#include "app/BrindlemoorApp.h"
#include "app/Launch.h"
#include "app/Tour.h"
#include "fs/PathPolicy.h"
#include "kit/BMGallery.h"
#include "kit/BMType.h"
#include "model/AppState.h"
#include "screens/apps/AppsTour.h"
#include "screens/assistant/AskTour.h"
#include "screens/assistant/AssistantViewsTour.h"
#include "screens/companion/CompanionSnapshots.h"
#include "screens/growth/GrowthSnapshots.h"
#include "screens/home/HomeTour.h"
#include "screens/map/SpaceMapTour.h"
#include "screens/reviews/ReviewsTour.h"
#include "screens/sweep/SweepTour.h"
#include "screens/systemdata/SystemDataSnapshots.h"
#include "screens/worth/WorthTour.h"

namespace {

int runSnapshotTour(const QString& directory) {
  // The tour's assistant judges by the home it starts in, as the app's would.
  const auto paths = std::make_shared<const bm::PathPolicy>(bm::HomePaths::ofProcess());
  bm::BrindlemoorApp::makeSharedCentres(paths);
  bm::AppState appState;
  QTimer::singleShot(0, [&] {
    QStringList files = bm::writeShellTour(directory, appState);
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
    files += bm::writeSpaceMapTour(directory);
    for (const QString& file : files) std::printf("%s\n", qPrintable(file));
    QApplication::exit(files.isEmpty() ? 1 : 0);
  });
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  const QString platformNote = bm::choosePlatform();
  if (!platformNote.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(platformNote));

  QApplication app(argc, argv);
  QApplication::setApplicationName("Brindlemoor");
  QApplication::setOrganizationName("Brindlemoor");
  QApplication::setDesktopFileName("brindlemoor");
  if (!bm::loadAppFonts()) std::fprintf(stderr, "The Inter font is missing: the system font stands in.\n");

  const bm::LaunchOptions options = bm::parseLaunchOptions(QApplication::arguments());
  if (!options.snapshotDirectory.isEmpty()) return runSnapshotTour(options.snapshotDirectory);

  bm::BrindlemoorApp brindlemoor(options);
  if (!brindlemoor.start()) {
    if (brindlemoor.refusal().isEmpty()) return 0;  // the running Brindlemoor reopens instead
    std::fprintf(stderr, "Brindlemoor cannot start: %s\n", qPrintable(brindlemoor.refusal()));
    QMessageBox::critical(nullptr, QStringLiteral("Brindlemoor can\u2019t start"), brindlemoor.refusal());
    return 1;
  }
  return QApplication::exec();
}
