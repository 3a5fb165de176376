/*
 * Checks that QueuedOnce gathers many requests into one later run, and that a cancel or the end of
 * its owner drops the run. The tests count runs in an int outside the Owner and call finishTurn()
 * in place of a running event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <memory>

#include "platform/qt/QueuedOnce.h"

namespace bm {
namespace {

struct Owner : QObject {
  explicit Owner(int& runs) : runs(runs) {}
  int& runs;
  std::function<void()> during;
  // Declared last and so destroyed first, while the runs and during its function uses still exist.
  QueuedOnce refresh{this, [this] {
                       ++runs;
                       if (during) during();
                     }};
};

// Delivers the queued calls of all objects, which the null receiver stands for, and leaves other
// kinds of events waiting.
void finishTurn() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

TEST(QueuedOnceTest, ManyRequestsOfOneTurnRunOnceAfterIt) {
  int runs = 0;
  Owner owner(runs);
  owner.refresh.request();
  owner.refresh.request();
  owner.refresh.request();
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(owner.refresh.isQueued());
  finishTurn();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(owner.refresh.isQueued());
  owner.refresh.request();
  finishTurn();
  EXPECT_EQ(runs, 2);
}

TEST(QueuedOnceTest, ACancelledRunIsDroppedAndALaterRequestQueuesAgain) {
  int runs = 0;
  Owner owner(runs);
  owner.refresh.request();
  owner.refresh.cancel();
  finishTurn();
  EXPECT_EQ(runs, 0);
  owner.refresh.request();
  finishTurn();
  EXPECT_EQ(runs, 1);
}

TEST(QueuedOnceTest, ARequestWhileItRunsRunsInALaterTurn) {
  int runs = 0;
  Owner owner(runs);
  owner.during = [&] {
    // Only the first run asks again; without the condition each run would queue another.
    if (runs == 1) owner.refresh.request();
  };
  owner.refresh.request();
  QCoreApplication::sendPostedEvents(&owner, QEvent::MetaCall);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(owner.refresh.isQueued());
  finishTurn();
  EXPECT_EQ(runs, 2);
}

TEST(QueuedOnceTest, NothingRunsOnceTheOwnerIsGone) {
  int runs = 0;
  auto owner = std::make_unique<Owner>(runs);
  owner->refresh.request();
  owner.reset();
  finishTurn();
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace bm
