#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/SingleInstance.h"
#include "platform/UniqueFd.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "vault/ReclaimJournal.h"

namespace bm {
namespace {

constexpr const char* kLaunch = "BM_SINGLE_INSTANCE_LAUNCH";
constexpr const char* kStateFolder = "BM_SINGLE_INSTANCE_STATE";
// How many requests to reopen a first launch waits for before it ends.
constexpr const char* kRequests = "BM_SINGLE_INSTANCE_REQUESTS";
constexpr const char* kInsideBus = "BM_SINGLE_INSTANCE_INSIDE_BUS";
// Set: a launch that runs writes one item into the journal of the state folder.
constexpr const char* kWrites = "BM_SINGLE_INSTANCE_WRITES";
constexpr const char* kSuffix = "singleinstancetest";
constexpr const char* kSocketName = "brindlemoor-singleinstancetest.socket";

const char* roleName(SingleInstance::Role role) {
  switch (role) {
    case SingleInstance::Role::primary:
      return "primary";
    case SingleInstance::Role::secondary:
      return "secondary";
    case SingleInstance::Role::alone:
      return "alone";
    case SingleInstance::Role::refused:
      return "refused";
  }
  return "";
}

// Not a test of its own: the body of a launch that the tests below start as
// a separate process.
TEST(SingleInstanceChild, Launch) {
  if (!qEnvironmentVariableIsSet(kLaunch)) GTEST_SKIP() << "runs only as a child of the single-instance tests";
  SingleInstance instance(kSuffix, qEnvironmentVariable(kStateFolder));
  const SingleInstance::Role role = instance.claim();
  std::printf("role %s\n", roleName(role));
  std::fflush(stdout);
  if (role == SingleInstance::Role::primary && qEnvironmentVariableIsSet(kWrites)) {
    // As the app does: its journal, written while it runs.
    ReclaimJournal journal(qEnvironmentVariable(kStateFolder).toStdString() + "/journal.json");
    journal.load();
    if (journal.writerRefusal()) {
      std::printf("journal refused\n");
    } else {
      const Uuid entry = journal.beginEntry("Launch", JournalEntry::Kind::findings);
      journal.appendItems({TrashedItem{"/home/u/x", "/t/x", 1, "1:1", "g", false, std::nullopt}}, entry);
      std::printf(journal.lastSaveError() ? "journal failed\n" : "wrote\n");
    }
    std::fflush(stdout);
  }
  const int expected = qEnvironmentVariableIntValue(kRequests);
  if (role != SingleInstance::Role::primary || expected == 0) return;
  QEventLoop loop;
  int requests = 0;
  QObject::connect(&instance, &SingleInstance::reopenRequested, &loop, [&] {
    if (++requests == expected) loop.quit();
  });
  QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
  loop.exec();
  std::printf("reopened %d\n", requests);
  std::fflush(stdout);
}

std::unique_ptr<QProcess> launch(QProcessEnvironment environment, int requests) {
  auto process = std::make_unique<QProcess>();
  environment.insert(kLaunch, "1");
  environment.insert(kRequests, QString::number(requests));
  process->setProcessEnvironment(environment);
  process->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SingleInstanceChild.Launch"});
  return process;
}

QString outputOf(QProcess& process) {
  process.waitForFinished(90'000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Runs a first launch, then (once the first has its role, and
// `whileFirstRuns` has looked at it) a second; returns what each printed.
std::pair<QString, QString> twoLaunches(const QProcessEnvironment& environment,
                                        const std::function<void()>& whileFirstRuns = {}) {
  std::unique_ptr<QProcess> first = launch(environment, 1);
  QString firstOutput;
  while (!firstOutput.contains(QRegularExpression("role \\w+\n")) &&
         (first->state() != QProcess::NotRunning || first->bytesAvailable() > 0)) {
    first->waitForReadyRead(1000);
    firstOutput += QString::fromUtf8(first->readAllStandardOutput());
  }
  if (whileFirstRuns) whileFirstRuns();
  std::unique_ptr<QProcess> second = launch(environment, 0);
  const QString secondOutput = outputOf(*second);
  return {firstOutput + outputOf(*first), secondOutput};
}

void expectOneReopenedByTheOther(const std::pair<QString, QString>& outputs) {
  const auto& [first, second] = outputs;
  EXPECT_TRUE(first.contains("role primary")) << first.toStdString();
  EXPECT_TRUE(first.contains("reopened 1")) << first.toStdString();
  EXPECT_TRUE(second.contains("role secondary")) << second.toStdString();
}

// Starts `count` launches at once; the first of them waits for the
// others' requests. Returns the number of launches in each role and the
// requests the first one got.
struct Tally {
  int primary = 0;
  int secondary = 0;
  int other = 0;
  int reopened = 0;
  QString outputs;
};

Tally simultaneousLaunches(const QProcessEnvironment& environment, int count) {
  std::vector<std::unique_ptr<QProcess>> launches;
  for (int i = 0; i < count; ++i) launches.push_back(launch(environment, count - 1));
  Tally tally;
  for (auto& process : launches) {
    const QString output = outputOf(*process);
    tally.outputs += output;
    if (output.contains("role primary")) {
      ++tally.primary;
      const QRegularExpressionMatch reopened = QRegularExpression("reopened (\\d+)").match(output);
      if (reopened.hasMatch()) tally.reopened = reopened.captured(1).toInt();
    } else if (output.contains("role secondary")) {
      ++tally.secondary;
    } else {
      ++tally.other;
    }
  }
  return tally;
}

// A home for the launches: a private state folder, a private runtime
// folder, a temporary folder, and no session bus unless the test runs
// inside one.
struct Fixture {
  test::TempTree tree{"bm-instance-"};
  std::string state = tree.dir("state", 0700);
  std::string runtime = tree.dir("runtime", 0700);
  std::string temporary = tree.dir("tmp", 01777);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  UniqueFd squatter;  // a listener that is not a Brindlemoor

  explicit Fixture(bool withBus = false) {
    if (!withBus)
      environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QString::fromStdString(tree.path("no-bus")));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    environment.insert("TMPDIR", QString::fromStdString(temporary));
    environment.insert(kStateFolder, QString::fromStdString(state));
  }
};

std::string socketIn(const std::string& folder) {
  return folder + "/" + kSocketName;
}

bool isSocket(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

UniqueFd listenerAt(const std::string& path) {
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 4) != 0)
    ADD_FAILURE() << "cannot listen at " << path;
  return listener;
}

// Runs the calling test again in a child process inside a private session
// bus of its own; true when this process is already that child.
bool insidePrivateBus(const char* testName) {
  if (qEnvironmentVariableIsSet(kInsideBus)) return true;
  QProcess bus;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kInsideBus, "1");
  bus.setProcessEnvironment(environment);
  bus.start("dbus-run-session", {"--", QCoreApplication::applicationFilePath(), QString("--gtest_filter=") + testName});
  if (!bus.waitForStarted(10'000)) {
    ADD_FAILURE() << "dbus-run-session is not installed";
    return false;
  }
  EXPECT_TRUE(bus.waitForFinished(200'000));
  EXPECT_EQ(bus.exitCode(), 0) << bus.readAll().toStdString();
  return false;
}

TEST(SingleInstanceTest, ASecondLaunchOnTheSessionBusReopensTheFirst) {
  if (!insidePrivateBus("SingleInstanceTest.ASecondLaunchOnTheSessionBusReopensTheFirst")) return;
  Fixture fixture(true);
  expectOneReopenedByTheOther(twoLaunches(fixture.environment));
}

TEST(SingleInstanceTest, WithoutABusASocketDoesTheSame) {
  Fixture fixture;
  expectOneReopenedByTheOther(
      twoLaunches(fixture.environment, [&] { EXPECT_TRUE(isSocket(socketIn(fixture.runtime))); }));
  EXPECT_FALSE(test::pathExists(socketIn(fixture.runtime))) << "the first removes its socket when it ends";
}

void expectOneOfTwentyRuns(const Fixture& fixture) {
  const Tally tally = simultaneousLaunches(fixture.environment, 20);
  EXPECT_EQ(tally.primary, 1) << tally.outputs.toStdString();
  EXPECT_EQ(tally.secondary, 19) << tally.outputs.toStdString();
  EXPECT_EQ(tally.other, 0) << tally.outputs.toStdString();
  EXPECT_EQ(tally.reopened, 19) << tally.outputs.toStdString();
}

TEST(SingleInstanceTest, OfTwentySimultaneousLaunchesOneRunsAndHearsTheOthers) {
  Fixture fixture;
  expectOneOfTwentyRuns(fixture);
}

TEST(SingleInstanceTest, OfTwentySimultaneousLaunchesOnABusOneRunsAndHearsTheOthers) {
  if (!insidePrivateBus("SingleInstanceTest.OfTwentySimultaneousLaunchesOnABusOneRunsAndHearsTheOthers")) return;
  Fixture fixture(true);
  expectOneOfTwentyRuns(fixture);
}

// Whatever was left or put where the socket or the lock goes, one launch
// runs, the other reopens it, and nothing outside the user's private
// folders is used.
TEST(SingleInstanceTest, WhatLiesAtTheSocketOrTheLockNeverLetsASecondInstanceRun) {
  struct Case {
    const char* name;
    // False when the set-up cannot be made here.
    std::function<bool(Fixture&)> setUp;
    // Where the first listens: the runtime folder, else the state folder.
    bool listensInRuntime;
  };
  const Case cases[] = {
      {"a plain file at the socket's name",
       [](Fixture& f) { return !f.tree.file("runtime/" + std::string(kSocketName), "x").empty(); }, true},
      {"an empty folder at the socket's name",
       [](Fixture& f) { return !f.tree.dir("runtime/" + std::string(kSocketName)).empty(); }, true},
      {"a folder with a file at the socket's name",
       [](Fixture& f) { return !f.tree.file("runtime/" + std::string(kSocketName) + "/kept", "x").empty(); }, false},
      {"a socket left by a launch that ended",
       [](Fixture& f) {
         listenerAt(socketIn(f.runtime));
         return isSocket(socketIn(f.runtime));
       },
       true},
      {"a listener of another program at the socket's name",
       [](Fixture& f) {
         f.squatter = listenerAt(socketIn(f.runtime));
         return f.squatter.valid();
       },
       true},
      {"no runtime folder",
       [](Fixture& f) {
         f.environment.remove("XDG_RUNTIME_DIR");
         return true;
       },
       false},
      {"a runtime folder others may write to", [](Fixture& f) { return ::chmod(f.runtime.c_str(), 0777) == 0; }, false},
      {"a runtime folder others may read", [](Fixture& f) { return ::chmod(f.runtime.c_str(), 0755) == 0; }, false},
      {"a runtime folder of another user",
       [](Fixture& f) { return ::geteuid() == 0 && ::chown(f.runtime.c_str(), 65534, 65534) == 0; }, false},
      {"a link at the lock's name",
       [](Fixture& f) {
         return !f.tree.file("elsewhere/target", "kept").empty() &&
                !f.tree.symlink(f.tree.path("elsewhere/target"), "state/instance-" + std::string(kSuffix) + ".lock")
                     .empty();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fixture;
    if (!c.setUp(fixture)) {
      std::printf("not tried here: %s\n", c.name);
      continue;
    }
    expectOneReopenedByTheOther(twoLaunches(fixture.environment, [&] {
      EXPECT_EQ(isSocket(socketIn(fixture.runtime)), c.listensInRuntime);
      EXPECT_EQ(isSocket(socketIn(fixture.state)), !c.listensInRuntime);
    }));
    if (fixture.squatter) {
      UniqueFd peer(::accept4(fixture.squatter.get(), nullptr, nullptr, SOCK_CLOEXEC));
      EXPECT_FALSE(peer.valid()) << "the other program was never asked";
    }
    if (test::pathExists(fixture.tree.path("elsewhere/target"))) {
      EXPECT_EQ(test::readFile(fixture.tree.path("elsewhere/target")), "kept");
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fixture.temporary)) {
      EXPECT_EQ(entry.path().filename().string().find("brindlemoor"), std::string::npos) << entry.path();
    }
  }
}

// Two launches that would both write the journal, under each set-up of
// the state folder: a folder of the user's that others could use is made
// private and one launch runs; where the folder or the lock file is not the
// user's, no launch runs and nothing is written.
TEST(SingleInstanceTest, NeverTwoWritersWhateverTheStateFolder) {
  const std::string lockName = "instance-" + std::string(kSuffix) + ".lock";
  struct Case {
    const char* name;
    std::function<bool(Fixture&)> setUp;  // false when it cannot be made here
    bool runs;                            // one launch runs (else none does)
  };
  const Case cases[] = {
      {"a private folder", [](Fixture&) { return true; }, true},
      {"a folder its group may write to", [](Fixture& f) { return ::chmod(f.state.c_str(), 0775) == 0; }, true},
      {"a folder anyone may write to", [](Fixture& f) { return ::chmod(f.state.c_str(), 0777) == 0; }, true},
      {"a lock file others may read", [&](Fixture& f) { return !f.tree.file("state/" + lockName, "", 0644).empty(); },
       true},
      {"a folder of another user",
       [](Fixture& f) { return ::geteuid() == 0 && ::chown(f.state.c_str(), 65534, 65534) == 0; }, false},
      {"a lock file of another user (after a run with sudo)",
       [&](Fixture& f) {
         const std::string lock = f.tree.file("state/" + lockName, "", 0600);
         return ::geteuid() == 0 && ::chown(lock.c_str(), 65534, 65534) == 0;
       },
       false},
      {"a journal lock of another user",
       [](Fixture& f) {
         const std::string lock = f.tree.file("state/journal.lock", "", 0600);
         return ::geteuid() == 0 && ::chown(lock.c_str(), 65534, 65534) == 0;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fixture;
    if (!c.setUp(fixture)) {
      std::printf("not tried here: %s\n", c.name);
      continue;
    }
    fixture.environment.insert(kWrites, "1");
    const Tally tally = simultaneousLaunches(fixture.environment, 2);
    const std::string outputs = tally.outputs.toStdString();
    const int wrote = static_cast<int>(tally.outputs.count("wrote"));
    if (c.runs) {
      EXPECT_EQ(tally.primary, 1) << outputs;
      EXPECT_EQ(tally.secondary, 1) << outputs;
      EXPECT_EQ(wrote, 1) << outputs;
      struct stat status {};
      ASSERT_EQ(::stat(fixture.state.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 077, 0u) << "the state folder is made private";
      ReclaimJournal journal(fixture.state + "/journal.json");
      journal.load();
      EXPECT_EQ(journal.entries().size(), 1u);
    } else {
      EXPECT_TRUE(tally.outputs.contains("refused")) << outputs;
      EXPECT_EQ(tally.primary, tally.outputs.count("journal refused")) << outputs;
      EXPECT_EQ(wrote, 0) << outputs;
      EXPECT_FALSE(test::pathExists(fixture.state + "/journal.json"));
    }
  }
}

// The running instance reads each peer as it speaks: peers that connect and
// say nothing hold up neither the window nor the next launch's request.
TEST(SingleInstanceTest, SilentPeersHoldUpNothing) {
  Fixture fixture;
  const std::optional<QByteArray> runtimeBefore =
      qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? std::optional(qgetenv("XDG_RUNTIME_DIR")) : std::nullopt;
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(fixture.runtime));
  SingleInstance instance("idlepeers", QString::fromStdString(fixture.state));
  ASSERT_EQ(instance.claim(), SingleInstance::Role::primary);
  int reopened = 0;
  QObject::connect(&instance, &SingleInstance::reopenRequested, [&] { ++reopened; });
  const std::string socket = fixture.runtime + "/brindlemoor-idlepeers.socket";
  auto connectPeer = [&] {
    UniqueFd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return peer;
  };
  std::vector<UniqueFd> silent;
  for (int i = 0; i < 10; ++i) silent.push_back(connectPeer());
  UniqueFd garbled = connectPeer();
  ASSERT_EQ(::send(garbled.get(), "reopen now please\n", 18, MSG_NOSIGNAL), 18);
  // A request may come in pieces.
  UniqueFd asking = connectPeer();
  ASSERT_EQ(::send(asking.get(), "reo", 3, MSG_NOSIGNAL), 3);
  ASSERT_TRUE(test::waitUntil([&] {
    char byte;
    return ::recv(garbled.get(), &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;  // let go
  }));
  EXPECT_EQ(reopened, 0);
  ASSERT_EQ(::send(asking.get(), "pen\n", 4, MSG_NOSIGNAL), 4);
  ASSERT_TRUE(test::waitUntil([&] { return reopened == 1; }));
  // Heard while every silent peer is still connected, none of them waited for.
  for (const UniqueFd& peer : silent) {
    char byte;
    EXPECT_EQ(::recv(peer.get(), &byte, 1, MSG_DONTWAIT | MSG_PEEK), -1);
    EXPECT_EQ(errno, EAGAIN);
  }
  if (runtimeBefore)
    qputenv("XDG_RUNTIME_DIR", *runtimeBefore);
  else
    qunsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace bm
