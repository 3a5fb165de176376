#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <iterator>
#include <new>

#include "support/SignalCounter.h"
#include "support/WaitUntil.h"
#include "vault/qt/TrashPresence.h"

namespace bm {
namespace {

using test::SignalCounter;
using test::waitUntil;

TrashedItem item(const std::string& name, bool restored = false) {
  TrashedItem made;
  made.originalPath = "/home/u/" + name;
  made.trashPath = "/trash/files/" + name;
  made.identityToken = "7:" + name;
  made.restored = restored;
  return made;
}

JournalEntry entry(std::vector<TrashedItem> items) {
  JournalEntry made;
  made.id = Uuid::random();
  made.items = std::move(items);
  return made;
}

// The Trash as a map of path to identity, read with a count.
struct FakeTrash {
  std::map<std::string, std::string> identities;
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
  IdentityReader reader() {
    return [this, reads = reads](const std::string& path) -> std::optional<std::string> {
      ++*reads;
      const auto found = identities.find(path);
      if (found == identities.end()) return std::nullopt;
      return found->second;
    };
  }
};

TEST(TrashPresence, AnswersFromTheWorkerAndReadsNothingWhenAsked) {
  FakeTrash trash;
  trash.identities = {{"/trash/files/a", "7:a"}, {"/trash/files/c", "9:other"}};
  // The first item was put back; the second is gone; the third is present.
  const JournalEntry present = entry({item("gone"), item("a")});
  const JournalEntry emptied = entry({item("c")});
  const JournalEntry allBack = entry({item("d", true)});
  TrashPresence presence(trash.reader(), [](std::function<void()> task) { task(); });
  SignalCounter changed(&presence, &TrashPresence::changed);

  EXPECT_EQ(presence.stillInTrash(present), std::nullopt);
  EXPECT_EQ(presence.stillInTrash(allBack), false);
  presence.refresh({present, emptied, allBack}, false);
  ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
  EXPECT_EQ(presence.stillInTrash(present), true);
  EXPECT_EQ(presence.stillInTrash(emptied), false);
  const int reads = *trash.reads;
  EXPECT_EQ(reads, 3);  // gone, a, c; the entry that is all back costs nothing
  for (int i = 0; i < 100; ++i) presence.stillInTrash(present);
  EXPECT_EQ(*trash.reads, reads);

  // Known answers are not asked again; a changed set of restored items is.
  presence.refresh({present, emptied, allBack}, false);
  EXPECT_EQ(*trash.reads, reads);
  JournalEntry partly = present;
  partly.items[1].restored = true;
  partly.items.push_back(item("a2"));
  trash.identities["/trash/files/a2"] = "7:a2";
  EXPECT_EQ(presence.stillInTrash(partly), std::nullopt);
  presence.refresh({partly, emptied}, false);
  ASSERT_TRUE(waitUntil([&] { return changed.count() == 2; }));
  EXPECT_EQ(presence.stillInTrash(partly), true);
  EXPECT_EQ(*trash.reads, reads + 2);

  // The Trash changed: everything is read again.
  trash.identities.clear();
  presence.refresh({partly, emptied}, true);
  ASSERT_TRUE(waitUntil([&] { return changed.count() == 3; }));
  EXPECT_EQ(presence.stillInTrash(partly), false);
}

TEST(TrashPresence, AnOlderLookDoesNotOverwriteANewerOne) {
  FakeTrash trash;
  trash.identities = {{"/trash/files/a", "7:a"}};
  std::deque<std::function<void()>> tasks;
  TrashPresence presence(trash.reader(), [&](std::function<void()> task) { tasks.push_back(std::move(task)); });
  const JournalEntry one = entry({item("a")});
  presence.refresh({one}, true);  // sees a in the Trash, but lands last
  trash.identities.clear();
  presence.refresh({one}, true);
  ASSERT_EQ(tasks.size(), 2u);
  tasks[0]();
  tasks[1]();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(presence.stillInTrash(one), false);
}

TEST(TrashPresence, ANewerLookAlsoAnswersWhatTheOlderOneWasAsked) {
  FakeTrash trash;
  trash.identities = {{"/trash/files/a", "7:a"}, {"/trash/files/b", "7:b"}};
  std::deque<std::function<void()>> tasks;
  TrashPresence presence(trash.reader(), [&](std::function<void()> task) { tasks.push_back(std::move(task)); });
  const JournalEntry one = entry({item("a")});
  const JournalEntry two = entry({item("b")});
  presence.refresh({one}, false);
  presence.refresh({one, two}, false);  // only two is new
  ASSERT_EQ(tasks.size(), 2u);
  tasks[1]();
  tasks[0]();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(presence.stillInTrash(one), true);
  EXPECT_EQ(presence.stillInTrash(two), true);
}

TEST(TrashPresence, AnswersAfterThePresenceWentAreDropped) {
  FakeTrash trash;
  trash.identities["/trash/files/a"] = "7:a";
  std::function<void()> later;
  // The presence lives in memory the test owns, so what its landing would
  // write after it went shows there.
  alignas(TrashPresence) unsigned char place[sizeof(TrashPresence)];
  auto* presence =
      new (place) TrashPresence(trash.reader(), [&](std::function<void()> task) { later = std::move(task); });
  presence->refresh({entry({item("a")})}, true);
  presence->~TrashPresence();
  std::memset(place, 0xA5, sizeof place);
  ASSERT_TRUE(later);
  EXPECT_EQ(*trash.reads, 0);  // nothing was read while the presence lived
  later();
  EXPECT_EQ(*trash.reads, 1);  // the answer was made after it went
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  // Its landing was dropped: nothing touched the memory the presence had.
  EXPECT_TRUE(std::all_of(std::begin(place), std::end(place), [](unsigned char byte) { return byte == 0xA5; }));
}

}  // namespace
}  // namespace bm
