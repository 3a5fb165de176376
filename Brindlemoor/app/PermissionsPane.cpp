#include "app/PermissionsPane.h"

#include <sys/stat.h>

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/BMButton.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "platform/PreferenceStore.h"
#include "platform/SystemNames.h"

namespace bm {
namespace {

constexpr const char* kLegacyOnboardingKey = "com.brindlemoor.onboardingCompleted";

bool isFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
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

QWidget* row(const QString& title, const QString& detail, QWidget** trailing) {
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

PermissionStatusView::PermissionStatusView(BookmarkManager& bookmarks, PreferenceStore& preferences, QWidget* parent)
    : QWidget(parent), bookmarks_(bookmarks), preferences_(preferences) {
  setObjectName("permissions");
  setFixedWidth(380);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);

  auto* header = new QVBoxLayout;
  header->setSpacing(4);
  header->addWidget(new BMText("What Brindlemoor can read", BMType::system(16, QFont::Bold), BMPalette::ink()));
  auto* subtitle = new BMText(QString("It reads sizes only. Nothing leaves this %1 \u2014 there is no network code to "
                                      "send it with.")
                                  .arg(systemNames::computer),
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
  rows->addWidget(row("Home folder", "Needed to find the biggest things on your disk.", &homeTrailing_));
  rows->addWidget(new Divider);
  rows->addWidget(row("Applications", "Needed to list installed apps and what they leave behind.", &appsTrailing_));
  column->addWidget(card);

  auto* revoke = new BMButton("Revoke everything", BMButton::Style::bordered);
  revoke->setFontSize(12.5);
  connect(revoke, &QAbstractButton::clicked, this, &PermissionStatusView::revokeEverything);
  column->addWidget(revoke, 0, Qt::AlignLeft);
  auto* caption = new BMText(
      "Revoking forgets the folders you picked. Nothing on disk changes, and you can grant them again whenever you "
      "like.",
      BMType::system(11), BMPalette::inkTertiary());
  caption->setLineSpacing(2);
  caption->setMaxLines(3);
  caption->setPreferredWidth(332);
  column->addWidget(caption);
  column->addStretch(1);
  refresh();
}

PermissionStatusView::RowState PermissionStatusView::state(BookmarkType type) const {
  return type == BookmarkType::home ? home_ : apps_;
}

void PermissionStatusView::refresh() {
  for (BookmarkType type : {BookmarkType::home, BookmarkType::applications}) {
    RowState next = RowState::choose;
    if (bookmarks_.grantedFolder(type))
      next = RowState::granted;
    else if (!isFolder(bookmarks_.expectedFolder(type)))
      next = RowState::unavailable;
    RowState& current = type == BookmarkType::home ? home_ : apps_;
    const bool changed = current != next;
    current = next;
    if (changed || (type == BookmarkType::home ? homeTrailing_ : appsTrailing_)->layout()->isEmpty()) rebuildRow(type);
  }
}

void PermissionStatusView::rebuildRow(BookmarkType type) {
  QWidget* slot = type == BookmarkType::home ? homeTrailing_ : appsTrailing_;
  QLayout* layout = slot->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  switch (state(type)) {
    case RowState::granted:
      layout->addWidget(new GrantedBadge);
      break;
    case RowState::unavailable: {
      auto* note = new BMText(QString("Not on this %1").arg(systemNames::computer), BMType::system(11.5),
                              BMPalette::inkTertiary());
      note->setMaxLines(1);
      layout->addWidget(note);
      break;
    }
    case RowState::choose: {
      auto* button = new BMButton("Choose\u2026", BMButton::Style::bordered);
      button->setFontSize(12.5);
      connect(button, &QAbstractButton::clicked, this, [this, type] { choose(type); });
      layout->addWidget(button);
      break;
    }
  }
}

void PermissionStatusView::choose(BookmarkType type) {
  QPointer<PermissionStatusView> self(this);
  bookmarks_.requestAccess(type, [self](bool) {
    // Later, and only while the pane is still there.
    if (self) QTimer::singleShot(0, self, [self] { self->refresh(); });
  });
}

void PermissionStatusView::revokeEverything() {
  bookmarks_.clearBookmark(BookmarkType::home);
  bookmarks_.clearBookmark(BookmarkType::applications);
  preferences_.remove(kLegacyOnboardingKey);
  refresh();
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
  auto* panel = new PermissionStatusView(BookmarkManager::shared(), PreferenceStore::shared(), parent);
  panel->setWindowFlag(Qt::Tool);
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setWindowTitle("Permissions");
  panel->setObjectName("permissions-panel");
  panel->setFixedSize(380, 380);
  return panel;
}

}  // namespace bm
