#include "kit/BMDesktopOpen.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <mutex>

#include "jobs/qt/BMJob.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMNoticeRow.h"
#include "platform/FileManager.h"
#include "platform/Logging.h"

namespace bm {
namespace {

constexpr const char* kNoticeName = "window-notice";
constexpr const char* kWorkersName = "desktop-workers";
constexpr int kNoticeMilliseconds = 8000;

std::mutex openerMutex;
DesktopOpener testOpener;

class DesktopWorkers : public QObject {
 public:
  DesktopWorkers(WorkerPool& workers, QObject* parent) : QObject(parent), workers(workers) {
    setObjectName(kWorkersName);
  }
  WorkerPool& workers;
};

// The pool of the nearest window up the chain that was given one.
DesktopWorkers* workersFor(QWidget* context) {
  for (QWidget* window = context ? context->window() : nullptr; window;
       window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
    if (auto* found = window->findChild<DesktopWorkers*>(kWorkersName, Qt::FindDirectChildrenOnly)) return found;
  return nullptr;
}

void handOver(QWidget* context, std::function<std::optional<std::string>()> task, QString failure) {
  QPointer<QWidget> guard(context);
  DesktopOpener opener;
  {
    std::lock_guard lock(openerMutex);
    opener = testOpener;
  }
  if (opener) task = opener;
  DesktopWorkers* workers = workersFor(context);
  if (!workers) {
    // Never on the main thread: a hanging file manager would freeze the window.
    logLine("desktop", "No worker pool for this window; nothing was handed to the desktop.");
    showWindowNotice(context, failure);
    return;
  }
  // Each hand-over is a job of its own, kept by its landing; it lands while
  // the window that was given the pool lives.
  using Error = std::optional<std::string>;
  auto job = std::make_shared<BMJob>(workers, workers->workers);
  job->start<Error>([task = std::move(task)](const BMJob::Context&) { return task(); },
                    [job, guard, failure](BMJob::Result<Error> result) {
                      const Error error = result.value ? *result.value : Error(result.error);
                      if (!error) return;
                      logLine("desktop", *error);
                      showWindowNotice(guard, failure);
                    });
}

QString fileManagerFailure() {
  return QCoreApplication::translate("BMDesktopOpen",
                                     "Couldn\u2019t show it in Files \u2014 no file manager or xdg-open answered.");
}

}  // namespace

void revealInFileManager(QWidget* context, std::vector<std::string> paths) {
  if (paths.empty()) return;
  handOver(
      context, [paths = std::move(paths)] { return FileManager::reveal(paths); }, fileManagerFailure());
}

void openTrashInFileManager(QWidget* context, std::string homeTrash) {
  handOver(
      context, [homeTrash = std::move(homeTrash)] { return FileManager::openTrashFolder(homeTrash); },
      QCoreApplication::translate("BMDesktopOpen",
                                  "Couldn\u2019t open the Trash \u2014 no file manager or xdg-open answered."));
}

void openAddress(QWidget* context, std::string url, QString title) {
  handOver(
      context, [url = std::move(url)] { return FileManager::openURL(url); },
      QCoreApplication::translate("BMDesktopOpen", "Couldn\u2019t open %1 \u2014 no browser or xdg-open answered.")
          .arg(title));
}

void setDesktopWorkers(QWidget* window, WorkerPool& workers) {
  if (!window) return;
  delete window->findChild<DesktopWorkers*>(kWorkersName, Qt::FindDirectChildrenOnly);
  new DesktopWorkers(workers, window);
}

QWidget* windowNotice(QWidget* window) {
  return window ? window->findChild<QWidget*>(kNoticeName, Qt::FindDirectChildrenOnly) : nullptr;
}

void showWindowNotice(QWidget* context, const QString& text) {
  if (!context) return;
  QWidget* window = context->window();
  delete windowNotice(window);
  // Dismiss deletes the notice later, so the click that asked for it ends first.
  auto self = std::make_shared<QPointer<QWidget>>();
  auto* made = new BMNoticeRow(
      text, QCoreApplication::translate("BMDesktopOpen", "Dismiss"),
      [self] {
        if (*self) (*self)->deleteLater();
      },
      true, window);
  *self = made;
  made->setObjectName(kNoticeName);
  made->setAccessibleName(text);
  const int width = std::min(520, std::max(200, window->width() - 48));
  made->setFixedWidth(width);
  made->adjustSize();
  made->move((window->width() - width) / 2, window->height() - made->height() - 24);
  made->raise();
  made->show();
  QTimer::singleShot(kNoticeMilliseconds, made, &QObject::deleteLater);
}

void setDesktopOpenerForTesting(DesktopOpener opener) {
  std::lock_guard lock(openerMutex);
  testOpener = std::move(opener);
}

}  // namespace bm
