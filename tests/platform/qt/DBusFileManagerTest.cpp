#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QMutex>
#include <QThread>

#include "PrivateBus.h"
#include "platform/FileManager.h"
#include "platform/qt/DBusFileManager.h"

namespace bm {
namespace {

// A stand-in file manager; it answers on its own thread, since the revealer
// waits for the answer.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  QStringList shown() {
    QMutexLocker lock(&mutex_);
    return shown_;
  }

 public slots:
  void ShowItems(const QStringList& uris, const QString&) {
    QMutexLocker lock(&mutex_);
    shown_ += uris;
  }

 private:
  QMutex mutex_;
  QStringList shown_;
};

// The file manager is given each path's exact bytes: a name that is no UTF-8
// is not turned into another, nonexistent one.
TEST(DBusFileManagerTest, ShowsItemsByTheirExactBytes) {
  test::PrivateBus privateBus;
  if (privateBus.address.isEmpty()) GTEST_SKIP() << privateBus.problem;
  QThread serviceThread;
  serviceThread.start();
  auto serviceBus = QDBusConnection::connectToBus(privateBus.address, QStringLiteral("bm-files-service"));
  FakeFileManager service;
  service.moveToThread(&serviceThread);
  ASSERT_TRUE(serviceBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &service,
                                        QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
  FileManager files;
  installDBusFileManagerRevealer(files, QDBusConnection::connectToBus(privateBus.address, QStringLiteral("bm-files")));

  const std::vector<std::string> paths{"/home/u/caf\xC3\xA9 #1", "/home/u/bad\xFF\xFE name%"};
  EXPECT_EQ(files.reveal(paths), std::nullopt);
  EXPECT_EQ(service.shown().join(' ').toStdString(),
            "file:///home/u/caf%C3%A9%20%231 file:///home/u/bad%FF%FE%20name%25");

  files.setRevealer({});
  serviceThread.quit();
  serviceThread.wait();
  QDBusConnection::disconnectFromBus(QStringLiteral("bm-files-service"));
  QDBusConnection::disconnectFromBus(QStringLiteral("bm-files"));
}

}  // namespace
}  // namespace bm

#include "DBusFileManagerTest.moc"
