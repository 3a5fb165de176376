#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace bm {

struct HomePaths;

// The note of a login item the desktop's autostart folder refused
// (permission denied), worded as the app words it.
std::string tourLoginItemRefusal(const HomePaths& paths);

// The Settings window's companion pane in the states a user reaches, drawn
// over its own preferences and fixed answers of the desktop (never this
// machine's tray, notification service or login items): the tray on, on a
// desktop without a tray, a
// notification turned on where no notification service answers, and
// opening at login refused. Written as <directory>/settings/<state>-<light|dark>.png;
// returns the files written.
QStringList writeSettingsStates(const QString& directory);

}  // namespace bm
