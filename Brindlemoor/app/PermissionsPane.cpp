#include "app/PermissionsPane.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/SettingsWords.h"
#include "app/WindowFitting.h"
#include "kit/BMColor.h"
#include "kit/BMDivider.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMScroll.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "platform/NumberText.h"

namespace bm {
namespace {

using State = AccessRow::State;
using Kind = AccessRow::Kind;
using Finding = AccessRow::Finding;

QString grouped(uint64_t count) {
  return QString::fromStdString(numberText::grouped(static_cast<int64_t>(std::min<uint64_t>(count, INT64_MAX))));
}

// The state as a word on a capsule: green when it works, amber when it
// does not, grey when it is off or not known yet.
class StateBadge : public QWidget {
 public:
  StateBadge(State state, QString text) : state_(state), text_(std::move(text)) {
    const QFont font = BMType::system(11, QFont::DemiBold);
    setFixedSize(static_cast<int>(std::ceil(9 + 9 + 6 + textLineWidth(text_, font) + 9)), 20);
    setAccessibleName(text_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    const bool works = state_ == State::works;
    const bool fails = state_ == State::fails;
    const QColor ink = works   ? BMPalette::success().in(environment)
                       : fails ? BMPalette::caution().in(environment)
                               : BMPalette::inkSecondary().in(environment);
    const QColor wash = works   ? BMPalette::successWash().in(environment)
                        : fails ? BMPalette::cautionWash().in(environment)
                                : withOpacity(BMPalette::inkTertiary().in(environment), 0.14);
    painter.fillPath(capsule(QRectF(rect())), wash);
    const char* symbol = works ? "checkmark" : fails ? "exclamationmark" : "minus";
    BMSymbols::paint(painter, QRectF(9, 0, 9, height()), symbol, 9, QFont::Bold, ink);
    const QFont font = BMType::system(11, QFont::DemiBold);
    drawTextLine(painter, QPointF(24, (height() - textLineHeight(font)) / 2), text_, font, ink);
  }

 private:
  State state_;
  QString text_;
};

QString badgeText(const AccessRow& row) {
  switch (row.state) {
    case State::works:
      return SettingsWords::tr("Works");
    case State::fails:
      return SettingsWords::tr("Needs a fix");
    case State::off:
      return SettingsWords::tr("Off");
    case State::unknown:
      return SettingsWords::tr("Unknown");
    case State::checking:
      break;
  }
  return SettingsWords::tr("Looking");
}

QWidget* makeRow(const AccessRow& row, bool compact, int width) {
  auto* widget = new QWidget;
  auto* line = new QHBoxLayout(widget);
  line->setContentsMargins(14, compact ? 9 : 12, 14, compact ? 9 : 12);
  line->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  const int textWidth = width - 28 - 12 - 100;
  auto* title = new BMText(accessRowTitle(row), BMType::system(13, QFont::DemiBold), BMPalette::ink());
  title->setMaxLines(1);
  texts->addWidget(title);
  auto addLine = [&](const QString& text, const BMAdaptiveColor& color, int lines) {
    if (text.isEmpty()) return;
    auto* words = new BMText(text, BMType::system(11.5), color);
    words->setLineSpacing(2);
    words->setMaxLines(lines);
    words->setPreferredWidth(textWidth);
    texts->addWidget(words);
  };
  addLine(accessRowStatus(row), BMPalette::inkSecondary(), 1);
  if (!compact) {
    addLine(accessRowWhat(row), BMPalette::inkTertiary(), 3);
    // The fix is what the user acts on: never cut, however long its paths.
    addLine(accessRowFix(row), BMPalette::caution(), 0);
  }
  line->addLayout(texts, 1);
  line->addWidget(new StateBadge(row.state, badgeText(row)), 0, Qt::AlignTop);
  widget->setAccessibleName(accessRowTitle(row) + ": " + accessRowStatus(row));
  return widget;
}

}  // namespace

QString fixesAreInPermissions() {
  return SettingsWords::tr("Settings \u203a Permissions\u2026 says how to fix each row that needs it.");
}

QString accessRowTitle(const AccessRow& row) {
  switch (row.kind) {
    case Kind::homeFolders:
      return SettingsWords::tr("Folders in your home");
    case Kind::fileWatches:
      return SettingsWords::tr("File watches");
    case Kind::sessionBus:
      return SettingsWords::tr("Session bus");
    case Kind::notifications:
      return SettingsWords::tr("Notifications");
    case Kind::tray:
      return SettingsWords::tr("Tray");
    case Kind::autostart:
      break;
  }
  return SettingsWords::tr("Start at login");
}

QString accessRowWhat(const AccessRow& row) {
  switch (row.kind) {
    case Kind::homeFolders:
      return SettingsWords::tr(
          "Brindlemoor measures the folders of your home on its own disk; what your account cannot read it "
          "cannot see.");
    case Kind::fileWatches:
      return SettingsWords::tr(
          "The companion notices new apps and a filling Trash through Linux\u2019s file watches "
          "(fs.inotify.max_user_watches).");
    case Kind::sessionBus:
      return SettingsWords::tr("How Brindlemoor reaches your desktop\u2019s services.");
    case Kind::notifications:
      return SettingsWords::tr(
          "The companion can tell you when an app you removed leaves files behind or the disk runs low, and send a "
          "short summary on Sundays.");
    case Kind::tray:
      return SettingsWords::tr("The companion\u2019s ring sits in your panel\u2019s tray.");
    case Kind::autostart:
      break;
  }
  // What the entry starts, as the app decides at login: the companion while
  // its tray setting is on, else the window; without the entry, nothing.
  if (row.finding == Finding::off) return SettingsWords::tr("Brindlemoor doesn\u2019t start with your desktop.");
  const QString entry = QString::fromStdString(row.autostartPath);
  return row.startsCompanion
             ? SettingsWords::tr("The companion starts with your desktop through %1.").arg(entry)
             : SettingsWords::tr("Brindlemoor\u2019s window opens with your desktop through %1.").arg(entry);
}

namespace {

// The home folder itself could not be listed: the walk met it first and
// went no further.
bool homeItselfUnreadable(const AccessRow& row) {
  return row.unreadable == 1 && row.unreadableNamed.size() == 1 && row.unreadableNamed.front().shown == "~";
}

}  // namespace

QString accessRowStatus(const AccessRow& row) {
  const bool tray = row.kind == Kind::tray;
  switch (row.finding) {
    case Finding::looking:
      return SettingsWords::tr("Looking\u2026");
    case Finding::allReadable:
      return SettingsWords::tr("All readable");
    case Finding::noneUnreadableSoFar:
      return SettingsWords::tr("None unreadable so far");
    case Finding::unreadable:
      break;
    case Finding::limitUnreadable:
      return SettingsWords::tr("Its limit can\u2019t be read");
    case Finding::watchesInUse:
      return SettingsWords::tr("Uses %1 of %2").arg(grouped(row.watchesUsed), grouped(row.watchLimit.value_or(0)));
    case Finding::watchesRanOut:
      return SettingsWords::tr("All %1 in use").arg(grouped(row.watchLimit.value_or(0)));
    case Finding::connected:
      return SettingsWords::tr("Connected");
    case Finding::notConnected:
      return SettingsWords::tr("Not connected");
    case Finding::needsBus:
      return SettingsWords::tr("Needs the session bus");
    case Finding::running:
      return tray ? SettingsWords::tr("A tray is running") : SettingsWords::tr("A notification service is running");
    case Finding::missing:
      return tray ? SettingsWords::tr("No tray on this desktop") : SettingsWords::tr("No notification service");
    case Finding::on:
      return SettingsWords::tr("On");
    case Finding::off:
      return SettingsWords::tr("Off");
  }
  // The home itself unlistable: nothing in it could be counted.
  if (homeItselfUnreadable(row)) return SettingsWords::tr("Your home folder can\u2019t be read");
  const auto count = static_cast<int64_t>(std::min<uint64_t>(row.unreadable, INT64_MAX));
  // One folder is said as one, found before the end or not.
  const QString shown =
      QString::fromStdString(numberText::grouped(count)) + (row.unreadableComplete || count == 1 ? "" : "+");
  return SettingsWords::tr("%1 folder(s) it can\u2019t read", nullptr,
                           static_cast<int>(std::min<int64_t>(count, std::numeric_limits<int>::max())))
      .arg(shown);
}

namespace {

// A folder list as a sentence says it: "~/A", "~/A and ~/B", "~/A, ~/B and ~/C".
QString folderList(const std::vector<QString>& names) {
  QString said;
  for (size_t i = 0; i < names.size(); ++i)
    said = i == 0                  ? names[i]
           : i + 1 == names.size() ? SettingsWords::tr("%1 and %2").arg(said, names[i])
                                   : SettingsWords::tr("%1, %2").arg(said, names[i]);
  return said;
}

// Linux's own words end the sentence that quotes them.
QString closedSentence(QString text) {
  text = text.trimmed();
  if (!text.isEmpty() && !text.endsWith('.') && !text.endsWith('!') && !text.endsWith('?')) text += '.';
  return text;
}

// What the unreadable folders need, each instruction a sentence: a folder of
// this account is opened to it, one of another account given back to it
// (never opened to every account of the computer).
QString unreadableFix(const AccessRow& row) {
  using Folder = AccessRow::Folder;
  const std::vector<Folder>& named = row.unreadableNamed;
  std::vector<QString> names;
  const Folder* own = nullptr;
  const Folder* other = nullptr;
  for (const Folder& folder : named) {
    names.push_back(QString::fromStdString(folder.shown));
    if (folder.own && !own) own = &folder;
    if (!folder.own && !other) other = &folder;
  }
  const auto quoted = [](const Folder* folder) { return QString::fromStdString(folder->command); };
  QString list = folderList(names);
  if (row.unreadable > named.size()) list = SettingsWords::tr("%1 among them").arg(list);
  if (homeItselfUnreadable(row)) {
    const QString cannot = SettingsWords::tr("Can\u2019t read your home folder.");
    if (own)
      return SettingsWords::tr("%1 To let Brindlemoor in, run \u201c%2\u201d in a terminal.").arg(cannot, quoted(own));
    if (other)
      return SettingsWords::tr(
                 "%1 It belongs to another account: to give it back to yours, run \u201c%2\u201d in a terminal.")
          .arg(cannot, quoted(other));
    return cannot;
  }
  const QString cannot = SettingsWords::tr("Can\u2019t read %1.").arg(list);
  if (!own && !other) return cannot;
  const bool several = row.unreadable > 1;
  if (own && other) {
    QString fix = SettingsWords::tr(
                      "%1 To let %2 in, run \u201c%3\u201d in a terminal. %4 belongs to another account: to give "
                      "it back to yours, run \u201c%5\u201d.")
                      .arg(cannot, QString::fromStdString(own->shown), quoted(own),
                           QString::fromStdString(other->shown), quoted(other));
    if (row.unreadable > 2)
      fix = SettingsWords::tr("%1 Each of the others needs one of the two, by who owns it.").arg(fix);
    return fix;
  }
  // Of two, the command names one: the same goes for the other.
  const bool two = row.unreadable == 2;
  if (own)
    return !several ? SettingsWords::tr("%1 To let it in, run \u201c%2\u201d in a terminal.").arg(cannot, quoted(own))
           : two
               ? SettingsWords::tr("%1 To let them in, run \u201c%2\u201d in a terminal, and the same for the other.")
                     .arg(cannot, quoted(own))
               : SettingsWords::tr("%1 To let them in, run \u201c%2\u201d in a terminal, and the same for the others.")
                     .arg(cannot, quoted(own));
  if (several && two)
    return SettingsWords::tr(
               "%1 They belong to another account: to give them back to yours, run \u201c%2\u201d in a terminal, "
               "and the same for the other.")
        .arg(cannot, quoted(other));
  return several ? SettingsWords::tr(
                       "%1 They belong to another account: to give them back to yours, run "
                       "\u201c%2\u201d in a terminal, and the same for the others.")
                       .arg(cannot, quoted(other))
                 : SettingsWords::tr(
                       "%1 It belongs to another account: to give it back to yours, run \u201c%2\u201d "
                       "in a terminal.")
                       .arg(cannot, quoted(other));
}

}  // namespace

QString accessRowFix(const AccessRow& row) {
  const QString command = QString::fromStdString(row.command);
  switch (row.finding) {
    case Finding::unreadable:
      return unreadableFix(row);
    case Finding::limitUnreadable:
      if (command.isEmpty()) return {};
      return SettingsWords::tr(
                 "Linux refused the companion a file watch. To raise the limit, run \u201c%1\u201d in a "
                 "terminal.")
          .arg(command);
    case Finding::watchesRanOut:
      return SettingsWords::tr(
                 "Your apps hold every watch Linux allows. To raise the limit, run \u201c%1\u201d in a terminal.")
          .arg(command);
    case Finding::notConnected: {
      const QString fix =
          SettingsWords::tr("Start Brindlemoor from your desktop session, where DBUS_SESSION_BUS_ADDRESS is set.");
      if (row.busError.empty()) return fix;
      return SettingsWords::tr("%1 Linux said: %2").arg(fix, closedSentence(QString::fromStdString(row.busError)));
    }
    case Finding::needsBus:
      return SettingsWords::tr("It comes once the session bus does (see its row).");
    case Finding::missing:
      if (row.kind == Kind::tray)
        return SettingsWords::tr(
            "On GNOME, turn on the AppIndicator extension; elsewhere, add a system tray to your panel. Until then "
            "the companion lives in the main window.");
      return SettingsWords::tr("Start your desktop\u2019s notification service, or install one such as dunst or mako.");
    case Finding::off:
      return SettingsWords::tr("Turn on \u201cOpen at login\u201d in the companion\u2019s settings.");
    default:
      return {};
  }
}

AccessRowsView::AccessRowsView(const SystemAccessModel& model, bool compact, int width, QWidget* parent)
    : QWidget(parent), model_(model), compact_(compact), width_(width) {
  setFixedWidth(width);
  BMHairline::apply(this, 16, false);
  new QVBoxLayout(this);
  layout()->setContentsMargins(0, 0, 0, 0);
  layout()->setSpacing(0);
  connect(&model_, &SystemAccessModel::rowsChanged, this, &AccessRowsView::rebuild);
  rebuild();
}

void AccessRowsView::rebuild() {
  QLayout* rows = layout();
  while (QLayoutItem* item = rows->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  bool first = true;
  bool anyFails = false;
  for (const AccessRow& row : model_.rows()) {
    if (!first) rows->addWidget(new BMDivider);
    first = false;
    rows->addWidget(makeRow(row, compact_, width_));
    anyFails = anyFails || row.state == State::fails;
  }
  // The short rows have no room for the fixes: "Needs a fix" says where they are.
  if (compact_ && anyFails) {
    rows->addWidget(new BMDivider);
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(14, 8, 14, 9);
    auto* where = new BMText(fixesAreInPermissions(), BMType::system(11.5), BMPalette::caution());
    where->setMaxLines(2);
    where->setPreferredWidth(width_ - 28);
    line->addWidget(where);
    rows->addWidget(holder);
  }
  updateGeometry();
}

void AccessRowsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(continuousRoundedRect(QRectF(rect()), 16), BMPalette::canvas().in(renderContext::of(this)));
}

PermissionStatusView::PermissionStatusView(SystemAccessModel::Probes probes, QWidget* parent)
    : QWidget(parent), model_(std::move(probes)) {
  setObjectName("permissions");
  constexpr int kWidth = 540;
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);

