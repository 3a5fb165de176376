/*
 * Checks that notifications reach a D-Bus notification service with the right fields and that the
 * service's signals come back as responses. Service and client are two connections to one private
 * bus; the fake service lives in the test's own thread, so the tests wait with waitUntil for what
 * it receives. Its object and name are registered before the notifier is built, as the notifier
 * must find the service to be available. The tests without a bus cover the slot that holds the
 * current notifier and a connection that never opened.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include "PrivateBus.h"
#include "platform/Notifier.h"
#include "platform/ProcessRunner.h"
#include "platform/qt/DBusNotifier.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

// A stand-in notification service on a private bus.
class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Posted {
    QString summary, body;
    QStringList actions;
    QString appName, icon;
    QVariantMap hints;
  };
  QList<Posted> posted;
  // The answer to GetCapabilities. The plain text test changes it for each round, since the form
  // of the body depends on it.
  QStringList capabilities;

 public slots:
  QStringList GetCapabilities() { return capabilities; }
  // The slot's name and argument types make up the D-Bus signature it is called by, susssasa{sv}i.
  // The replaced id and the timeout therefore stay in the list although nothing here reads them.
  uint Notify(const QString& appName, uint, const QString& icon, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap& hints, int) {
    // Posted is filled in its own field order, summary first, which is not the order of the
    // arguments.
    posted.append({summary, body, actions, appName, icon, hints});
    // The size is read after the append, so the first notification gets the number 101 and the
    // second 102.
    return static_cast<uint>(posted.size() + 100);
  }
};

TEST(NotifierTest, DropsEverythingUntilTheAppInstallsOne) {
  NotifierSlot slot;
  // current() returns a usable object before anything is installed, so callers need no null check.
  Notifier& notifier = slot.current();
  EXPECT_FALSE(notifier.available());
  notifier.post({"work-1", "Done", "Sweep finished", "", {}});
  notifier.setResponseHandler([](const std::string&, const std::string&) {});
}

TEST(NotifierTest, IsUnavailableWithoutABus) {
  auto bus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bm-bus"), QStringLiteral("bm-none"));
  auto notifier = std::make_shared<DBusNotifier>(bus);
  EXPECT_FALSE(notifier->available());
  notifier->post({"work-1", "Done", "", "", {}});
  NotifierSlot slot;
  slot.install(notifier);
  EXPECT_EQ(&slot.current(), notifier.get());
  // Installing null brings the unavailable notifier back, so current() still has something to
  // refer to.
  slot.install(nullptr);
  EXPECT_FALSE(slot.current().available());
  QDBusConnection::disconnectFromBus(QStringLiteral("bm-none"));
}

TEST(NotifierTest, PostsAndHearsResponsesOverTheBus) {
  test::PrivateBus privateBus;
  if (privateBus.address.isEmpty()) GTEST_SKIP() << privateBus.problem;
  const QString address = privateBus.address;

  auto serviceBus = QDBusConnection::connectToBus(address, QStringLiteral("bm-service"));
  FakeNotifications service;
  // ExportAllSlots is what makes GetCapabilities and Notify callable. The object is registered
  // before the name, so nobody can find the name without the object behind it.
  ASSERT_TRUE(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                        QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

  DBusNotifier notifier(QDBusConnection::connectToBus(address, QStringLiteral("bm-client")));
  ASSERT_TRUE(notifier.available());
  std::vector<std::pair<std::string, std::string>> responses;
  notifier.setResponseHandler(
      [&](const std::string& id, const std::string& action) { responses.emplace_back(id, action); });
  notifier.post(
      {"bm.lowdisk-1", "Low disk", "Only 9 GB left", "bm.lowdisk", {{"bm.review", "Review"}, {"bm.keep", "Keep"}}});
  ASSERT_TRUE(test::waitUntil([&] { return !service.posted.isEmpty(); }));
  EXPECT_EQ(service.posted[0].summary, "Low disk");
  // Actions travel as one flat list of key and label in turn, so two pairs become four strings.
  EXPECT_EQ(service.posted[0].actions, (QStringList{"bm.review", "Review", "bm.keep", "Keep"}));
  // The server finds the app's name and icon through its desktop entry.
  EXPECT_EQ(service.posted[0].appName, "Brindlemoor");
  EXPECT_EQ(service.posted[0].icon, "org.brindlemoor.Brindlemoor");
  EXPECT_EQ(service.posted[0].hints.value("desktop-entry").toString(), "org.brindlemoor.Brindlemoor");
  EXPECT_EQ(service.posted[0].hints.value("x-brindlemoor-category").toString(), "bm.lowdisk");

  auto emitSignal = [&](const QString& name, const QVariantList& arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"), name);
    signal.setArguments(arguments);
    // The signals leave through the connection that owns the service name, so they carry the
    // sender a client expects of that service.
    serviceBus.send(signal);
  };
  // Give the reply with the notification's number time to arrive first.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  // The fake gave its first notification the number 101, so 999 belongs to nothing posted here and
  // must leave no trace in the responses.
  emitSignal(QStringLiteral("ActionInvoked"), {uint(999), QStringLiteral("bm.review")});  // not ours
  emitSignal(QStringLiteral("ActionInvoked"), {uint(101), QStringLiteral("bm.review")});
  // In the notification protocol the reason 2 means that the user dismissed it; the handler hears
  // it as the action "dismiss".
  emitSignal(QStringLiteral("NotificationClosed"), {uint(101), uint(2)});
  ASSERT_TRUE(test::waitUntil([&] { return responses.size() >= 2; }));
  EXPECT_EQ(responses, (std::vector<std::pair<std::string, std::string>>{{"bm.lowdisk-1", "bm.review"},
                                                                         {"bm.lowdisk-1", "dismiss"}}));
  QDBusConnection::disconnectFromBus(QStringLiteral("bm-service"));
  QDBusConnection::disconnectFromBus(QStringLiteral("bm-client"));
}

// A file or app name in a notification is shown as it is, never read as
// markup (or a link) by a server that renders markup in bodies.
TEST(NotifierTest, SendsBodiesAsPlainText) {
  test::PrivateBus privateBus;
  if (privateBus.address.isEmpty()) GTEST_SKIP() << privateBus.problem;
  const QString body = QStringLiteral("Moved <a href=\"https://x.test\">Tom & Jerry</a> <b>now</b>");
  struct Case {
    QStringList capabilities;
    QString expected;
  };
  // A server that announces body-markup would read the tags, so the body goes out with &, <, > and
  // quotes as entities. A server without it would show those entities literally, so there the text
  // goes out unchanged.
  const Case cases[] = {
      {{"body", "body-markup", "body-hyperlinks", "actions"},
       "Moved &lt;a href=&quot;https://x.test&quot;&gt;Tom &amp; Jerry&lt;/a&gt; &lt;b&gt;now&lt;/b&gt;"},
      {{"body", "actions"}, body},
  };
  auto serviceBus = QDBusConnection::connectToBus(privateBus.address, QStringLiteral("bm-service"));
  FakeNotifications service;
  ASSERT_TRUE(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                        QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
  int round = 0;
  for (const Case& c : cases) {
    service.capabilities = c.capabilities;
    service.posted.clear();
    // Connection names hold for the whole process, and connectToBus returns the existing
    // connection for a name in use, so each round takes a new one.
    const QString clientName = QStringLiteral("bm-client-%1").arg(++round);
    {
      // The inner scope ends the notifier before its connection is closed by name below.
      DBusNotifier notifier(QDBusConnection::connectToBus(privateBus.address, clientName));
      ASSERT_TRUE(notifier.available());
      notifier.post({"work-1", "Moved <b>2</b>", body.toStdString(), "", {}});
      ASSERT_TRUE(test::waitUntil([&] { return !service.posted.isEmpty(); }));
      EXPECT_EQ(service.posted[0].summary.toStdString(), "Moved <b>2</b>");  // the summary is never markup
      EXPECT_EQ(service.posted[0].body.toStdString(), c.expected.toStdString())
          << c.capabilities.join(' ').toStdString();
    }
    QDBusConnection::disconnectFromBus(clientName);
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("bm-service"));
}

}  // namespace
}  // namespace bm

#include "NotifierTest.moc"
