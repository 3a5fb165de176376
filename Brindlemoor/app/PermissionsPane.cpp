#include "app/PermissionsPane.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <thread>

#include "app/onboarding/DiskAccessProbe.h"
#include "base/HomePath.h"
#include "kit/BMButton.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "platform/Home.h"
#include "platform/qt/MainThread.h"

namespace bm {
namespace {

struct FolderCheck {
  PermissionStatusView::RowState state = PermissionStatusView::RowState::unavailable;
  std::string unreadable;  // the first folder that could not be listed
  bool ownFolder = false;
};

// Blocking: runs on a worker. Folders that do not exist are not counted.
FolderCheck check(const std::vector<std::string>& folders, const PermissionStatusView::CanList& canList) {
  FolderCheck result;
  for (const std::string& folder : folders) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) continue;
    if (!canList(folder)) {
      result.state = PermissionStatusView::RowState::unreadable;
      result.unreadable = folder;
      result.ownFolder = status.st_uid == ::getuid();
      return result;
    }
    result.state = PermissionStatusView::RowState::granted;
  }
  return result;
}

bool shellSafe(const std::string& text) {
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+'))
      return false;
  return true;
}

// "Granted" with a check, on a pale green capsule.
class GrantedBadge : public QWidget {
 public:
  GrantedBadge() {
    const double width = 9 + 9 + 6 + textLineWidth("Granted", BMType::system(11, QFont::DemiBold)) + 9;
    setFixedSize(static_cast<int>(std::ceil(width)), 20);
    setAccessibleName("Granted");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    painter.fillPath(capsule(QRectF(rect())), BMPalette::successWash().in(environment));
    const QColor green = BMPalette::success().in(environment);
    BMSymbols::paint(painter, QRectF(9, 0, 9, height()), "checkmark", 9, QFont::Bold, green);
    const QFont font = BMType::system(11, QFont::DemiBold);
    drawTextLine(painter, QPointF(9 + 9 + 6, (height() - textLineHeight(font)) / 2), "Granted", font, green);
  }
};

class Divider : public QWidget {
 public:
  Divider() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), BMPalette::hairlineFaint().in(renderContext::of(this)));
  }
};

// The card behind the two rows: the window's ground colour, hairline edge.
class RowsCard : public QWidget {
 public:
  RowsCard() { BMHairline::apply(this, 16, false); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 16), BMPalette::canvas().in(renderContext::of(this)));
  }
};

QWidget* makeRow(const QString& title, const QString& detail, QWidget** trailing, BMText** fixLine) {
  auto* widget = new QWidget;
  auto* line = new QHBoxLayout(widget);
  line->setContentsMargins(14, 12, 14, 12);
  line->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new BMText(title, BMType::system(13, QFont::DemiBold), BMPalette::ink()));
  auto* more = new BMText(detail, BMType::system(11.5), BMPalette::inkSecondary());
  more->setLineSpacing(2);
  more->setMaxLines(2);
  more->setPreferredWidth(220);
  texts->addWidget(more);
  *fixLine = new BMText(QString(), BMType::system(11.5), BMPalette::caution());
  (*fixLine)->setLineSpacing(2);
  (*fixLine)->setMaxLines(4);
  (*fixLine)->setPreferredWidth(220);
  (*fixLine)->setVisible(false);
  texts->addWidget(*fixLine);
  line->addLayout(texts, 1);
  line->addSpacing(8);
  *trailing = new QWidget;
  auto* slot = new QHBoxLayout(*trailing);
  slot->setContentsMargins(0, 0, 0, 0);
  line->addWidget(*trailing, 0, Qt::AlignTop);
  widget->setAccessibleName(title);
  return widget;
}

}  // namespace

std::string readAccessCommand(const std::string& folder, const std::string& home, bool ownFolder) {
  const std::string shown = abbreviatedHomePath(folder, home);
  std::string argument;
  if (shown == "~" || (shown.starts_with("~/") && shellSafe(shown.substr(2))))
    argument = shown;
  else if (shellSafe(folder))
    argument = folder;
  else {
    // Single quotes keep every character; a quote inside is closed, escaped, reopened.
    argument = "'";
    for (char c : folder) argument += c == '\'' ? std::string("'\\''") : std::string(1, c);
    argument += "'";
  }
  return (ownFolder ? "chmod u+rx " : "sudo chmod o+rx ") + argument;
}

PermissionStatusView::Folders PermissionStatusView::defaultFolders() {
  const std::string home = userHomePath();
  const std::string data = xdgDataHome();
  return {home,
          {data + "/applications", data + "/flatpak", home + "/Applications", home + "/AppImages",
           "/usr/share/applications", "/usr/local/share/applications", "/var/lib/flatpak",
           "/var/lib/snapd/desktop/applications"}};
}