  auto* header = new QVBoxLayout;
  header->setSpacing(4);
  header->addWidget(new BMText(SettingsWords::tr("What Linux lets Brindlemoor do"), BMType::system(16, QFont::Bold),
                               BMPalette::ink()));
  auto* subtitle = new BMText(
      SettingsWords::tr(
          "It reads names, sizes and dates, and a file\u2019s contents only to compare copies or to read what "
          "describes your apps, files, folders and Trash. Nothing leaves this computer \u2014 there is no network "
          "code to send it with."),
      BMType::system(12), BMPalette::inkSecondary());
  subtitle->setLineSpacing(2);
  subtitle->setMaxLines(3);
  subtitle->setPreferredWidth(kWidth - 48);
  header->addWidget(subtitle);
  column->addLayout(header);
  column->addWidget(new AccessRowsView(model_, false, kWidth - 48));
  column->addStretch(1);
  connect(&model_, &SystemAccessModel::settled, this, &PermissionStatusView::refreshed);
}

void PermissionStatusView::refresh() {
  model_.refresh();
}

void PermissionStatusView::showEvent(QShowEvent* event) {
  refresh();
  QWidget::showEvent(event);
}

void PermissionStatusView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), BMPalette::canvas().in(renderContext::of(this)));
}

BMScroll* scrollingPermissions(PermissionStatusView* pane, int topInset) {
  // Centred between stretches, not by alignment: a column measures an
  // aligned item's height at the column's whole width, and the pane's texts
  // wrap into fewer lines there than at its own width, so the scroll area
  // would make the page too short and squeeze the last rows.
  auto* content = new QWidget;
  auto* frame = new QVBoxLayout(content);
  frame->setContentsMargins(0, topInset, 0, 0);
  frame->setSpacing(0);
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(pane);
  centred->addStretch(1);
  frame->addLayout(centred);
  frame->addStretch(1);
  return new BMScroll(content);
}

