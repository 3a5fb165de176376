/*
 * Runs the folder picker against a fake portal on a private message bus and checks that the chosen
 * folder comes back as a plain path. OpenFile notes the request path, and respond() later signals
 * the answer from that same path, so the two must run in that order. The test makes one pass for
 * each kind of path, and in both the fallback picker must stay unasked.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

#include "app/PortalFolderPicker.h"
#include "platform/qt/PrivateBus.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

// A file chooser portal that answers on the request path its caller asked
// for or, like portals older than handle tokens, on a path of its own.
class FakeFileChooser : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

 public:
  FakeFileChooser(QDBusConnection bus, bool ownPaths) : bus_(std::move(bus)), ownPaths_(ownPaths) {}

  // The answer: a folder chosen. Sent again on each call, since the caller
  // listens only from some moment on.
  void respond() {
    // The test polls this from before the call has arrived, and until OpenFile has run there is no
    // path to signal from.
    if (path_.isEmpty()) return;
    QDBusMessage response = QDBusMessage::createSignal(path_, "org.freedesktop.portal.Request", "Response");
    // Code 0 reports success. The escaped space shows that the URI is decoded: "Chosen%20one" must
    // arrive as "Chosen one".
    response << 0u << QVariantMap{{"uris", QStringList{"file:///home/u/Chosen%20one"}}};
    bus_.send(response);
  }

 public slots:
  QDBusObjectPath OpenFile(const QString&, const QString&, const QVariantMap& options) {
    // A unique bus name such as ":1.42" becomes "1_42", because an object path element may hold
    // neither a colon nor a dot.
    const QString caller = message().service().mid(1).replace('.', '_');
    path_ = ownPaths_ ? QStringLiteral("/org/freedesktop/portal/desktop/request/old/1")
                      : QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                            .arg(caller, options.value("handle_token").toString());
    return QDBusObjectPath(path_);
  }

 private:
  QDBusConnection bus_;
  bool ownPaths_;
  QString path_;
};

struct NeverAskedFallback : FolderPicker {
  int asked = 0;
  void pickFolder(const FolderPanel&, Completion done) override {
    // Answering at once ends the wait even when the fallback is wrongly asked, so the count and
    // the path checks report it.
    ++asked;
    done(std::nullopt);
  }
};

TEST(PortalFolderPickerTest, HearsTheAnswerWhereverThePortalSendsIt) {
  test::PrivateBus privateBus;
  if (privateBus.address.isEmpty()) GTEST_SKIP() << privateBus.problem;
  for (const bool ownPaths : {false, true}) {
    SCOPED_TRACE(ownPaths ? "a path of its own" : "the token's path");
    const QString serviceName = QStringLiteral("bm-portal-service-%1").arg(ownPaths);
    const QString callerName = QStringLiteral("bm-portal-caller-%1").arg(ownPaths);
    QDBusConnection serviceBus = QDBusConnection::connectToBus(privateBus.address, serviceName);
    FakeFileChooser portal(serviceBus, ownPaths);
    ASSERT_TRUE(serviceBus.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceBus.registerService("org.freedesktop.portal.Desktop"));

    auto fallback = std::make_shared<NeverAskedFallback>();
    PortalFolderPicker picker(fallback, QDBusConnection::connectToBus(privateBus.address, callerName));
    // The outer optional tells whether the completion ran, the inner one what it answered, so a
    // cancelled pick still counts as an answer.
    std::optional<std::optional<std::string>> chosen;
    picker.pickFolder(FolderPanel{"Choose a folder", "", "Choose", "/home/u"},
                      [&](std::optional<std::string> folder) { chosen = std::move(folder); });
    ASSERT_TRUE(test::waitUntil([&] {
      portal.respond();
      return chosen.has_value();
    }));
    EXPECT_EQ(*chosen, std::optional<std::string>("/home/u/Chosen one"));
    EXPECT_EQ(fallback->asked, 0);

    // The next pass registers the same service name from another connection, so this one gives it
    // up first.
    serviceBus.unregisterService("org.freedesktop.portal.Desktop");
    QDBusConnection::disconnectFromBus(serviceName);
    QDBusConnection::disconnectFromBus(callerName);
  }
}

}  // namespace
}  // namespace bm

#include "PortalFolderPickerTest.moc"
