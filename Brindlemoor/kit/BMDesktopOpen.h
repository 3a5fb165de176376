#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace bm {

class FileManager;
class WorkerPool;
enum class SettingsPane;

// The pool the hand-overs below run on for widgets of `window` and of the
// windows it owns, and the file manager they ask; both must outlive the
// window.
void setDesktopWorkers(QWidget* window, WorkerPool& workers, const FileManager& files);

// Hands paths or an address to the desktop on the worker pool of the window
// of `context` (the file manager and xdg-open can take seconds). When nothing answers, a notice over the window
// of `context` says so: a click that does nothing and says nothing reads as
// a broken button.
void revealInFileManager(QWidget* context, std::vector<std::string> paths);
// `homeTrash`: the home trash folder whose files/ the file manager shows.
void openTrashInFileManager(QWidget* context, std::string homeTrash);
// `title` names what was asked for: "Brindlemoor Help".
void openAddress(QWidget* context, std::string url, QString title);

// Starts the settings program of `files` that shows `pane`; `title` names
// the place in the notice when it did not start.
void openSettingsPane(QWidget* context, const FileManager& files, SettingsPane pane, QString title);

// The notice alone: at the bottom of `context`'s window, one at a time, gone
// after a while or when dismissed.
void showWindowNotice(QWidget* context, const QString& text);
// The notice shown in `window`, if any (tests).
QWidget* windowNotice(QWidget* window);

}  // namespace bm
