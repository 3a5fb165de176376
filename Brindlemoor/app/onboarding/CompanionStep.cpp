/*
 * Sets up the tray companion: switches on the left, a live picture of the tray item and the window
 * on the right. The tray and notification switches write preferences, while the login item is read
 * and changed through Services. Turning a notification on also asks the notifier whether it can
 * show any, and a refusal turns both the preference and the switch off again. refresh() derives
 * the dimming and the note from the tray switch, permission_, loginNote_ and trayShown_, so it has
 * to run after a change to one of them. In snapshot mode the setters still write preferences but
 * leave the companion, the login item and the notifier alone.
 */
#include "app/onboarding/CompanionStep.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/LoginItemWords.h"
#include "app/onboarding/OnboardingText.h"
#include "app/onboarding/OnboardingWords.h"
#include "base/ByteFormat.h"
#include "companion/CompanionPreferences.h"
#include "companion/qt/CompanionCenter.h"
#include "companion/qt/CompanionNotifier.h"
#include "kit/BMCapacityRing.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMStorageBar.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMToggle.h"
#include "kit/BMTransitions.h"
#include "kit/BMType.h"
#include "model/ScanModel.h"
#include "platform/HomePaths.h"
#include "platform/LoginItem.h"
#include "platform/Notifier.h"
#include "platform/PreferenceStore.h"
#include "screens/companion/CompanionWords.h"

namespace bm {

// The companion and the notifier are held by address and must outlive the result, while `paths` is
// copied into the functions that need it. trayAvailable stays empty here.
OnbCompanionStep::Services OnbCompanionStep::Services::live(CompanionCenter& companion, CompanionNotifier& notifier,
                                                            const HomePaths& paths) {
  Services services;
  services.companion = &companion;
  services.notifier = &notifier;
  // A new LoginItem is made for each call, so the answer is the state at that moment and not the
  // one at construction.
  services.loginItemEnabled = [paths] { return LoginItem(paths).status() == LoginItem::Status::enabled; };
  services.setOpenAtLogin = [paths](bool on) -> std::optional<std::string> {
    // Registering reports failure by throwing. The exception becomes a message here, because the
    // caller is a slot and exceptions must not pass through Qt's event loop.
    try {
      LoginItem item(paths);
      on ? item.registerItem() : item.unregister();
      return std::nullopt;
    } catch (const std::exception& error) {
      return LoginItemWords::failure(error, paths.home).toStdString();
    }
  };
  services.notificationsAllowed = [&notifier] { return notifier.available(); };
  return services;
}

namespace {

// A thin line under a row, across the whole card.
class RowLine : public QWidget {
 public:
  RowLine() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), BMPalette::hairlineFaint().in(renderContext::of(this)));
  }
};

// An empty `detail` leaves out the second line. The title is a separate label, so the toggle is
// given the same words as its accessible name. `leading` sets the indent: 16 for the tray row, 32
// for the rows that depend on it.
QWidget* switchRow(const QString& title, bool emphasised, const QString& detail, BMToggle* toggle, int leading,
                   int vertical) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(leading, vertical, 16, vertical);
  line->setSpacing(12);
  auto* label = new QVBoxLayout;
  label->setSpacing(2);
  auto* heading =
      new BMText(title, emphasised ? BMType::system(14, QFont::DemiBold) : BMType::system(13.5), BMPalette::ink());
  heading->setPreferredWidth(330);
  label->addWidget(heading);
  if (!detail.isEmpty()) {
    auto* more = new BMText(detail, BMType::system(12.5), BMPalette::inkSecondary());
    more->setMaxLines(2);
    more->setPreferredWidth(330);
    label->addWidget(more);
  }
  line->addLayout(label, 1);
  line->addWidget(toggle, 0, Qt::AlignVCenter);
  toggle->setAccessibleName(title);
  return row;
}

// The tray item as it will look: the companion's symbol and the free space.
class TrayItemPicture : public QWidget {
 public:
  explicit TrayItemPicture(ScanModel& scan) : scan_(scan) {
    setFixedHeight(26);
    // The width follows the text, so a new figure needs a new layout as well as a repaint.
    connect(&scan, &ScanModel::storageChanged, this, [this] {
      updateGeometry();
      update();
    });
  }
  QSize sizeHint() const override {
    // Margin 10, symbol 14, gap 6, the text, margin 10. The first three make the 30 at which
    // paintEvent() starts the text, so the two must change together. A text 61.3 wide gives 101.3,
    // rounded up to 102 so that its end is not cut off.
    return {static_cast<int>(std::ceil(10 + 14 + 6 + textLineWidth(text(), BMType::system(12), true) + 10)), 26};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), QColor(255, 255, 255, int(0.18 * 255)));
    const QColor ink = BMPalette::ink().in(environment);
    // The symbol is 14 high in an item of 26, so a top of 6 centres it.
    BMSymbols::paint(painter, QRectF(10, 6, 14, 14), "circle.dashed", 12, QFont::Bold, ink);
    const QFont font = BMType::system(12);
    drawTextLine(painter, QPointF(30, (height() - textLineHeight(font)) / 2), text(), font, ink, true);
  }

 private:
  QString text() const {
    const std::optional<StorageReport>& report = scan_.storage();
    // A dash stands in until the first storage report.
    return report ? QString::fromStdString(formatByteCount(report->available)) : QString("\u2014");
  }
  ScanModel& scan_;
};

