#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "app/AppContext.h"
#include "app/BrindlemoorApp.h"
#include "app/Launch.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/AppVersion.h"
#include "kit/BMType.h"
#include "platform/AppId.h"
#include "platform/HomePaths.h"
#include "platform/qt/Words.h"

int main(int argc, char** argv) {
  const QString platformNote = bm::choosePlatform();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Brindlemoor");
  QApplication::setOrganizationName("Brindlemoor");
  QApplication::setApplicationVersion(QString::fromStdString(bm::AppVersion::current().version));
  QApplication::setDesktopFileName(bm::kAppId);
  // Qt has taken its own options (-platform, -session …) out by now.
  const bm::CommandLine command = bm::parseCommandLine(QApplication::arguments());
  if (command.exitCode) {
    std::fputs(qPrintable(command.output), *command.exitCode == 0 ? stdout : stderr);
    return *command.exitCode;
  }
  if (!platformNote.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(platformNote));
  QApplication::setWindowIcon(QIcon::fromTheme(bm::kAppId));
  if (!bm::installEnglishPlurals(app)) std::fprintf(stderr, "The English plural forms are missing.\n");
  if (!bm::loadAppFonts()) std::fprintf(stderr, "The Inter font is missing: the system font stands in.\n");

  // The home is read once, here; everything below is handed it.
  std::unique_ptr<bm::AppContext> context = bm::AppContext::ofHome(bm::HomePaths::ofProcess());
  bm::BrindlemoorApp brindlemoor(*context, command.options);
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
