/*
 * Works out the appearance settings that widgets draw with and repaints them when a setting
 * changes. A refresh combines the desktop portal's answers, the application palette, KDE's
 * settings file and the preferences into one BMEnvironment, and apply takes it over only if it
 * differs from the current one. For a single widget, renderContext::of lays the values set on it
 * and its ancestors over that result. Portal signals, palette changes and preference changes lead
 * back to refresh, while a fixed environment shuts these sources out.
 */
#include "kit/BMEnvironment.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QPalette>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

#include "platform/PreferenceStore.h"
#include "platform/qt/MainThread.h"

// Lets an override be stored in a QVariant, as the dynamic property that renderContext puts on a
// widget.
Q_DECLARE_METATYPE(bm::BMEnvironmentOverride)

namespace bm {

namespace {

constexpr const char* kProperty = "_bm_environment";
constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalInterface = "org.freedesktop.portal.Settings";
// The read blocks the calling thread, so a portal that does not answer holds it for up to 300 ms
// per key, or 600 ms for the two keys connectPortal reads.
constexpr int kPortalTimeoutMs = 300;

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value) {
  // Peels off at most three layers; a plain value leaves the loop on the first pass.
  for (int depth = 0; depth < 3; ++depth) {
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
      value = value.value<QDBusVariant>().variant();
    } else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
      QDBusVariant inner;
      value.value<QDBusArgument>() >> inner;
      value = inner.variant();
    } else {
      break;
    }
  }
  return value;
}

std::optional<QVariant> readPortal(QDBusConnection bus, const QString& nameSpace, const QString& key) {
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface, "Read");
  call << nameSpace << key;
  const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);
  // An error reply, which a timeout also produces, counts as no answer.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return unwrap(reply.arguments().first());
}

std::optional<BMScheme> schemeFromPortal(const QVariant& value) {
  bool ok = false;
  const uint scheme = value.toUInt(&ok);
  if (!ok) return std::nullopt;
  if (scheme == 1) return BMScheme::dark;
  if (scheme == 2) return BMScheme::light;
  return std::nullopt;  // 0: no preference; the palette decides
}

BMScheme schemeFromPalette() {
  if (!qApp) return BMScheme::light;
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  // A window colour of lightness 0.2 means dark; exactly 0.5 means light.
  return window.lightnessF() < 0.5 ? BMScheme::dark : BMScheme::light;
}

// KDE writes AnimationDurationFactor=0 under [KDE] when animations are off.
std::optional<bool> kdeAnimationsEnabled() {
  // The desktop session's own setting, where KDE keeps it ($XDG_CONFIG_HOME,
  // else ~/.config of the session's $HOME).
  const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/kdeglobals";
  QSettings settings(file, QSettings::IniFormat);
  const QVariant factor = settings.value("KDE/AnimationDurationFactor");
  if (!factor.isValid()) return std::nullopt;
  bool ok = false;
  const double value = factor.toDouble(&ok);
  if (!ok) return std::nullopt;
  // A factor of 0 gives false and 0.5 gives true. A missing or non-numeric factor gives no answer
  // above, which leaves the choice to the preference.
  return value > 0;
}

}  // namespace

namespace renderContext {

void set(QWidget* widget, const BMEnvironmentOverride& values) {
  widget->setProperty(kProperty, QVariant::fromValue(values));
  widget->update();
  // Descendants hold no copy of the values but look them up through their ancestors, so they need
  // a repaint although nothing on them changed.
  for (QWidget* child : widget->findChildren<QWidget*>()) child->update();
}

void clear(QWidget* widget) {
  // An invalid variant removes the dynamic property, so the lookup passes over this widget again.
  widget->setProperty(kProperty, QVariant());
}

BMEnvironment of(const QWidget* widget) {
  BMEnvironment environment = BMSystemAppearance::shared().environment();
  std::optional<BMScheme> scheme;
  std::optional<bool> reduceMotion, reduceTransparency, snapshotMode;
  for (const QWidget* at = widget; at; at = at->parentWidget()) {
    const QVariant stored = at->property(kProperty);
    if (!stored.isValid()) continue;
    const auto values = stored.value<BMEnvironmentOverride>();
    // The nearest value wins for each field separately: a widget that sets only the scheme still
    // takes reduceMotion from an ancestor that sets it.
    if (!scheme) scheme = values.scheme;
    if (!reduceMotion) reduceMotion = values.reduceMotion;
    if (!reduceTransparency) reduceTransparency = values.reduceTransparency;
    if (!snapshotMode) snapshotMode = values.snapshotMode;
  }
  if (scheme) environment.scheme = *scheme;
  if (reduceMotion) environment.reduceMotion = *reduceMotion;
  if (reduceTransparency) environment.reduceTransparency = *reduceTransparency;
  if (snapshotMode) environment.snapshotMode = *snapshotMode;
  return environment;
}

}  // namespace renderContext