// The companion's window as it will look on its first day.
class CompanionWindowPicture : public QWidget {
 public:
  explicit CompanionWindowPicture(ScanModel& scan) : scan_(scan) {
    setFixedWidth(330);
    setProperty(BMShadowUnderlay::hostProperty, true);
    // Outline and colour are passed as functions because neither the size nor the appearance is
    // settled in the constructor. The radius of 20 matches the one paintEvent() uses.
    new BMShadowUnderlay(
        this, [this] { return continuousRoundedRect(rect(), 20); },
        [this] {
          return std::vector<BMShadow>{{BMPalette::shadowSoft().in(renderContext::of(this)), 30, {0, 16}}};
        });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    ring_ = new BMCapacityRing(bmStorageSegments(scan.storageSegments()), 9, 0.006);
    ring_->setFixedSize(52, 52);
    header->addWidget(ring_);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(2);
    free_ = new BMText({}, BMType::system(20, QFont::DemiBold), BMPalette::ink());
    free_->setMonospacedDigits(true);
    free_->setMaxLines(1);
    capacity_ = new BMText({}, BMType::system(12), BMPalette::inkSecondary());
    capacity_->setMaxLines(1);
    figures->addWidget(free_);
    figures->addWidget(capacity_);
    header->addLayout(figures, 1);
    column->addLayout(header);
    // This box paints no background itself: the parent's paintEvent() fills a rounded rectangle at
    // its geometry, behind its text. That works because the box is a direct child, so its geometry
    // is in the parent's coordinates.
    growthBox_ = new QWidget;
    auto* growthLayout = new QVBoxLayout(growthBox_);
    growthLayout->setContentsMargins(11, 9, 11, 9);
    growthLayout->addWidget(new BMText(OnboardingWords::tr("Growth appears after a day of watching"),
                                       BMType::system(13), BMPalette::ink()));
    column->addWidget(growthBox_);
    column->addWidget(new BMText(OnboardingWords::tr("Watching \u00b7 wakes when files change"), BMType::system(11),
                                 BMPalette::inkSecondary()));
    connect(&scan, &ScanModel::storageChanged, this, &CompanionWindowPicture::refresh);
    connect(&scan, &ScanModel::outsideHomeChanged, this, &CompanionWindowPicture::refresh);
    refresh();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    const QRectF frame(rect());
    painter.fillPath(continuousRoundedRect(frame, 20), BMPalette::elevated().opacity(0.9).in(environment));
    painter.fillPath(continuousRoundedRect(QRectF(growthBox_->geometry()), 12), QColor(255, 255, 255, int(0.06 * 255)));
    strokeInside(painter, frame, 20, QColor(255, 255, 255, int(0.14 * 255)), 1);
  }

 private:
  // Runs once at construction and again at each signal, so it must cope with a report that is not
  // there yet: the headline then says that measuring is under way, and the capacity line is
  // hidden.
  void refresh() {
    const std::optional<StorageReport>& report = scan_.storage();
    ring_->setSegments(bmStorageSegments(scan_.storageSegments()));
    free_->setText(report
                       ? OnboardingWords::tr("%1 free").arg(QString::fromStdString(formatByteCount(report->available)))
                       : OnboardingWords::tr("Measuring\u2026"));
    capacity_->setVisible(report.has_value());
    if (report) {
      capacity_->setText(
          OnboardingWords::tr("of %1").arg(QString::fromStdString(formatByteCount(report->totalCapacity))));
    }
  }

  ScanModel& scan_;
  BMCapacityRing* ring_;
  BMText* free_;
  BMText* capacity_;
  QWidget* growthBox_;
};

// The constructor pairs these keys with its titles by index, so the order must match. The pointers
// are kept in notifications_ and in handlers that run later, so the strings need static lifetime.
const char* const kNotificationKeys[] = {companionKeys::notifyLeftovers, companionKeys::notifyLowDisk,
                                         companionKeys::notifyDigest};

}  // namespace

