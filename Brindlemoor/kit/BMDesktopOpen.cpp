/*
 * Hands requests to show or open something to the desktop on a worker thread, and reports failures
 * in a notice at the bottom of the window. setDesktopWorkers must first attach a pool and file
 * manager to a window; requests from widgets in it or in windows below it then find them by
 * climbing the parent chain. The public functions differ in the task and failure text they pass to
 * handOver, which runs the job, logs an error and shows the notice.
 */
#include "kit/BMDesktopOpen.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <memory>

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

// Only references are held, so the pool and the file manager must outlive this object. Without
// Q_OBJECT, findChild cannot tell this class from other QObjects; the object name is what
// identifies it, so no other direct child of a window may use it.
class DesktopWorkers : public QObject {
 public:
  DesktopWorkers(WorkerPool& workers, const FileManager& files, QObject* parent)
      : QObject(parent), workers(workers), files(files) {
    setObjectName(kWorkersName);
  }
  WorkerPool& workers;
  const FileManager& files;
};

// What the nearest window up the chain that was given them holds.
DesktopWorkers* desktopFor(QWidget* context) {
  // A null context ends the loop at once. For a dialog without workers of its own, the search goes
  // on in the window its parent belongs to.
  for (QWidget* window = context ? context->window() : nullptr; window;
       window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
    if (auto* found = window->findChild<DesktopWorkers*>(kWorkersName, Qt::FindDirectChildrenOnly)) return found;
  return nullptr;
}

void handOver(QWidget* context, std::function<std::optional<std::string>(const FileManager&)> task, QString failure) {
  // The context may be deleted while the job runs; the guard then becomes null.
  QPointer<QWidget> guard(context);
  DesktopWorkers* desktop = desktopFor(context);
  if (!desktop) {
    // Never on the main thread: a hanging file manager would freeze the window.
    logLine("desktop", "No worker pool for this window; nothing was handed to the desktop.");
    showWindowNotice(context, failure);
    return;
  }
  // Each hand-over is a job of its own, kept by its landing; it lands while
  // the window that was given the pool lives.
  using Error = std::optional<std::string>;
  auto job = std::make_shared<BMJob>(desktop, desktop->workers);
  // The capture binds to the file manager itself, so the worker thread does not touch the
  // DesktopWorkers object.
  job->start<Error>([task = std::move(task), &files = desktop->files](const BMJob::Context&) { return task(files); },
                    [job, guard, failure](BMJob::Result<Error> result) {
                      // A finished task gives an inner optional, where empty means success and a
                      // string is the failure. If the job gave no value, its own error is used.
                      const Error error = result.value ? *result.value : Error(result.error);
                      if (!error) return;
                      logLine("desktop", *error);
                      // With the context gone this does nothing, but the error has been logged.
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
      context, [paths = std::move(paths)](const FileManager& files) { return files.reveal(paths); },
      fileManagerFailure());
}

void openTrashInFileManager(QWidget* context, std::string homeTrash) {
  handOver(
      context,
      [homeTrash = std::move(homeTrash)](const FileManager& files) { return files.openTrashFolder(homeTrash); },
      QCoreApplication::translate("BMDesktopOpen",
                                  "Couldn\u2019t open the Trash \u2014 no file manager or xdg-open answered."));
}

void openAddress(QWidget* context, std::string url, QString title) {
  handOver(
      context, [url = std::move(url)](const FileManager& files) { return files.openURL(url); },
      QCoreApplication::translate("BMDesktopOpen", "Couldn\u2019t open %1 \u2014 no browser or xdg-open answered.")
          .arg(title));
}

// The file manager is used by reference on the worker thread, so it must live until the job has
// ended.
void openSettingsPane(QWidget* context, const FileManager& files, SettingsPane pane, QString title) {
  // The given file manager, which knows where the settings programs are.
  handOver(
      context, [&files, pane](const FileManager&) { return files.openSettingsPane(pane); },
      QCoreApplication::translate("BMDesktopOpen",
                                  "Couldn\u2019t open %1 \u2014 the settings program didn\u2019t start.")
          .arg(title));
}

void setDesktopWorkers(QWidget* window, WorkerPool& workers, const FileManager& files) {
  if (!window) return;
  // Removing the earlier holder first leaves one per window, so the lookup cannot return an
  // outdated pool.
  delete window->findChild<DesktopWorkers*>(kWorkersName, Qt::FindDirectChildrenOnly);
  new DesktopWorkers(workers, files, window);
}

QWidget* windowNotice(QWidget* window) {
  // Direct children only, so a notice that belongs to a nested window is not taken for this one's.
  return window ? window->findChild<QWidget*>(kNoticeName, Qt::FindDirectChildrenOnly) : nullptr;
}

void showWindowNotice(QWidget* context, const QString& text) {
  if (!context) return;
  QWidget* window = context->window();
  // Deleted at once, so a new notice replaces the old one instead of covering it.
  delete windowNotice(window);
  // Dismiss deletes the notice later, so the click that asked for it ends first.
  auto self = std::make_shared<QPointer<QWidget>>();
  // The dismiss callback is needed before the row exists, so it shares a pointer that is filled in
  // right after construction.
  auto* made = new BMNoticeRow(
      text, QCoreApplication::translate("BMDesktopOpen", "Dismiss"),
      [self] {
        if (*self) (*self)->deleteLater();
      },
      true, window);
  *self = made;
  made->setObjectName(kNoticeName);
  made->setAccessibleName(text);
  // Leaves 24 on either side within limits of 200 and 520: a window 400 wide gives 352, one 1000
  // wide gives 520.
  const int width = std::min(520, std::max(200, window->width() - 48));
  made->setFixedWidth(width);
  // The width is fixed first because the height of wrapped text depends on it, and the move below
  // needs that height.
  made->adjustSize();
  made->move((window->width() - width) / 2, window->height() - made->height() - 24);
  made->raise();
  made->show();
  // The notice is the timer's context, so if it is dismissed or replaced earlier the call is
  // dropped.
  QTimer::singleShot(kNoticeMilliseconds, made, &QObject::deleteLater);
}

}  // namespace bm