PermissionStatusView::PermissionStatusView(Folders folders, CanList canList, QWidget* parent)
    : QWidget(parent),
      folders_(std::move(folders)),
      canList_(canList ? std::move(canList) : CanList(&DiskAccessProbe::folderCanBeListed)) {
  setObjectName("permissions");
  setFixedWidth(380);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);

  auto* header = new QVBoxLayout;
  header->setSpacing(4);
  header->addWidget(new BMText("What Brindlemoor can read", BMType::system(16, QFont::Bold), BMPalette::ink()));
  auto* subtitle =
      new BMText(QString("It reads sizes only. Nothing leaves this computer \u2014 there is no network code to "
                         "send it with."),
                 BMType::system(12), BMPalette::inkSecondary());
  subtitle->setLineSpacing(2);
  subtitle->setMaxLines(3);
  subtitle->setPreferredWidth(332);
  header->addWidget(subtitle);
  column->addLayout(header);

  auto* card = new RowsCard;
  auto* rows = new QVBoxLayout(card);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  rows->addWidget(
      makeRow("Home folder", "Needed to find the biggest things on your disk.", &home_.trailing, &home_.fixLine));
  rows->addWidget(new Divider);
  // The folders apps are installed in (Flatpak, AppImage, desktop entries),
  // not one Applications folder.
  rows->addWidget(makeRow("App folders", "Needed to list installed apps and what they leave behind.", &apps_.trailing,
                          &apps_.fixLine));
  column->addWidget(card);

  auto* caption =
      new BMText("Linux has no folder grants: Brindlemoor reads what your account can read, and changes nothing here.",
                 BMType::system(11), BMPalette::inkTertiary());
  caption->setLineSpacing(2);
  caption->setMaxLines(3);
  caption->setPreferredWidth(332);
  column->addWidget(caption);
  column->addStretch(1);
}

PermissionStatusView::RowState PermissionStatusView::state(FolderRow type) const {
  return row(type).state;
}

QString PermissionStatusView::fixText(FolderRow type) const {
  return row(type).fix;
}

void PermissionStatusView::refresh() {
  const int generation = ++generation_;
  QPointer<PermissionStatusView> self(this);
  // A folder on a hung mount must not freeze the window: listing runs on a worker.
  std::thread([self, generation, folders = folders_, canList = canList_] {
    const FolderCheck home = check({folders.home}, canList);
    const FolderCheck apps = check(folders.applications, canList);
    postToMainThread(self, [self, generation, home, apps, homeFolder = folders.home] {
      if (self->generation_ != generation) return;  // an older check
      auto fix = [&](const FolderCheck& checked) {
        if (checked.state != RowState::unreadable) return QString();
        return QString::fromStdString(
            "Brindlemoor can\u2019t list " + abbreviatedHomePath(checked.unreadable, homeFolder) +
            ". To let it read there: " + readAccessCommand(checked.unreadable, homeFolder, checked.ownFolder));
      };
      self->show(FolderRow::home, home.state, fix(home));
      self->show(FolderRow::applications, apps.state, fix(apps));
      emit self->refreshed();
    });
  }).detach();
}

void PermissionStatusView::show(FolderRow type, RowState state, QString fix) {
  Row& shown = row(type);
  shown.fix = std::move(fix);
  shown.fixLine->setText(shown.fix);
  shown.fixLine->setVisible(!shown.fix.isEmpty());
  if (shown.state == state && !shown.trailing->layout()->isEmpty()) return;
  shown.state = state;
  QLayout* layout = shown.trailing->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  auto note = [&](const QString& text, const BMAdaptiveColor& color) {
    auto* label = new BMText(text, BMType::system(11.5), color);
    label->setMaxLines(1);
    layout->addWidget(label);
  };
  switch (state) {
    case RowState::granted:
      layout->addWidget(new GrantedBadge);
      break;
    case RowState::unreadable:
      note("Can\u2019t read", BMPalette::caution());
      break;
    case RowState::unavailable:
      note(QString("Not on this computer"), BMPalette::inkTertiary());
      break;
    case RowState::checking:
      break;
  }
}

void PermissionStatusView::showEvent(QShowEvent* event) {
  refresh();
  QWidget::showEvent(event);
}

void PermissionStatusView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), BMPalette::canvas().in(renderContext::of(this)));
}

QWidget* makePermissionsPanel(QWidget* parent) {
  auto* panel = new PermissionStatusView(PermissionStatusView::defaultFolders(), {}, parent);
  panel->setWindowFlag(Qt::Tool);
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setWindowTitle("Permissions");
  panel->setObjectName("permissions-panel");
  panel->setFixedSize(380, 380);
  return panel;
}

}  // namespace bm
