#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "jobs/qt/WorkCenter.h"
#include "vault/qt/PutBackQueue.h"

namespace bm {
namespace {

TEST(PutBackQueue, RunsOfOneEntryWaitTheirTurn) {
  PutBackQueue queue;
  const Uuid a = Uuid::random(), b = Uuid::random();
  std::vector<std::string> started;
  std::map<std::string, std::function<void()>> finish;
  auto run = [&](const std::string& name) {
    return [&, name](std::function<void()> finished) {
      started.push_back(name);
      finish[name] = finished;
    };
  };
  int changes = 0;
  QObject::connect(&queue, &PutBackQueue::puttingBackChanged, [&] { ++changes; });
  queue.run(a, run("a1"));
  queue.run(a, run("a2"));
  queue.run(b, run("b1"));
  EXPECT_EQ(started, (std::vector<std::string>{"a1", "b1"}));
  EXPECT_TRUE(queue.isPuttingBack(a));
  EXPECT_EQ(changes, 2);  // a and b began

  finish["a1"]();
  finish["a1"]();  // a second call changes nothing
  EXPECT_EQ(started, (std::vector<std::string>{"a1", "b1", "a2"}));
  EXPECT_TRUE(queue.isPuttingBack(a));
  finish["a2"]();
  EXPECT_FALSE(queue.isPuttingBack(a));
  EXPECT_TRUE(queue.isPuttingBack(b));
  EXPECT_EQ(changes, 3);

  // A run that finishes at once lets the next one start at once.
  queue.run(b, [&](std::function<void()> finished) {
    started.push_back("b2");
    finished();
  });
  finish["b1"]();
  EXPECT_EQ(started.back(), "b2");
  EXPECT_FALSE(queue.isPuttingBack(b));
}

TEST(PutBackQueue, AFinishAfterTheQueueWentDoesNothing) {
  std::function<void()> finish;
  {
    PutBackQueue queue;
    queue.run(Uuid::random(), [&](std::function<void()> finished) { finish = finished; });
  }
  finish();
}

// Every caller that shows its Put Back in one work center shares one queue.
TEST(PutBackQueue, AWorkCenterHasOneQueue) {
  WorkCenter center;
  WorkCenter other;
  EXPECT_EQ(&PutBackQueue::of(center), &PutBackQueue::of(center));
  EXPECT_NE(&PutBackQueue::of(center), &PutBackQueue::of(other));
}

}  // namespace
}  // namespace bm
