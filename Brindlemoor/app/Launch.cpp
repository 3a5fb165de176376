/*
 * Turns the command line into options or into a text and exit code to end with, and picks the Qt
 * platform from the environment. Neither function prints or exits; the caller acts on what they
 * return.
 */
#include "app/Launch.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QtGlobal>

#include "kit/AppVersion.h"
#include "platform/LoginItem.h"

namespace bm {

CommandLine parseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QCoreApplication::translate(
      "Launch", "Shows where the space in your home folder went and gives it back without risk."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  // Qt wants option names without dashes, so the first two characters of the argument are cut off.
  const QCommandLineOption loginItem(QString(LoginItem::launchArgument).mid(2),
                                     QCoreApplication::translate("Launch",
                                                                 "Start as the login item: in the tray when "
                                                                 "the companion lives there."));
  parser.addOption(loginItem);

  CommandLine command;
  const QString program = arguments.isEmpty() ? QStringLiteral("brindlemoor") : QFileInfo(arguments.first()).fileName();
  auto refuse = [&](const QString& problem) {
    command.exitCode = 1;
    command.output =
        QStringLiteral("%1: %2\n").arg(program, problem) +
        QCoreApplication::translate("Launch", "Run \u201c%1 --help\u201d to see the options.").arg(program) +
        QLatin1Char('\n');
    return command;
  };
  // parse() only reports an error, whereas process() would print it and end the process itself.
  if (!parser.parse(arguments)) return refuse(parser.errorText());
  if (!parser.positionalArguments().isEmpty())
    return refuse(QCoreApplication::translate("Launch", "Unexpected argument \u201c%1\u201d.")
                      .arg(parser.positionalArguments()[0]));
  // addHelpOption() also registers help-all, which isSet(help) does not cover.
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    command.exitCode = 0;
    command.output = parser.helpText();
    return command;
  }
  if (parser.isSet(version)) {
    command.exitCode = 0;
    command.output = QStringLiteral("Brindlemoor %1\n").arg(QString::fromStdString(AppVersion::current().version));
    return command;
  }
  command.options.loginItem = parser.isSet(loginItem);
  return command;
}

// Must run before the application object is made, because Qt reads QT_QPA_PLATFORM then. An
// existing setting wins, then X11, then Wayland: with both DISPLAY and WAYLAND_DISPLAY set the
// result is xcb. Only the offscreen fallback returns a message.
QString choosePlatform() {
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return {};
  if (qEnvironmentVariableIsSet("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    return {};
  }
  if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) return {};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return "No display found: Brindlemoor runs on the offscreen platform.";
}

}  // namespace bm
