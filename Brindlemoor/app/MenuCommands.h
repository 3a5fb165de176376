#pragma once

#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace bm {

class IntelligenceCenter;
class MainWindow;

// What the menu commands do; the app fills these in.
struct MenuActions {
  std::function<void()> showMain;         // "Show Brindlemoor", Ctrl+0
  std::function<void()> showAbout;        // "About Brindlemoor"
  std::function<void()> showSettings;     // "Configure Brindlemoor…", Ctrl+,
  std::function<void()> showPermissions;  // "Permissions…"
  std::function<void()> quit;             // "Quit Brindlemoor", Ctrl+Q
  // `title` names the page in a notice when nothing opens it.
  std::function<void(const QString& address, const QString& title)> openLink;
};

// The addresses behind the Help menu and the About panel.
namespace links {
inline constexpr const char* help = "https://brindlemoor.app/help";
inline constexpr const char* privacy = "https://brindlemoor.app/privacy";
inline constexpr const char* support = "mailto:support@brindlemoor.app";
inline constexpr const char* product = "https://brindlemoor.app";
}  // namespace links

// Builds the main window's menu bar as a Qt desktop app has it: File
// (Quit), Edit (Ask Brindlemoor…, only while an assistant is chosen),
// Settings (Configure Brindlemoor…, Permissions…), Window (Show Brindlemoor)
// and Help (the help page, Welcome to Brindlemoor…, the privacy page,
// Contact Support…, About). Welcome shows the onboarding again for this
// window. Returns the "Show Brindlemoor" action: the app's other windows
// take it too, so its shortcut brings the main window back while that
// window, and with it its menu bar, is hidden.
QAction* installMenuCommands(MainWindow& window, IntelligenceCenter& intelligence, MenuActions actions);

// The About panel: the name, the version and build, and the credits.
QWidget* makeAboutPanel(QWidget* parent = nullptr);

}  // namespace bm
