/*
 * Shows the tray companion's settings as two cards of switches and writes each change to the
 * preference store or passes it to a service. buildRows() draws from the preferences and from the
 * cached login, denial and problem fields, so those are set before rebuild() is called. A rebuild
 * follows a changed "companion." preference, a changed status when the pane is shown, and the
 * outcome of a login or notification request. It replaces all rows but keeps the scroll position
 * and the keyboard focus. In snapshot mode the switches still write preferences but make no system
 * requests.
 */
#include "screens/companion/CompanionSettingsView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "companion/CompanionPreferences.h"
#include "kit/BMDivider.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMToggle.h"
#include "kit/BMTransitions.h"
#include "kit/BMType.h"
#include "platform/PreferenceStore.h"
#include "platform/qt/MainThread.h"
#include "screens/companion/CompanionWords.h"

namespace bm {

namespace {

// A card: the canvas fill under a hairline, rows without spacing.
class Card : public QWidget {
 public:
  Card() {
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
  }
  // The cast holds because the constructor installs a QVBoxLayout; the card must keep that layout.
  QVBoxLayout* rows() { return static_cast<QVBoxLayout*>(layout()); }
  double opacity = 1;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(shape, BMPalette::canvas().in(this));
    p.setPen(QPen(BMPalette::hairline().in(this), 1));
    p.drawPath(shape);
  }
};

// A switch row: title and detail on the leading side, the switch on the
// trailing side; a click anywhere on the row flips it.
class SwitchRow : public QWidget {
 public:
  // Title and detail wrap, so the row grows in height with longer text. `changed` may be empty.
  SwitchRow(const QString& title, const QString& detail, bool on, bool enabled, std::function<void(bool)> changed)
      : changed_(std::move(changed)) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(14, 11, 14, 11);
    line->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleText = new BMText(title, BMType::system(13, QFont::DemiBold), BMPalette::ink());
    titleText->setMaxLines(0);
    texts->addWidget(titleText);
    auto* detailText = new BMText(detail, BMType::system(11.5), BMPalette::inkSecondary());
    detailText->setMaxLines(0);
    detailText->setLineSpacing(2);
    texts->addWidget(detailText);
    line->addLayout(texts, 1);
    line->addSpacing(8);
    // The state is given before the signal is connected, so building a row never reports a change.
    toggle_ = new BMSwitch(on);
    toggle_->setEnabled(enabled);
    toggle_->setFixedSize(34, 20);
    toggle_->setAccessibleName(title);
    line->addWidget(toggle_, 0, Qt::AlignVCenter);
    setEnabled(enabled);
    QObject::connect(toggle_, &QAbstractButton::toggled, this, [this](bool value) {
      if (changed_) changed_(value);
    });
  }

 protected:
  // Handles clicks beside the switch, which takes its own. toggle() emits `toggled`, so both ways
  // reach `changed_` through the same connection.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      toggle_->toggle();
  }

 private:
  BMToggle* toggle_;
  std::function<void(bool)> changed_;
};

// The side margins line up with the text of the switch rows. There is no top margin, as the row
// above already ends with 11 of its own.
QWidget* notice(const QString& message) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(14, 0, 14, 11);
  auto* text = new BMText(message, BMType::system(11.5), BMPalette::inkSecondary());
  text->setMaxLines(0);
  line->addWidget(text, 1);
  return row;
}

// The whole widget drawn at an opacity (a disabled part of the pane).
void dim(QWidget* widget, bool dimmed) {
  // There is no way back from dimmed here, and none is needed: a rebuild makes new widgets, which
  // start undimmed.
  if (!dimmed) return;
  widget->setEnabled(false);
  setWidgetOpacity(widget, 0.55);
}

}  // namespace

CompanionSettingsView::CompanionSettingsView(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  setFixedWidth(480);
  setAutoFillBackground(false);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(24, 24, 24, 24);
  column_->setSpacing(16);
  if (services_.preferences) {
    QPointer<CompanionSettingsView> self(this);
    // The observer touches no widget itself. It posts to the main thread, and the guarded pointer
    // covers a pane that is destroyed before the notice arrives.
    observer_ = services_.preferences->addObserver([self](const std::string& key) {
      // A test for the prefix: rfind() from position 0 can only match at the start, so
      // "companion.x" gives 0 and "my.companion.x" gives npos.
      if (key.rfind("companion.", 0) != 0) return;
      postToMainThread(self, [self] { self->rebuildLater_.request(); });
    });
    // `destroyed` is emitted when this class's members are already gone, so the lambda carries
    // copies of the store pointer and the token. The store has to outlive the pane.
    connect(this, &QObject::destroyed,
            [preferences = services_.preferences, token = observer_] { preferences->removeObserver(token); });
  }
  rebuild();
}

