#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace bm {

struct LaunchOptions {
  bool loginItem = false;  // started by the desktop's autostart (--login-item)
};

// What the command line asks for: a start with its options, or an answer
// given on the terminal instead of a window (--help, --version, a mistake).
struct CommandLine {
  LaunchOptions options;
  std::optional<int> exitCode;  // set: print `output` and leave with this code
  QString output;               // for standard output when the code is 0, else standard error
};

// Reads the arguments left after Qt took its own (argv[0] first).
CommandLine parseCommandLine(const QStringList& arguments);

// Chooses the Qt platform before QApplication exists: the user's choice when
// made, xcb when an X display is there, offscreen when there is no display
// at all. Returns a one-line note when it falls back to offscreen.
QString choosePlatform();

}  // namespace bm
