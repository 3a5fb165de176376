/*
 * Checks the D-Bus signals a LauncherEntry sends when it is told to show a progress, a count or
 * nothing. The entry and a listening FakeDock sit on two connections to one private bus: show()
 * sends, the bus delivers, and hear() stores what arrived, so the test waits for the signals
 * before it looks at them. The last test gives the entry a connection that could not be opened.
 */
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QVariantMap>

#include "PrivateBus.h"
#include "platform/qt/LauncherEntry.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

// A dock as it listens: every Update signal of the launcher entry
// interface, from anyone, at any path.
class FakeDock : public QObject {
  Q_OBJECT

 public:
  struct Heard {
    QString path, uri;
    QVariantMap properties;
  };
  // In order of arrival, which for one sender is the order of sending, so indexes 0, 1 and 2
  // belong to the three show() calls.
  QList<Heard> heard;

 public slots:
  void hear(const QDBusMessage& signal) {
    const QList<QVariant> arguments = signal.arguments();
    ASSERT_EQ(arguments.size(), 2);
    // A nested map arrives still marshalled inside a QDBusArgument, so qdbus_cast has to unpack
    // it.
    heard.append(
        {signal.path(), arguments[0].toString(), qdbus_cast<QVariantMap>(arguments[1].value<QDBusArgument>())});
  }
};

TEST(LauncherEntryTest, TellsTheDockTheBarTheCountOrNothing) {
  test::PrivateBus privateBus;
  if (privateBus.address.isEmpty()) GTEST_SKIP() << privateBus.problem;
  auto dockBus = QDBusConnection::connectToBus(privateBus.address, QStringLiteral("bm-dock"));
  FakeDock dock;
  // The empty service and path match any sender and any object. The subscription must stand before
  // the first show(), since the bus keeps no signal for late listeners.
  ASSERT_TRUE(dockBus.connect(QString(), QString(), QString::fromLatin1(LauncherEntry::interfaceName),
                              QStringLiteral("Update"), &dock, SLOT(hear(QDBusMessage))));

  LauncherEntry entry(QDBusConnection::connectToBus(privateBus.address, QStringLiteral("bm-app")));
  entry.show({0.25, std::nullopt});
  entry.show({std::nullopt, 3});
  entry.show({});
  ASSERT_TRUE(test::waitUntil([&] { return dock.heard.size() >= 3; }));
  ASSERT_EQ(dock.heard.size(), 3);
  for (const FakeDock::Heard& heard : dock.heard) {
    EXPECT_EQ(heard.uri, "application://org.brindlemoor.Brindlemoor.desktop");
    EXPECT_EQ(heard.path, "/org/brindlemoor/Brindlemoor/LauncherEntry");
  }
  const QVariantMap bar = dock.heard[0].properties;
  EXPECT_EQ(bar.value("progress-visible"), QVariant(true));
  EXPECT_EQ(bar.value("progress").typeId(), QMetaType::Double);
  EXPECT_DOUBLE_EQ(bar.value("progress").toDouble(), 0.25);
  EXPECT_EQ(bar.value("count-visible"), QVariant(false));
  // The value of a hidden part is left out altogether, not sent as zero.
  EXPECT_FALSE(bar.contains("count"));

  const QVariantMap count = dock.heard[1].properties;
  EXPECT_EQ(count.value("count-visible"), QVariant(true));
  EXPECT_EQ(count.value("count").typeId(), QMetaType::LongLong);  // "x", as docks read it
  EXPECT_EQ(count.value("count").toLongLong(), 3);
  EXPECT_EQ(count.value("progress-visible"), QVariant(false));
  EXPECT_FALSE(count.contains("progress"));

  EXPECT_EQ(dock.heard[2].properties,
            (QVariantMap{{"progress-visible", false}, {"count-visible", false}}));  // both hidden

  QDBusConnection::disconnectFromBus(QStringLiteral("bm-dock"));
  QDBusConnection::disconnectFromBus(QStringLiteral("bm-app"));
}

TEST(LauncherEntryTest, WithoutABusNothingIsSent) {
  auto bus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bm-bus"), QStringLiteral("bm-none"));
  LauncherEntry entry(bus);
  entry.show({0.5, std::nullopt});  // nothing to send it on, and no failure
  QDBusConnection::disconnectFromBus(QStringLiteral("bm-none"));
}

}  // namespace
}  // namespace bm

#include "LauncherEntryTest.moc"