// The fallback serves both a missing store and a key that was never set.
bool CompanionSettingsView::preference(const char* key, bool fallback) const {
  return services_.preferences ? services_.preferences->boolValue(key).value_or(fallback) : fallback;
}

// Login item and notification service can change outside the app, so they are asked again each
// time the pane is shown.
void CompanionSettingsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refreshStatus();
}

void CompanionSettingsView::refreshStatus() {
  if (services_.snapshotMode) return;
  const bool login = services_.loginItemEnabled && services_.loginItemEnabled();
  // A missing notification service matters only once some notification is turned on; with all
  // three off no denial is shown. Without a callback to ask, the service counts as available.
  const bool anyOn = preference(companionKeys::notifyLeftovers, false) ||
                     preference(companionKeys::notifyLowDisk, false) || preference(companionKeys::notifyDigest, false);
  const bool denied = anyOn && services_.notificationsAvailable && !services_.notificationsAvailable();
  // Rebuilding only on a difference spares the rows on an ordinary show.
  if (login == loginItem_ && denied == notificationsDenied_) return;
  loginItem_ = login;
  notificationsDenied_ = denied;
  rebuild();
}

// The choice is stored first and permission asked afterwards; a refusal sets the stored value back
// to off. Turning a notification off needs no permission and ends early.
void CompanionSettingsView::setNotification(const char* key, bool on) {
  if (services_.preferences) services_.preferences->setBool(key, on);
  if (!on || services_.snapshotMode || !services_.requestNotifications) return;
  QPointer<CompanionSettingsView> self(this);
  // Copied for the callback, which may outlive the pane. `key` is carried as a bare pointer, so
  // its text must live until the answer comes.
  PreferenceStore* preferences = services_.preferences;
  services_.requestNotifications([self, preferences, key](bool granted) {
    // Written even when the pane has gone meanwhile.
    if (!granted && preferences) preferences->setBool(key, false);
    if (!self) return;
    self->notificationsDenied_ = !granted;
    self->rebuild();
  });
}

void CompanionSettingsView::rebuild() {
  // The rows are built anew; the pane stays where it was scrolled and the
  // switch that had the keyboard keeps it, so a turned switch and the
  // message it brought stay in view.
  QScrollArea* scroller = nullptr;
  // The nearest scroll area around the pane, if there is one. Without it the rows are still
  // replaced, and only the scrolling part is skipped.
  for (QWidget* at = parentWidget(); at && !scroller; at = at->parentWidget())
    scroller = qobject_cast<QScrollArea*>(at);
  const int scrolled = scroller ? scroller->verticalScrollBar()->value() : 0;
  // The old rows leave the layout but stay alive for now, because the focus is still to be looked
  // up in them.
  std::vector<QWidget*> old;
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* widget = item->widget()) old.push_back(widget);
    delete item;
  }
  // The focus is remembered as a position among all switches: "Open at login" is the third, so 2,
  // and the third new switch gets it back. This needs buildRows() to make the same switches in the
  // same order each time.
  int focused = -1, index = 0;
  bool focusInOld = false;
  for (QWidget* widget : old) {
    focusInOld = focusInOld || widget->isAncestorOf(QApplication::focusWidget());
    for (BMToggle* toggle : widget->findChildren<BMToggle*>()) {
      if (toggle == QApplication::focusWidget()) focused = index;
      ++index;
    }
  }
  // What the outgoing rows showed, so that a denial message is scrolled into view only when it is
  // new, not on every later rebuild.
  const bool deniedBefore = shownDenied_;
  buildRows();
  shownDenied_ = notificationsDenied_;
  // Shown at once, not on the layout's next turn: in between the pane would
  // hold no rows and the scroll area would fall back to its top.
  std::vector<BMToggle*> toggles;
  for (int i = 0; i < column_->count(); ++i)
    if (QWidget* widget = column_->itemAt(i)->widget()) {
      if (isVisible()) widget->show();
      for (BMToggle* toggle : widget->findChildren<BMToggle*>()) toggles.push_back(toggle);
    }

  // The pane holds the keyboard while the old rows go: a focused switch
  // hidden would hand it to the pane's first control, and the scroll area
  // would run up to that.
  if (focusInOld) setFocus(Qt::OtherFocusReason);
  // Deletion is deferred because a rebuild can start inside a switch's own `toggled` handler, as
  // "Open at login" does; that switch must survive until its handler returns.
  for (QWidget* widget : old) {
    widget->hide();
    widget->deleteLater();
  }
  // A switch that has become disabled doesn't accept the focus, which then stays with the pane.
  if (focused >= 0 && focused < static_cast<int>(toggles.size()))
    toggles[static_cast<size_t>(focused)]->setFocus(Qt::OtherFocusReason);
  if (!scroller) return;
  QPointer<QScrollArea> area(scroller);
  QPointer<QWidget> message = deniedBefore || !denialNotice_ ? nullptr : denialNotice_;
  // Runs twice, the second time from the event loop, when the scroll area or the message may be
  // gone; hence the guarded pointers. The old position is set first, so bringing the message into
  // view has the last word.
  auto restore = [area, scrolled, message] {
    if (!area) return;
    area->verticalScrollBar()->setValue(scrolled);
    if (message) area->ensureWidgetVisible(message, 0, 24);
  };
  restore();
  // Once the new rows are laid out and the range follows them.
  QTimer::singleShot(0, scroller, restore);
}