// The switches get their starting state before their toggled signals are connected, so building
// the step writes no preference and asks for no permission.
OnbCompanionStep::OnbCompanionStep(ScanModel& scan, PreferenceStore& preferences, Services services, QWidget* parent)
    : QWidget(parent), scan_(scan), preferences_(preferences), services_(std::move(services)) {
  setObjectName("onboarding-companion");
  // A preference that was never stored counts as off.
  auto bool_ = [this](const char* key) { return preferences_.boolValue(key).value_or(false); };

  const OnbColumns columns = onbColumns(
      this, OnboardingWords::tr("Optional"), OnboardingWords::tr("A quiet companion \u2014\nif you want one"),
      OnboardingWords::tr(
          "It lives in the tray, wakes when files change and once a minute to look at the free space, never touches "
          "the network, and you can quit it from its own menu. It never removes anything on its own."),
      0);
  QVBoxLayout* leftColumn = columns.left;

  auto* card = new BMPanel(16);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(0, 0, 0, 0);
  cardColumn->setSpacing(0);
  // Without a tray on this desktop there is no tray item to keep: the switch
  // stays off and says why.
  trayShown_ = !services_.trayAvailable || services_.trayAvailable();
  // A stored "on" shows as off when there is no tray, but the stored value is left as it is here.
  tray_ = new BMSwitch(trayShown_ && bool_(companionKeys::tray));
  tray_->setEnabled(trayShown_);
  cardColumn->addWidget(
      switchRow(OnboardingWords::tr("Keep Brindlemoor in the tray"), true,
                OnboardingWords::tr("Free space, this week\u2019s growth and what can come back, one click away."),
                tray_, 16, 14));
  cardColumn->addWidget(new RowLine);
  // Whatever depends on the tray sits in this one widget, so refresh() can disable and dim it as a
  // whole.
  dependents_ = new QWidget;
  auto* group = new QVBoxLayout(dependents_);
  group->setContentsMargins(0, 0, 0, 0);
  group->setSpacing(0);
  // The login state comes from the service, as this step keeps no preference for it. Without the
  // service the switch starts off.
  loginItem_ = new BMSwitch(services_.loginItemEnabled && services_.loginItemEnabled());
  group->addWidget(switchRow(OnboardingWords::tr("Open at login"), false, {}, loginItem_, 32, 12));
  group->addWidget(new RowLine);
  const QString titles[] = {OnboardingWords::tr("Tell me when an app I remove leaves files behind"),
                            OnboardingWords::tr("Warn me when 10 GB is left"),
                            OnboardingWords::tr("A short weekly summary, Sundays")};
  for (int i = 0; i < 3; ++i) {
    auto* toggle = new BMSwitch(bool_(kNotificationKeys[i]));
    notifications_.emplace_back(kNotificationKeys[i], toggle);
    group->addWidget(switchRow(titles[i], false, {}, toggle, 32, 12));
    // Lines go between rows, so the last of the three has none below it.
    if (i < 2) group->addWidget(new RowLine);
    connect(toggle, &QAbstractButton::toggled, this,
            [this, key = kNotificationKeys[i]](bool on) { setNotification(key, on); });
  }
  cardColumn->addWidget(dependents_);
  leftColumn->addWidget(card);
  note_ = new BMText({}, BMType::system(12), BMPalette::inkTertiary());
  note_->setMaxLines(2);
  note_->setPreferredWidth(440);
  leftColumn->addWidget(note_);

  QVBoxLayout* picture = columns.right;
  picture->setContentsMargins(0, 24, 0, 0);
  picture->setSpacing(14);
  picture->addWidget(new TrayItemPicture(scan_), 0, Qt::AlignRight);
  window_ = new CompanionWindowPicture(scan_);
  picture->addWidget(window_, 0, Qt::AlignRight);
  picture->addStretch(1);

  connect(tray_, &QAbstractButton::toggled, this, &OnbCompanionStep::setTray);
  connect(loginItem_, &QAbstractButton::toggled, this, &OnbCompanionStep::setLoginItem);
  // The application object outlives the step; naming `this` as context ends the connection when
  // the step is destroyed.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) refreshPermission();
  });
  refresh();
}

bool OnbCompanionStep::snapshotMode() const {
  return renderContext::of(this).snapshotMode;
}

// Keys are compared as text, not by address, so a caller may pass its own copy. An unknown key
// gives null, which the callers here test for.
BMToggle* OnbCompanionStep::switchFor(const char* key) const {
  for (const auto& [switchKey, toggle] : notifications_)
    if (std::string(switchKey) == key) return toggle;
  return nullptr;
}

