// brindlemoor-tour: renders every page, sheet and state of Brindlemoor, light
// and dark, from the home it is given (BM_HOME; scripts/snapshots makes a
// fixture home), into the directory named by its argument or BM_SNAPSHOT_DIR,
// and prints the files written.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "app/AppContext.h"
#include "app/BrindlemoorApp.h"
#include "app/Launch.h"
#include "fs/PathPolicy.h"
#include "kit/BMType.h"
#include "model/AppState.h"
#include "platform/AppId.h"
#include "platform/HomePaths.h"
#include "platform/qt/Words.h"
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
#include "tour/SettingsStatesTour.h"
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
  QApplication::setDesktopFileName(bm::kAppId);
  if (!bm::installEnglishPlurals(app)) std::fprintf(stderr, "The English plural forms are missing.\n");
  if (!bm::loadAppFonts()) std::fprintf(stderr, "The Inter font is missing: the system font stands in.\n");

  const QStringList arguments = QApplication::arguments();
  const QString directory = arguments.size() > 1 ? arguments.at(1) : qEnvironmentVariable("BM_SNAPSHOT_DIR");
  if (directory.isEmpty()) {
    std::fprintf(stderr, "usage: brindlemoor-tour DIRECTORY (or BM_SNAPSHOT_DIR=DIRECTORY)\n");
    return 2;
  }

  // The tour's assistant judges by the home it starts in, as the app's would;
  // the home is read once, here.
  const bm::HomePaths home = bm::HomePaths::ofProcess();
  const std::unique_ptr<bm::AppContext> context = bm::AppContext::ofHome(home, bm::fixtureDiskCentres());
  bm::AppState appState(context->preferences());
  // The map draws a copy of the fixture home as it is now, before the
  // parts move things into and out of it.
  if (std::getenv("BM_HOME")) bm::noteHomeAtRest(home.home);
  QTimer::singleShot(0, [&] {
    // The tour's parts by name; BM_TOUR_ONLY=sweep,home draws only those
    // (permissions and map need no fixture home). The Ask
    // palette's phases come with the shell, over its window; "ask" draws
    // the launcher.
    const QDir out(directory);
    const std::vector<std::pair<QString, std::function<QStringList()>>> parts = {
        {"shell", [&] { return bm::writeShellTour(directory, appState, *context); }},
        {"kit", [&] { return bm::writeGallery(out.filePath("kit")); }},
        {"system-data", [&] { return bm::writeSystemDataSnapshots(out.filePath("system-data"), *context); }},
        {"growth", [&] { return bm::writeGrowthSnapshots(out.filePath("growth"), *context); }},
        {"companion", [&] { return bm::writeCompanionSnapshots(out.filePath("companion"), *context); }},
        {"reviews", [&] { return bm::writeReviewsTour(directory, *context); }},
        {"sweep", [&] { return bm::writeSweepTour(directory, *context); }},
        {"ask", [&] { return bm::writeAskTour(directory, *context); }},
        {"assistant", [&] { return bm::writeAssistantViewsTour(directory, *context); }},
        {"apps", [&] { return bm::writeAppsTour(directory, *context); }},
        {"home", [&] { return bm::writeHomeTour(directory, *context); }},
        {"worth", [&] { return bm::writeWorthTour(directory, *context); }},
        {"snapshots", [&] { return bm::writeSnapshotsTour(directory, *context); }},
        {"permissions", [&] { return bm::writeAccessTour(directory, *context); }},
        {"map", [&] { return bm::writeSpaceMapTour(directory, *context); }},
        {"review-states", [&] { return bm::writeReviewStates(directory, *context); }},
        {"map-states", [&] { return bm::writeSpaceMapStates(directory, *context); }},
        {"snapshot-states", [&] { return bm::writeSnapshotStates(directory, *context); }},
        {"settings-states", [&] { return bm::writeSettingsStates(directory); }},
        {"system-data-parts", [&] { return bm::writeSystemDataPartsSnapshots(out.filePath("system-data"), *context); }},
    };
    const QStringList only = qEnvironmentVariable("BM_TOUR_ONLY").split(',', Qt::SkipEmptyParts);
    // A misspelt part would draw nothing and say nothing: it is refused.
    QStringList names;
    for (const auto& part : parts) names << part.first;
    QStringList unknown;
    for (const QString& name : only)
      if (!names.contains(name)) unknown << name;
    if (!unknown.isEmpty()) {
      std::fprintf(stderr, "The tour has no part named %s; its parts: %s.\n", qPrintable(unknown.join(", ")),
                   qPrintable(names.join(",")));
      QApplication::exit(2);
      return;
    }
    QStringList files;
    for (const auto& [name, write] : parts)
      if (only.isEmpty() || only.contains(name)) files += write();
    for (const QString& file : files) std::printf("%s\n", qPrintable(file));
    if (files.isEmpty()) std::fprintf(stderr, "The tour drew no picture.\n");
    QApplication::exit(files.isEmpty() ? 1 : 0);
  });
  return QApplication::exec();
}
