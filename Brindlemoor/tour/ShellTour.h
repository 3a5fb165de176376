#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace bm {

class AppContext;
class AppState;

// Writes <directory>/<area>/<name>-light.png and -dark.png of `window` at
// `size`, the frame clock stopped, after `prepare` (run before each scheme);
// returns the files written.
QStringList writeStill(const QString& directory, const QString& area, const QString& name, QWidget& window, QSize size,
                       const std::function<void()>& prepare = {});

// The shell's part of the snapshot tour: the main window on each of its five
// pages (main/<section>, and main/<section>-smallest in the smallest window
// the app allows), the pages' own states, the Ask palette's phases over the
// window (ask/<state>), the onboarding's five steps, the Settings tabs and
// the Permissions panel, light and dark.
QStringList writeShellTour(const QString& directory, AppState& appState, AppContext& context);

}  // namespace bm