BMSystemAppearance& BMSystemAppearance::shared() {
  // Never deleted, so it can still be asked while other objects are destroyed at exit.
  static BMSystemAppearance* instance = new BMSystemAppearance();
  return *instance;
}

BMSystemAppearance::BMSystemAppearance() {
  // Palette changes are followed only if the application object exists by the first call to
  // shared.
  if (qApp) qApp->installEventFilter(this);
  refresh();
}

void BMSystemAppearance::followPreferences(PreferenceStore& store) {
  // The app's preferences answer where the desktop says nothing; a change of
  // either key is followed at once (on the thread that made it).
  store.addObserver([this](const std::string& key) {
    if (key != reduceMotionKey && key != reduceTransparencyKey) return;
    // A refresh updates widgets, so it has to run on the main thread whichever thread changed the
    // preference.
    postToMainThread(QPointer<BMSystemAppearance>(this), [this] { refresh(); });
  });
  setPreferenceReader([&store](const std::string& key) { return store.boolValue(key); });
}

void BMSystemAppearance::setPreferenceReader(PreferenceReader reader) {
  preferences_ = std::move(reader);
  refresh();
}

void BMSystemAppearance::setFixed(std::optional<BMEnvironment> fixed) {
  // An empty value ends the fixing, and the refresh goes back to the desktop's answers.
  fixed_ = fixed;
  refresh();
}

void BMSystemAppearance::followPortal(const QDBusConnection& bus) {
  if (bus_ && portalConnected_)
    bus_->disconnect(kPortalService, kPortalPath, kPortalInterface, "SettingChanged", this,
                     SLOT(portalSettingChanged(QDBusMessage)));
  bus_ = bus;
  portalConnected_ = false;
  // The old answers are cleared before the refresh because connectPortal overwrites only those
  // that the new bus gives.
  portalScheme_ = std::nullopt;
  portalAnimations_ = std::nullopt;
  refresh();
}

void BMSystemAppearance::connectPortal() {
  if (portalConnected_) return;
  if (!bus_) bus_ = QDBusConnection::sessionBus();
  if (!bus_->isConnected()) return;
  // Subscribing before reading means that a change made between the two arrives as a signal
  // instead of being missed. If subscribing fails, portalConnected_ stays false and the next
  // refresh tries again.
  portalConnected_ = bus_->connect(kPortalService, kPortalPath, kPortalInterface, "SettingChanged", this,
                                   SLOT(portalSettingChanged(QDBusMessage)));
  if (const auto scheme = readPortal(*bus_, "org.freedesktop.appearance", "color-scheme"))
    portalScheme_ = schemeFromPortal(*scheme);
  if (const auto animations = readPortal(*bus_, "org.gnome.desktop.interface", "enable-animations");
      animations && animations->canConvert<bool>())
    portalAnimations_ = animations->toBool();
}

// The whole message, not typed arguments: the value arrives as a variant
// whatever the portal's version wraps it in.
void BMSystemAppearance::portalSettingChanged(const QDBusMessage& message) {
  const QList<QVariant> arguments = message.arguments();
  if (arguments.size() < 3) return;
  const QString nameSpace = arguments[0].toString(), key = arguments[1].toString();
  const QVariant value = unwrap(arguments[2]);
  if (nameSpace == "org.freedesktop.appearance" && key == "color-scheme") {
    // A value other than 1 or 2 empties portalScheme_, so the refresh falls back to the palette.
    portalScheme_ = schemeFromPortal(value);
  } else if (nameSpace == "org.gnome.desktop.interface" && key == "enable-animations") {
    portalAnimations_ = value.toBool();
  } else {
    return;
  }
  refresh();
}

void BMSystemAppearance::refresh() {
  if (fixed_) {
    apply(*fixed_);
    return;
  }
  connectPortal();
  BMEnvironment next;
  next.scheme = portalScheme_ ? *portalScheme_ : schemeFromPalette();
  // The first source with an answer wins: portal, then KDE, then the preference. If the portal
  // says animations are on, reduceMotion is false even when the preference asks for it.
  std::optional<bool> animations = portalAnimations_;
  if (!animations) animations = kdeAnimationsEnabled();
  if (animations) {
    next.reduceMotion = !*animations;
  } else if (preferences_) {
    next.reduceMotion = preferences_(reduceMotionKey).value_or(false);
  }
  if (preferences_) next.reduceTransparency = preferences_(reduceTransparencyKey).value_or(false);
  apply(next);
}

void BMSystemAppearance::apply(const BMEnvironment& next) {
  // Equal answers stop here, so a needless refresh causes no repaint and no signal.
  if (next == current_) return;
  current_ = next;
  if (qApp)
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
  emit changed();
}

bool BMSystemAppearance::eventFilter(QObject* watched, QEvent* event) {
  // The palette matters only while it supplies the scheme, that is, with no portal answer and
  // nothing fixed. The event is still passed on.
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !portalScheme_ && !fixed_) refresh();
  return QObject::eventFilter(watched, event);
}

}  // namespace bm
