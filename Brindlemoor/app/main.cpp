#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "app/AppContext.h"
#include "app/BrindlemoorApp.h"
#include "app/Launch.h"
#include "kit/BMType.h"
#include "platform/HomePaths.h"
#include "platform/qt/Words.h"
#include "platform/qt/WorkerPool.h"

int main(int argc, char** argv) {
  const QString platformNote = bm::choosePlatform();
  if (!platformNote.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(platformNote));

  QApplication app(argc, argv);
  QApplication::setApplicationName("Brindlemoor");
  QApplication::setOrganizationName("Brindlemoor");
  QApplication::setDesktopFileName("brindlemoor");
  if (!bm::installEnglishPlurals(app)) std::fprintf(stderr, "The English plural forms are missing.\n");
  if (!bm::loadAppFonts()) std::fprintf(stderr, "The Inter font is missing: the system font stands in.\n");

  // The home is read once, here; everything below is handed it.
  std::unique_ptr<bm::AppContext> context = bm::AppContext::ofHome(bm::HomePaths::ofProcess());
  bm::BrindlemoorApp brindlemoor(*context, bm::parseLaunchOptions(QApplication::arguments()));
  if (!brindlemoor.start()) {
    if (brindlemoor.refusal().isEmpty()) return 0;  // the running Brindlemoor reopens instead
    std::fprintf(stderr, "Brindlemoor cannot start: %s\n", qPrintable(brindlemoor.refusal()));
    QMessageBox::critical(nullptr, QCoreApplication::translate("Launch", "Brindlemoor can\u2019t start"),
                          brindlemoor.refusal());
    return 1;
  }
  const int code = QApplication::exec();
  // Work the quit gave up waiting for still holds the journal: the context
  // then stays until the process ends, as the pool's threads do.
  if (!context->workers().idle()) (void)context.release();
  return code;
}
