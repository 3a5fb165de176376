#include <gtest/gtest.h>

#include "base/ByteFormat.h"
#include "disk/ActivityEvent.h"
#include "disk/qt/ActivitySources.h"
#include "kit/BMButton.h"
#include "kit/BMText.h"
#include "kit/BMVirtualRows.h"
#include "platform/DateText.h"
#include "platform/FreedesktopTrash.h"
#include "platform/PreferenceStore.h"
#include "screens/home/ActivityRows.h"
#include "screens/home/ActivityView.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "vault/ReclaimJournal.h"
#include "vault/Recycle.h"
#include "vault/qt/PutBack.h"
#include "vault/qt/TrashPresence.h"
#include "vault/qt/WorkCenter.h"

namespace bm {
namespace {

constexpr uint64_t kGiB = 1024ULL * 1024 * 1024;

class NoSources : public ActivitySources {
 public:
  std::vector<FolderSnapshot> snapshots;
  const std::vector<FolderSnapshot>& folderSnapshots() const override { return snapshots; }
  const std::vector<DepartedApp>& departedApps() const override { return departed_; }

 private:
  std::vector<DepartedApp> departed_;
};

// A journal whose items went through a real fixture Trash, and the page over it.
class ActivityViewTest : public ::testing::Test {
 protected:
  void SetUp() override { dateText::setLocaleForTesting("en_US", "UTC"); }

  Uuid reclaim(const std::vector<std::string>& names) {
    const Uuid entry = journal.beginEntry("Findings", JournalEntry::Kind::findings);
    for (const std::string& name : names) {
      const std::string path = tree.file("home/" + name, name);
      const RecycleOutcome outcome = recycleURLs({path}, trash);
      EXPECT_EQ(outcome.moved.size(), 1u);
      journal.appendItems(trashedItemsFromMoves(outcome.moved, {{path, 100}}, "Findings", {}), entry);
    }
    return entry;
  }

  std::unique_ptr<ActivityView> makeView() {
    ActivityView::Environment env;
    env.putBack = [this](ReclaimJournal& j, const Uuid& entry, const std::optional<std::string>& group,
                         ActivityView::PutBackDone done) { putBack(j, entry, group, std::move(done), center, trash); };
    env.now = [] { return Date::now(); };
    env.presence = &presence;
    auto view = std::make_unique<ActivityView>(
        journal, sources, preferences, nullptr, [](BMSection) {}, env);
    view->resize(900, 700);
    view->rebuildNow();
    return view;
  }

  test::TempTree tree;
  FreedesktopTrash trash{tree.path("data/Trash")};
  ReclaimJournal journal{tree.path("support/journal.json")};
  WorkCenter center;
  NoSources sources;
  PreferenceStore preferences{tree.path("preferences.json")};
  TrashPresence presence{{}, [](std::function<void()> task) { task(); }};
};

TEST_F(ActivityViewTest, PutBackFromThePageAndTheResultCardAtOnceRestoresEachItemOnce) {
  const Uuid entry = reclaim({"a.iso", "b.mov", "c.zip"});
  auto view = makeView();

  view->startPutBack(entry, std::nullopt);
  // The result card's model asks for the same entry while the page's run goes.
  std::optional<PutBackSummary> card;
  putBack(
      journal, entry, std::nullopt, [&](const PutBackSummary& s) { card = s; }, center, trash);

  ASSERT_TRUE(test::waitUntil([&] { return card.has_value() && view->note(entry).has_value(); }));
  EXPECT_EQ(*view->note(entry), "Put back 3 items (300 B).");
  // The second run found everything back and reports nothing that failed.
  EXPECT_EQ(card->restoredCount, 0);
  EXPECT_TRUE(card->skippedPaths.empty());
  for (const char* name : {"a.iso", "b.mov", "c.zip"})
    EXPECT_EQ(test::readFile(tree.path(std::string("home/") + name)), name);
  EXPECT_EQ(journal.entry(entry)->remainingCount(), 0);
  EXPECT_FALSE(journal.isPuttingBack(entry));
}

TEST_F(ActivityViewTest, AnItemThatCannotGoBackIsNamedWithItsReason) {
  const Uuid entry = reclaim({"a.iso", "b.mov"});
  tree.file("home/b.mov", "someone else's");
  auto view = makeView();

  view->startPutBack(entry, std::nullopt);
  ASSERT_TRUE(test::waitUntil([&] { return view->note(entry).has_value(); }));
  EXPECT_EQ(*view->note(entry),
            "Put back 1 item (100 B). 1 stayed in the Trash: b.mov \u2014 an item with that name is already there.");
  EXPECT_EQ(test::readFile(tree.path("home/b.mov")), "someone else's");
}

TEST(ActivityOutcomeLine, CountsBytesAndWhatStayed) {
  struct Case {
    PutBackSummary summary;
    QString line;
  };
  auto summary = [](int64_t n, uint64_t bytes, std::vector<std::string> skipped, std::vector<std::string> reasons) {
    PutBackSummary s;
    s.restoredCount = n;
    s.restoredBytes = bytes;
    s.skippedPaths = std::move(skipped);
    s.skippedReasons = std::move(reasons);
    return s;
  };
  const std::vector<Case> cases = {
      {summary(3, 1610612736, {}, {}),
       "Put back 3 items (" + QString::fromStdString(formatByteCount(1610612736)) + ")."},
      {summary(1200, 0, {}, {}), "Put back 1200 items (0 B)."},
      {summary(0, 0, {"/h/a", "/h/b"}, {}),
       "Put back 0 items (0 B). 2 stayed in the Trash: something now sits where they were, or the Trash was "
       "emptied."},
      {summary(0, 0, {"/h/a", "/h/b", "/h/c", "/h/d", "/h/e"}, {"r1", "r2", "r3", "r4", "r5"}),
       "Put back 0 items (0 B). 5 stayed in the Trash: a \u2014 r1; b \u2014 r2; c \u2014 r3; 2 more."},
  };
  for (const Case& c : cases) EXPECT_EQ(putBackOutcomeLine(c.summary), c.line);
}

TEST(ActivityEventRowTest, MarkupInAFolderNameShowsAsText) {
  dateText::setLocaleForTesting("en_US", "UTC");
  const Date now = Date::now();
  const std::string name = "**Raw** <b>takes</b> [x](y) _z_";
  using Folder = FolderSnapshot::Folder;
  const std::vector<FolderSnapshot> snapshots = {
      {now.addingSeconds(-3 * 86400), FolderSnapshot::Source::scan, {Folder(name, std::nullopt, "/h/raw", kGiB)}},
      {now.addingSeconds(-3600), FolderSnapshot::Source::scan, {Folder(name, std::nullopt, "/h/raw", 3 * kGiB)}}};
  const std::vector<ActivityEvent> events = ActivityEvent::growthEvents(snapshots, now);
  ASSERT_EQ(events.size(), 1u);

  ActivityEventRow row({});
  row.resize(800, 80);
  row.bind({events[0], {}, false});
  const QString shown = row.titleText()->text();
  EXPECT_TRUE(shown.startsWith(QString::fromStdString(name) + " grew ")) << shown.toStdString();
  EXPECT_FALSE(shown.contains("**+")) << shown.toStdString();
}

}  // namespace
}  // namespace bm
