#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace bm {

class PreferenceStore;

enum class BMScheme { light, dark };

// What a component reads besides its inputs: the colour scheme, the
// accessibility settings and the still-rendering flag.
struct BMEnvironment {
  BMScheme scheme = BMScheme::light;
  bool reduceMotion = false;
  bool reduceTransparency = false;
  // Still renderings: no scroll position, no looping motion.
  bool snapshotMode = false;

  bool isDark() const { return scheme == BMScheme::dark; }
  bool operator==(const BMEnvironment&) const = default;
};

// Values set on one widget for everything below it (the nearest setting
// wins); what is left unset comes from the desktop.
struct BMEnvironmentOverride {
  std::optional<BMScheme> scheme;
  std::optional<bool> reduceMotion;
  std::optional<bool> reduceTransparency;
  std::optional<bool> snapshotMode;
};

// The render context passed down the widget tree.
namespace renderContext {
void set(QWidget* widget, const BMEnvironmentOverride& values);
void clear(QWidget* widget);
// The widget's environment: its own and its ancestors' settings over the
// desktop's.
BMEnvironment of(const QWidget* widget);
}  // namespace renderContext

// The desktop's answers, followed while the app runs:
// - colour scheme: the desktop portal's org.freedesktop.appearance
//   color-scheme (1 = dark), following SettingChanged; without a portal
//   answer, the lightness of the application palette's window colour;
// - reduce motion: GNOME's org.gnome.desktop.interface enable-animations
//   (through the portal) or KDE's AnimationDurationFactor of 0 in kdeglobals;
//   where the desktop says nothing, the preference "bm.kit.reduceMotion";
// - reduce transparency: the preference "bm.kit.reduceTransparency" (Linux
//   desktops have no such setting).
// Both preferences default to off. Every widget repaints when an answer
// changes.
class BMSystemAppearance : public QObject {
  Q_OBJECT

 public:
  static BMSystemAppearance& shared();

  BMEnvironment environment() const { return current_; }

  // Reads a Boolean preference; the app wires it to its preference store.
  using PreferenceReader = std::function<std::optional<bool>(const std::string& key)>;
  void setPreferenceReader(PreferenceReader reader);
  // Reads `store` and follows its two keys from now on; `store` outlives
  // the app's windows. Until then no preference answers.
  void followPreferences(PreferenceStore& store);

  // Asks the desktop again (also after a preference changed).
  void refresh();

  // Reads and follows the desktop portal on `bus` (the session bus unless
  // told otherwise), forgetting what another bus said.
  void followPortal(const QDBusConnection& bus);

  // Fixed values in place of the desktop's, which are then not asked (the
  // kit's tests and still renderings); nothing follows the desktop again.
  void setFixed(std::optional<BMEnvironment> fixed);

  static constexpr const char* reduceMotionKey = "bm.kit.reduceMotion";
  static constexpr const char* reduceTransparencyKey = "bm.kit.reduceTransparency";

 signals:
  void changed();

 private slots:
  void portalSettingChanged(const QDBusMessage& message);

 private:
  BMSystemAppearance();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void connectPortal();
  void apply(const BMEnvironment& next);

  BMEnvironment current_;
  std::optional<BMEnvironment> fixed_;
  std::optional<BMScheme> portalScheme_;
  std::optional<bool> portalAnimations_;
  PreferenceReader preferences_;
  std::optional<QDBusConnection> bus_;
  bool portalConnected_ = false;
};

}  // namespace bm