namespace {

// The Permissions panel: the pane in a tool window, scrolling where the
// window is shorter than its rows.
class PermissionsPanel : public QWidget {
 public:
  PermissionsPanel(SystemAccessModel::Probes probes, QWidget* parent)
      : QWidget(parent, Qt::Tool), pane_(new PermissionStatusView(std::move(probes))) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    BMScroll* scroll = scrollingPermissions(pane_, 0);
    layout->addWidget(scroll);
    // As wide as the pane with the scroll bar beside it; short enough for
    // any screen the app runs on, the rows scrolling below.
    const int width = pane_->width() + scroll->verticalScrollBar()->sizeHint().width();
    setMinimumSize(width, kMinimumHeight);
    resize(width, kMinimumHeight);
    // The rows' texts arrive with the answers, after the window took its
    // first size; rows added to a shown window show on the next turn of the
    // event loop, and until then the layout leaves them out.
    // A window drawn off the screen is fitted to none.
    QObject::connect(pane_, &PermissionStatusView::refreshed, this, [this] {
      if (!testAttribute(Qt::WA_DontShowOnScreen)) QTimer::singleShot(0, this, [this] { fitToRows(); });
    });
    fitToRows();
  }

  // Every row whole.
  QSize sizeHint() const override {
    return {minimumWidth(), std::max(kMinimumHeight, pane_->heightForWidth(pane_->width()))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), BMPalette::canvas().in(renderContext::of(this)));
  }

 private:
  static constexpr int kMinimumHeight = 240;

  // Tall enough for every row, as far as the screen's free area allows with
  // the title bar counted (it never shrinks), and moved in where it then
  // sticks out.
  void fitToRows() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QMargins frame = windowFrameMargins(*this, isVisible());
    // Shown but not framed yet by the desktop: count a title bar all the same.
    if (frame.isNull()) frame = windowFrameMargins(*this, false);
    const QRect visible = screen->availableGeometry();
    const int rows = pane_->heightForWidth(pane_->width());
    const QSize content(width(), std::max(height(), rows));
    const QPoint centre = isVisible() ? frameGeometry().center() : visible.center();
    const QRect inner = fittedWindowFrame(content, frame, visible, centre).marginsRemoved(frame);
    if (QGuiApplication::platformName() == "wayland")
      resize(inner.size());
    else
      setGeometry(inner);
  }

  PermissionStatusView* pane_;
};

}  // namespace

QWidget* makePermissionsPanel(QWidget* parent, SystemAccessModel::Probes probes) {
  auto* panel = new PermissionsPanel(std::move(probes), parent);
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setWindowTitle(SettingsWords::tr("Permissions"));
  panel->setObjectName("permissions-panel");
  return panel;
}

}  // namespace bm
