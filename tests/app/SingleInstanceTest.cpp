#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <cstdio>

#include "app/SingleInstance.h"
#include "support/TempTree.h"

namespace bm {
namespace {

constexpr const char* kRole = "BM_SINGLE_INSTANCE_ROLE";
constexpr const char* kInsideBus = "BM_SINGLE_INSTANCE_INSIDE_BUS";
constexpr const char* kSuffix = "singleinstancetest";

const char* roleName(SingleInstance::Role role) {
  switch (role) {
    case SingleInstance::Role::primary:
      return "primary";
    case SingleInstance::Role::secondary:
      return "secondary";
    case SingleInstance::Role::alone:
      return "alone";
  }
  return "";
}

// Not a test of its own: the body of a launch that the tests below start as
// a separate process.
TEST(SingleInstanceChild, Launch) {
  const QString role = qEnvironmentVariable(kRole);
  if (role.isEmpty()) GTEST_SKIP() << "runs only as a child of the single-instance tests";
  SingleInstance instance(kSuffix);
  std::printf("role %s\n", roleName(instance.claim()));
  std::fflush(stdout);
  if (role != "first") return;
  QEventLoop loop;
  bool reopened = false;
  QObject::connect(&instance, &SingleInstance::reopenRequested, &loop, [&] {
    reopened = true;
    loop.quit();
  });
  QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
  loop.exec();
  std::printf("%s\n", reopened ? "reopened" : "never reopened");
  std::fflush(stdout);
}

QProcess* launch(const QString& role, const QProcessEnvironment& base) {
  auto* process = new QProcess;
  QProcessEnvironment environment = base;
  environment.insert(kRole, role);
  process->setProcessEnvironment(environment);
  process->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SingleInstanceChild.Launch"});
  return process;
}

// Runs a first and a second launch; returns what each printed.
std::pair<QString, QString> twoLaunches(const QProcessEnvironment& environment) {
  std::unique_ptr<QProcess> first(launch("first", environment));
  // The first must hold the name before the second starts.
  while (!first->readAllStandardOutput().isEmpty() || first->state() != QProcess::NotRunning) {
    if (first->canReadLine() || first->waitForReadyRead(60'000)) break;
  }
  QString firstOutput = QString::fromUtf8(first->readAll());
  std::unique_ptr<QProcess> second(launch("second", environment));
  second->waitForFinished(60'000);
  first->waitForFinished(60'000);
  firstOutput += QString::fromUtf8(first->readAll());
  return {firstOutput, QString::fromUtf8(second->readAll())};
}

TEST(SingleInstanceTest, ASecondLaunchOnTheSessionBusReopensTheFirst) {
  if (!qEnvironmentVariableIsSet(kInsideBus)) {
    // Again, inside a private session bus of its own.
    QProcess bus;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kInsideBus, "1");
    bus.setProcessEnvironment(environment);
    bus.start("dbus-run-session", {"--", QCoreApplication::applicationFilePath(),
                                   "--gtest_filter=SingleInstanceTest.ASecondLaunchOnTheSessionBusReopensTheFirst"});
    if (!bus.waitForStarted(10'000)) GTEST_SKIP() << "dbus-run-session is not installed";
    ASSERT_TRUE(bus.waitForFinished(120'000));
    EXPECT_EQ(bus.exitCode(), 0) << bus.readAll().toStdString();
    return;
  }
  const auto [first, second] = twoLaunches(QProcessEnvironment::systemEnvironment());
  EXPECT_TRUE(first.contains("role primary")) << first.toStdString();
  EXPECT_TRUE(second.contains("role secondary")) << second.toStdString();
  EXPECT_TRUE(first.contains("reopened")) << first.toStdString();
  EXPECT_FALSE(first.contains("never reopened")) << first.toStdString();
}

TEST(SingleInstanceTest, WithoutABusASocketDoesTheSame) {
  test::TempTree runtime{"bm-runtime-"};
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QString::fromStdString(runtime.path("no-bus")));
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.root()));
  const auto [first, second] = twoLaunches(environment);
  EXPECT_TRUE(first.contains("role primary")) << first.toStdString();
  EXPECT_TRUE(second.contains("role secondary")) << second.toStdString();
  EXPECT_TRUE(first.contains("reopened")) << first.toStdString();
  EXPECT_FALSE(first.contains("never reopened")) << first.toStdString();

  // A socket left behind by a launch that ended is taken over.
  std::unique_ptr<QProcess> again(launch("second", environment));
  again->waitForFinished(60'000);
  EXPECT_TRUE(QString::fromUtf8(again->readAll()).contains("role primary"));
}

}  // namespace
}  // namespace bm