// Only appends, so the column must be empty beforehand; rebuild() sees to that.
void CompanionSettingsView::buildRows() {
  // Cleared first, since the old notice is about to be deleted and a new one is made only on
  // denial.
  denialNotice_ = nullptr;
  const bool tray = preference(companionKeys::tray, false);

  auto* header = new QWidget;
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(0, 0, 0, 0);
  headerColumn->setSpacing(4);
  headerColumn->addWidget(
      new BMText(CompanionWords::tr("Tray companion"), BMType::system(16, QFont::Bold), BMPalette::ink()));
  auto* description = new BMText(
      CompanionWords::tr(
          "Lives in the tray and speaks up a few times a month. It watches your apps' folders and the Trash with "
          "file-system events, wakes when files change and once a minute to look at the free space, never touches the "
          "network and never deletes anything on its own \u2014 every action opens a review."),
      BMType::system(12), BMPalette::inkSecondary());
  description->setMaxLines(0);
  description->setLineSpacing(2);
  headerColumn->addWidget(description);
  column_->addWidget(header);

  // What happens on this desktop: without a tray there is no tray item to
  // keep, to carry a tooltip or to start in.
  const bool trayShown = !services_.trayAvailable || services_.trayAvailable();
  auto* companion = new Card;
  companion->rows()->addWidget(new SwitchRow(
      CompanionWords::tr("Keep Brindlemoor in the tray"),
      trayShown ? CompanionWords::tr("Closing the window leaves just the tray item. Right-click its ring to quit.")
                : CompanionWords::tr("This desktop shows no tray, so there is no tray item: closing the window quits "
                                     "Brindlemoor."),
      tray, true, [this](bool on) {
        // Stored before the setting is applied, so the new value is already in the store when the
        // callback runs.
        if (services_.preferences) services_.preferences->setBool(companionKeys::tray, on);
        if (!services_.snapshotMode && services_.applyTraySetting) services_.applyTraySetting();
      }));
  companion->rows()->addWidget(new BMDivider(14, 0));
  // On by default, but usable only with the tray setting on and a tray on this desktop. Otherwise
  // the row is dimmed and still shows the stored value.
  auto* showFree = new SwitchRow(
      CompanionWords::tr("Show free space in the tooltip"),
      trayShown ? CompanionWords::tr("\u201cBrindlemoor, 18 GB free\u201d, updated within about a minute of a change.")
                : CompanionWords::tr("With no tray item on this desktop there is no tooltip to show it in."),
      preference(companionKeys::showFreeText, true), tray && trayShown, [this](bool on) {
        if (services_.preferences) services_.preferences->setBool(companionKeys::showFreeText, on);
      });
  dim(showFree, !tray || !trayShown);
  companion->rows()->addWidget(showFree);
  companion->rows()->addWidget(new BMDivider(14, 0));
  // Three outcomes: without the tray setting a plain start, with it and a tray a start without a
  // window, with it but no tray a start that opens the window.
  QString atLogin = CompanionWords::tr("Opens Brindlemoor when you log in.");
  if (tray && trayShown)
    atLogin = CompanionWords::tr("Starts quietly in the tray, without a window.");
  else if (tray)
    atLogin = CompanionWords::tr(
        "Opens Brindlemoor\u2019s window when you log in: this desktop has no tray to start "
        "quietly in.");
  companion->rows()->addWidget(
      new SwitchRow(CompanionWords::tr("Open at login"), atLogin, loginItem_, true, [this](bool on) {
        if (services_.snapshotMode || !services_.setOpenAtLogin) return;
        // A returned text is the reason for failure and appears under the row; success returns
        // nothing and clears an earlier one.
        std::optional<std::string> failure = services_.setOpenAtLogin(on);
        loginProblem_ = failure ? std::optional<QString>(QString::fromStdString(*failure)) : std::nullopt;
        // The switch shows what the system reports after the attempt.
        loginItem_ = services_.loginItemEnabled && services_.loginItemEnabled();
        // Called directly because the login state isn't written to the preferences here, so no
        // observer would ask for it.
        rebuild();
      }));
  if (loginProblem_) companion->rows()->addWidget(notice(*loginProblem_));
  column_->addWidget(companion);

  auto* notifications = new QWidget;
  auto* group = new QVBoxLayout(notifications);
  group->setContentsMargins(0, 0, 0, 0);
  group->setSpacing(6);
  group->addWidget(
      new BMText(CompanionWords::tr("Notifications"), BMType::system(12, QFont::DemiBold), BMPalette::inkTertiary()));
  auto* card = new Card;
  struct Row {
    const char* key;
    QString title;
    QString detail;
  };
  const Row rows[] = {
      {companionKeys::notifyLeftovers, CompanionWords::tr("When an app you remove leaves files behind"),
       CompanionWords::tr("Names the app, the size and how many places. Review or keep them.")},
      {companionKeys::notifyLowDisk, CompanionWords::tr("When free space drops below 10 GB"),
       CompanionWords::tr("Once, with how long the current pace leaves you.")},
      {companionKeys::notifyDigest, CompanionWords::tr("A weekly summary on Sundays"),
       CompanionWords::tr("How much the disk grew, and what grew most.")},
  };
  for (const Row& row : rows) {
    // Compares pointers, not texts, which is enough to tell the first row; every other row gets a
    // divider above it.
    if (row.key != rows[0].key) card->rows()->addWidget(new BMDivider(14, 0));
    // Copied out because the callback outlives both `row` and the array; the copy keeps pointing
    // at the key's text.
    const char* key = row.key;
    card->rows()->addWidget(new SwitchRow(row.title, row.detail, preference(key, false), tray,
                                          [this, key](bool on) { setNotification(key, on); }));
  }
  // The pointer is kept for rebuild(), which scrolls the notice into view when it first appears.
  if (notificationsDenied_) {
    denialNotice_ = notice(CompanionWords::noNotificationService());
    card->rows()->addWidget(denialNotice_);
  }
  // Without the tray setting the whole card is disabled, but the stored choices stay and show
  // again once it is back on.
  dim(card, !tray);
  group->addWidget(card);
  auto* footnote =
      new BMText(tray ? CompanionWords::tr("At most a few a month. Each one stays off until you turn it on.")
                      : CompanionWords::tr("Notifications come from the tray companion \u2014 keep it in the tray to "
                                           "use them."),
                 BMType::system(11), BMPalette::inkTertiary());
  footnote->setMaxLines(0);
  footnote->setLineSpacing(2);
  group->addWidget(footnote);
  column_->addWidget(notifications);
  // Takes up spare height, so the cards stay at the top. It is a layout item without a widget,
  // which is why rebuild() tests for one.
  column_->addStretch(1);
}

}  // namespace bm