// The order sets the priority: a refused notification service, then a login failure, then a
// missing tray, then the general note. A login failure that comes during a refusal is kept in
// loginNote_ and shows once the refusal is lifted.
QString OnbCompanionStep::noteText() const {
  switch (permission_) {
    case NotificationAsk::refused:
      return CompanionWords::noNotificationService();
    case NotificationAsk::idle:
      break;
  }
  if (loginNote_) return *loginNote_;
  if (!trayShown_) return OnboardingWords::tr("This desktop shows no tray: closing the window quits Brindlemoor.");
  return OnboardingWords::tr("Everything here starts off. Notifications come from your desktop.");
}

// Dimming does not touch the checked state of the dependent switches, so they show their earlier
// settings when the tray is turned on again.
void OnbCompanionStep::refresh() {
  const bool on = tray_->isChecked();
  dependents_->setEnabled(on);
  setWidgetOpacity(dependents_, on ? 1.0 : 0.5);
  setWidgetOpacity(window_, on ? 1.0 : 0.55);
  note_->setText(noteText());
}

// Serves both as the switch's slot and as a direct call. Called with true while the switch is off,
// setChecked() emits toggled and this runs again inside itself; the states then agree, so it goes
// no deeper, and the outer call repeats the same write.
void OnbCompanionStep::setTray(bool on) {
  on = on && trayShown_;
  if (tray_->isChecked() != on) tray_->setChecked(on);
  // Stored before the companion is told, since applyTraySetting() is passed no value.
  preferences_.setBool(companionKeys::tray, on);
  if (!snapshotMode() && services_.companion) services_.companion->applyTraySetting();
  refresh();
}

void OnbCompanionStep::setLoginItem(bool on) {
  // This is the slot for the same switch's toggled signal, so setting the switch below would
  // otherwise call it again.
  QSignalBlocker quiet(loginItem_);
  if (snapshotMode() || !services_.setOpenAtLogin) {
    loginItem_->setChecked(on);
    return;
  }
  const std::optional<std::string> failure = services_.setOpenAtLogin(on);
  // A success also clears the message of an earlier failure.
  loginNote_ = failure ? std::optional<QString>(QString::fromStdString(*failure)) : std::nullopt;
  // The switch is set from the state read back, not from what was asked. If turning it on fails
  // and the item is still not enabled, the switch returns to off while the note gives the reason.
  loginItem_->setChecked(services_.loginItemEnabled && services_.loginItemEnabled());
  refresh();
}

void OnbCompanionStep::setNotification(const char* key, bool on) {
  // After a click the switch already agrees; they differ when this is called directly. The blocker
  // keeps the correction from calling this function a second time.
  if (BMToggle* toggle = switchFor(key); toggle && toggle->isChecked() != on) {
    QSignalBlocker quiet(toggle);
    toggle->setChecked(on);
  }
  // An "on" is stored before the answer is known, and a refusal takes it back. Turning a
  // notification off needs no answer, so it ends here.
  preferences_.setBool(key, on);
  if (!on || snapshotMode() || !services_.notifier) return;
  std::vector<CompanionNotifier::Completion>& waiting = services_.notifier->waiting();
  // Must be read before the push below, or the list would never look empty and no request would be
  // sent. A second switch turned on while the first still waits joins the list and shares that one
  // request.
  const bool requestRunning = !waiting.empty();
  // The QPointer turns null when the step is destroyed. The store is captured on its own because
  // it could not be reached through a step that is gone, so it has to outlive the wait.
  QPointer<OnbCompanionStep> self(this);
  PreferenceStore* preferences = &preferences_;
  // The answer is stored even when the step has gone by then.
  waiting.push_back([self, preferences, key](bool granted) {
    if (!granted) preferences->setBool(key, false);
    if (self) self->finishPermission(granted, key);
  });
  // Freedesktop notifications ask the user nothing: the request only finds
  // out whether a notification service answers, so the step shows no
  // "asking" state meanwhile.
  if (!requestRunning) services_.notifier->requestPermission({});
}

// Called from the waiting completion, which has already stored the refusal; the blocker keeps the
// switch from passing through setNotification() again. Only the switch for this key is turned off,
// and the latest answer replaces permission_.
void OnbCompanionStep::finishPermission(bool granted, const char* key) {
  permission_ = granted ? NotificationAsk::idle : NotificationAsk::refused;
  if (granted) {
    if (services_.companion) services_.companion->applyTraySetting();
  } else if (BMToggle* toggle = switchFor(key)) {
    QSignalBlocker quiet(toggle);
    toggle->setChecked(false);
  }
  refresh();
}

// Only a refusal is checked again. When it has been lifted the note changes, but the switch it
// turned off stays off until the user turns it on.
void OnbCompanionStep::refreshPermission() {
  if (permission_ != NotificationAsk::refused || !services_.notificationsAllowed) return;
  if (services_.notificationsAllowed()) {
    permission_ = NotificationAsk::idle;
    refresh();
  }
}

}  // namespace bm
