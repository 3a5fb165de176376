/*
 * Fills a main window's menu bar with commands and creates the About panel. Each entry goes
 * through one helper that ties a callback to a new action, so the commands themselves live in the
 * caller's MenuActions, the assistant centre or the main view. Edit follows the assistant's
 * provider through a signal. Once the menus exist, an event filter owned by the bar keeps their
 * palettes in step with the window's colour scheme.
 */
#include "app/MenuCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

#include "app/MainView.h"
#include "app/MainWindow.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "kit/AppVersion.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {
namespace {

// An empty `action` is accepted: the item still appears and choosing it does nothing. The item is
// also the connection's context, so the stored callback goes when the item does.
QAction* add(QMenu* menu, const QString& title, std::function<void()> action, const QKeySequence& keys = {}) {
  QAction* item = menu->addAction(title);
  if (!keys.isEmpty()) item->setShortcut(keys);
  QObject::connect(item, &QAction::triggered, item, [action = std::move(action)] {
    if (action) action();
  });
  return item;
}

class AboutPanel : public QWidget {
 public:
  AboutPanel() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(6);
    auto* name = new BMText("Brindlemoor", BMType::system(17, QFont::Bold), BMPalette::ink());
    column->addWidget(name, 0, Qt::AlignHCenter);
    const AppVersion& current = AppVersion::current();
    auto* version = new BMText(QCoreApplication::translate("MenuCommands", "Version %1 (%2)")
                                   .arg(QString::fromStdString(current.version))
                                   .arg(QString::fromStdString(current.build)),
                               BMType::system(11), BMPalette::inkSecondary());
    column->addWidget(version, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    const QString credits = QCoreApplication::translate(
                                "MenuCommands",
                                "The honest disk investigator for Linux.\nEverything goes to the Trash. Nothing goes "
                                "online.\n\n%1")
                                .arg(links::product);
    auto* text = new BMText(credits, BMType::system(11), BMPalette::inkSecondary());
    text->setAlignment(Qt::AlignHCenter);
    text->setPreferredWidth(300);
    column->addWidget(text, 0, Qt::AlignHCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // A plain QWidget subclass gets no canvas colour by itself, so the panel fills its whole area
    // before its children draw.
    painter.fillRect(rect(), BMPalette::canvas().in(renderContext::of(this)));
  }
};

// Gives the menu bar and its menus the kit's colours of the scheme they are
// drawn in, just before they draw: a change of the desktop's scheme repaints
// every widget, and a still rendering sets its scheme on the window.
class MenuSchemeFollower : public QObject {
 public:
  // The filter reaches only the menus that are children of the bar at this moment, so construct it
  // after the last addMenu.
  explicit MenuSchemeFollower(QMenuBar* bar) : QObject(bar), bar_(bar) {
    bar->installEventFilter(this);
    for (QMenu* menu : bar->findChildren<QMenu*>()) menu->installEventFilter(this);
    // The bar takes its colours now: its first paint may come in a still
    // rendering, through the filter.
    apply(bar);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint || event->type() == QEvent::Show)
      if (auto* widget = qobject_cast<QWidget*>(watched)) apply(widget);
    // The event is passed on, not consumed: the widget still paints or shows, now with the new
    // palette.
    return QObject::eventFilter(watched, event);
  }

 private:
  void apply(QWidget* widget) {
    // The scheme is read from the bar even when `widget` is a menu, which pops up as a window of
    // its own, so all of them match the main window.
    const BMScheme scheme = renderContext::of(bar_).scheme;
    // isValid comes first because toInt gives 0 for an unset property, which would pass for a
    // scheme numbered 0. Skipping an unchanged scheme also matters since setPalette asks for a
    // repaint, and that paint comes back through the filter.
    if (widget->property(kApplied).isValid() && widget->property(kApplied).toInt() == int(scheme)) return;
    widget->setProperty(kApplied, int(scheme));
    widget->setPalette(BMPalette::widgetPalette(scheme));
  }

  static constexpr const char* kApplied = "_bm_menuScheme";
  QMenuBar* bar_;
};

}  // namespace

