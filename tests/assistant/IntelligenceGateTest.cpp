/*
 * Checks a gate that lets two pieces of work run at once and queues the rest. acquire runs its
 * callback at once if a slot is free; otherwise a later release runs it and hands the slot over,
 * so the running count doesn't dip. A waiter can be cancelled only until it gets its slot.
 */
#include <gtest/gtest.h>

#include "assistant/IntelligenceGate.h"

namespace bm {
namespace {

TEST(IntelligenceGateTest, TwoGoAtOnceAndTheRestInArrivalOrder) {
  IntelligenceGate gate;
  std::vector<int> order;
  // i is captured by value because callbacks 3 and 4 run after the loop, when a reference to it
  // would dangle.
  for (int i = 1; i <= 4; ++i) gate.acquire([&order, i] { order.push_back(i); });
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(gate.running(), 2);
  EXPECT_EQ(gate.waiting(), 2u);
  gate.release();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3})) << "the slot passed straight on";
  EXPECT_EQ(gate.running(), 2);
  gate.acquire([&order] { order.push_back(5); });  // a newcomer queues behind 4
  gate.release();
  gate.release();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
  gate.release();
  EXPECT_EQ(gate.running(), 1);
  gate.release();
  gate.release();  // one too many: never below zero
  EXPECT_EQ(gate.running(), 0);
}

TEST(IntelligenceGateTest, ACancelledWaiterLeavesWithoutASlot) {
  IntelligenceGate gate;
  std::vector<int> order;
  gate.acquire([&] { order.push_back(1); });
  gate.acquire([&] { order.push_back(2); });
  auto third = gate.acquire([&] { order.push_back(3); });
  gate.acquire([&] { order.push_back(4); });
  EXPECT_TRUE(gate.cancel(third));
  EXPECT_FALSE(gate.cancel(third));
  EXPECT_EQ(gate.running(), 2);
  // With 3 gone from the queue, this slot goes to 4.
  gate.release();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 4}));
  auto holder = gate.acquire([&] { order.push_back(5); });
  gate.release();  // hands the slot to 5
  EXPECT_FALSE(gate.cancel(holder)) << "a waiter that got its slot keeps it";
  EXPECT_EQ(gate.running(), 2);
}

}  // namespace
}  // namespace bm
