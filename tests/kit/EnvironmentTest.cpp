#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>

#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "platform/qt/PrivateBus.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

// The desktop's answers without a portal: preferences, then KDE's factor.
class SystemAppearance : public testing::Test {
 protected:
  // The kit tests run with a desktop configuration folder of their own.
  QString kdeglobals() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/kdeglobals";
  }
  void TearDown() override {
    QFile::remove(kdeglobals());
    BMSystemAppearance::shared().setPreferenceReader(nullptr);
    BMSystemAppearance::shared().setFixed(BMEnvironment{});
  }
};

TEST_F(SystemAppearance, PreferencesAnswerWhereTheDesktopIsSilent) {
  BMSystemAppearance& appearance = BMSystemAppearance::shared();
  // While an environment is fixed it is the answer; nullopt lets the preferences and the desktop
  // be heard.
  appearance.setFixed(std::nullopt);
  appearance.setPreferenceReader([](const std::string& key) -> std::optional<bool> {
    if (key == BMSystemAppearance::reduceTransparencyKey) return true;
    if (key == BMSystemAppearance::reduceMotionKey) return true;
    return std::nullopt;
  });
  EXPECT_TRUE(appearance.environment().reduceTransparency);
  EXPECT_TRUE(appearance.environment().reduceMotion);
  // With no preference and no word from the desktop, both settings come out false.
  appearance.setPreferenceReader([](const std::string&) -> std::optional<bool> { return std::nullopt; });
  EXPECT_FALSE(appearance.environment().reduceTransparency);
  EXPECT_FALSE(appearance.environment().reduceMotion);
}

TEST_F(SystemAppearance, KdeAnimationFactorOfZeroMeansReduceMotion) {
  QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  QFile file(kdeglobals());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[KDE]\nAnimationDurationFactor=0\n");
  // Closing flushes the buffered text, so the factor is on disk before the appearance reads it.
  file.close();
  BMSystemAppearance& appearance = BMSystemAppearance::shared();
  appearance.setFixed(std::nullopt);
  // The desktop's word beats the preference.
  appearance.setPreferenceReader([](const std::string&) -> std::optional<bool> { return false; });
  EXPECT_TRUE(appearance.environment().reduceMotion);
}

// The desktop portal's settings as xdg-desktop-portal serves them: Read
// answers the colour scheme (wrapped in a second variant, as older portals
// do) and a change is announced with SettingChanged.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  void setScheme(uint scheme) {
    // The test's thread sets the scheme while Read answers on the service thread, so both take the
    // lock.
    QMutexLocker lock(&mutex_);
    scheme_ = scheme;
  }

 public slots:
  QDBusVariant Read(const QString& nameSpace, const QString& key) {
    QMutexLocker lock(&mutex_);
    if (nameSpace == "org.freedesktop.appearance" && key == "color-scheme")
      return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme_)));
    return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
  }

 private:
  QMutex mutex_;
  uint scheme_ = 0;
};

void announce(QDBusConnection& bus, FakePortal& portal, uint scheme) {
  // The stored value changes before the signal goes out, so a listener that answers the signal
  // with a fresh Read gets the same scheme.
  portal.setScheme(scheme);
  QDBusMessage changed = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                    "org.freedesktop.portal.Settings", "SettingChanged");
  // The signal wraps its value in one variant, where Read wraps it in two; the follower has to
  // unpack both forms.
  changed << QString("org.freedesktop.appearance") << QString("color-scheme")
          << QVariant::fromValue(QDBusVariant(scheme));
  ASSERT_TRUE(bus.send(changed));
}

// Switching the desktop between dark and light while the app runs switches
// the app, and the menu bar with it.
TEST_F(SystemAppearance, TheColourSchemeFollowsTheDesktopWhileRunning) {
  test::PrivateBus privateBus;
  if (privateBus.address.isEmpty()) GTEST_SKIP() << privateBus.problem;
  // The portal answers on its own thread because the scheme is expected right after followPortal,
  // with no event loop turn in the test's thread between them.
  QThread serviceThread;
  serviceThread.start();
  auto serviceBus = QDBusConnection::connectToBus(privateBus.address, "bm-portal-service");
  FakePortal portal;
  portal.moveToThread(&serviceThread);
  ASSERT_TRUE(serviceBus.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(serviceBus.registerService("org.freedesktop.portal.Desktop"));
  // Set before anyone follows the portal, so the first read finds it. In these tests 1 is dark and
  // 2 is light.
  portal.setScheme(1);

  BMSystemAppearance& appearance = BMSystemAppearance::shared();
  appearance.setFixed(std::nullopt);
  int changes = 0;
  // Destroyed before the counter it guards, which ends the connection while changes still exists.
  QObject context;
  QObject::connect(&appearance, &BMSystemAppearance::changed, &context, [&changes] { ++changes; });
  appearance.followPortal(QDBusConnection::connectToBus(privateBus.address, "bm-portal"));
  EXPECT_EQ(appearance.environment().scheme, BMScheme::dark);

  announce(serviceBus, portal, 2);
  EXPECT_TRUE(test::waitUntil([&] { return appearance.environment().scheme == BMScheme::light; }));
  announce(serviceBus, portal, 1);
  EXPECT_TRUE(test::waitUntil([&] { return appearance.environment().scheme == BMScheme::dark; }));
  // At least two, for dark to light and back; following the portal may itself have reported a
  // change.
  EXPECT_GE(changes, 2);
  // Another namespace's news changes nothing.
  QDBusMessage other = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                                  "SettingChanged");
  other << QString("org.gnome.desktop.interface") << QString("font-name")
        << QVariant::fromValue(QDBusVariant(QString("Inter 11")));
  ASSERT_TRUE(serviceBus.send(other));
  QCoreApplication::processEvents();
  EXPECT_EQ(appearance.environment().scheme, BMScheme::dark);

  // The shared appearance outlives this test, so it is moved off the private bus before that
  // connection is closed.
  appearance.followPortal(QDBusConnection::sessionBus());
  serviceThread.quit();
  // A QThread must not be destroyed while running, and the portal, which lives on it, goes first
  // as the later local.
  serviceThread.wait();
  // Named connections stay in Qt's registry until they are disconnected by name.
  QDBusConnection::disconnectFromBus("bm-portal-service");
  QDBusConnection::disconnectFromBus("bm-portal");
}

TEST(WidgetPalette, PlainWidgetsTakeTheKitsColoursOfEachScheme) {
  for (BMScheme scheme : {BMScheme::light, BMScheme::dark}) {
    const QPalette palette = BMPalette::widgetPalette(scheme);
    EXPECT_EQ(palette.color(QPalette::Window), BMPalette::canvas().resolve(scheme));
    // Judged from the measured lightness and not from the scheme asked for, so swapped palettes
    // would be noticed.
    const bool dark = palette.color(QPalette::Window).lightnessF() < 0.5;
    EXPECT_EQ(dark, scheme == BMScheme::dark);
    // Text stands out from its ground either way.
    EXPECT_GT(std::abs(palette.color(QPalette::WindowText).lightnessF() - palette.color(QPalette::Window).lightnessF()),
              0.6);
    // Lightness ignores alpha, so faint see-through text could pass the contrast check above; full
    // opacity rules that out.
    EXPECT_EQ(palette.color(QPalette::Window).alpha(), 255);
    EXPECT_EQ(palette.color(QPalette::WindowText).alpha(), 255);
  }
}

}  // namespace
}  // namespace bm

#include "EnvironmentTest.moc"