QAction* installMenuCommands(MainWindow& window, IntelligenceCenter& intelligence, MenuActions actions) {
  QMenuBar* bar = window.menuBar();
  QMenu* file = bar->addMenu(QCoreApplication::translate("MenuCommands", "&File"));
  add(file, QCoreApplication::translate("MenuCommands", "&Quit"), actions.quit, QKeySequence::Quit);

  QMenu* edit = bar->addMenu(QCoreApplication::translate("MenuCommands", "&Edit"));
  QAction* ask = add(
      edit, QCoreApplication::translate("MenuCommands", "Ask Brindlemoor\u2026"),
      [&intelligence] { intelligence.presentAsk(std::nullopt); }, QKeySequence(Qt::CTRL | Qt::Key_K));
  // The Ask item exists only while an assistant is chosen.
  auto followProvider = [&intelligence, edit, ask] {
    const bool chosen = intelligence.provider().has_value();
    ask->setVisible(chosen);
    ask->setEnabled(chosen);
    // Ask is the only item in Edit, so the whole menu goes with it rather than opening empty.
    edit->menuAction()->setVisible(chosen);
  };
  QObject::connect(&intelligence, &IntelligenceCenter::providerChanged, edit, followProvider);
  // The signal reports later changes only; this call sets the state the menu starts with.
  followProvider();

  QMenu* settings = bar->addMenu(QCoreApplication::translate("MenuCommands", "&Settings"));
  add(settings, QCoreApplication::translate("MenuCommands", "Configure Brindlemoor\u2026"), actions.showSettings,
      QKeySequence(Qt::CTRL | Qt::Key_Comma));
  add(settings, QCoreApplication::translate("MenuCommands", "Permissions\u2026"), actions.showPermissions);

  QMenu* windows = bar->addMenu(QCoreApplication::translate("MenuCommands", "&Window"));
  QAction* showMain = add(windows, QCoreApplication::translate("MenuCommands", "Show Brindlemoor"), actions.showMain,
                          QKeySequence(Qt::CTRL | Qt::Key_0));
  // Wherever the app has a window in front, not only in this one.
  showMain->setShortcutContext(Qt::ApplicationShortcut);
  windows->addSeparator();

  QMenu* help = bar->addMenu(QCoreApplication::translate("MenuCommands", "&Help"));
  // Copied because `actions` ends with this function while the lambdas below run later. They call
  // it unchecked, as the test in `add` sees only the lambda around it, so openLink must be set.
  auto open = actions.openLink;
  const QString helpTitle = QCoreApplication::translate("MenuCommands", "Brindlemoor Help");
  add(
      help, helpTitle, [open, helpTitle] { open(links::help, helpTitle); }, QKeySequence::HelpContents);
  add(help, QCoreApplication::translate("MenuCommands", "Welcome to Brindlemoor\u2026"), [&window] {
    if (MainView* view = window.mainView()) view->showOnboardingAgain();
  });
  help->addSeparator();
  const QString privacyTitle = QCoreApplication::translate("MenuCommands", "Privacy Policy");
  add(help, privacyTitle, [open, privacyTitle] { open(links::privacy, privacyTitle); });
  add(help, QCoreApplication::translate("MenuCommands", "Contact Support\u2026"),
      [open] { open(links::support, QCoreApplication::translate("MenuCommands", "the support address")); });
  help->addSeparator();
  add(help, QCoreApplication::translate("MenuCommands", "About Brindlemoor"), actions.showAbout);
  // The bar is its parent and deletes it.
  new MenuSchemeFollower(bar);
  return showMain;
}

QWidget* makeAboutPanel(QWidget* parent) {
  auto* panel = new AboutPanel;
  // The Dialog flag keeps the panel a separate window even when it has a parent.
  panel->setParent(parent, Qt::Dialog);
  panel->setWindowTitle(QCoreApplication::translate("MenuCommands", "About Brindlemoor"));
  panel->setObjectName("about");
  // Closing deletes the panel, so a caller that keeps the pointer must watch for that.
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->adjustSize();
  // Only the width has a floor: a hint of 320 × 190 becomes 340 × 190, and one of 360 × 190 stays.
  panel->setFixedSize(panel->sizeHint().expandedTo(QSize(340, 0)));
  return panel;
}

}  // namespace bm
