/*
 * These tests run the service for leftovers of departed apps against a temporary home, with a
 * journal and a clock that the test controls. Each one puts files in place, asks for a plan, and
 * hands the plan's entries and its nonce back to the service to be moved. They then compare the
 * outcome, the disk and the journal, including when an item or the nonce no longer matches the
 * plan.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "apps/AppsTestSupport.h"
#include "apps/LeftoverScanner.h"
#include "apps/UninstallService.h"
#include "base/LstatIdentityToken.h"
#include "fs/PathPolicy.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

struct UninstallServiceTest : ::testing::Test {
  test::AppsWorld world;
  // Members are built in the order they are declared, so world has to stay above both this
  // reference and the service, which draw on it.
  test::AppHome& fixture = world.fixture;
  UninstallService service{world.environment()};

  std::map<std::string, std::string> tokensOf(const LeftoverScanResult& scan) {
    std::map<std::string, std::string> tokens;
    for (const Leftover& leftover : scan.leftovers) tokens[leftover.path] = *lstatIdentityToken(leftover.path);
    return tokens;
  }
  UninstallService::JournalRequest uninstallEntry(const InstalledApp& app) {
    return {"Uninstalled " + app.name, JournalEntry::Kind::uninstall, "Its data"};
  }
};

struct LeftBehindTest : UninstallServiceTest {};

TEST_F(LeftBehindTest, ADepartedAppsLeftoversAreFoundNamedAndMoved) {
  fixture.keep("org.gone.editor", "autostart", 4096);
  fixture.keep("org.gone.editor", "flatpak_data", 40960);
  fixture.keep("org.gone.editor", "cache", 8192);
  fixture.keep("net.other.tool", "flatpak_data", 4096);

  // The editor's three items add up to 53248 bytes against 4096 for the other tool, and the editor
  // is expected first.
  const LeftBehindPlan plan = service.planLeftBehind({});
  EXPECT_TRUE(plan.complete);
  ASSERT_EQ(plan.apps.size(), 2u);
  const LeftBehindApp& editor = plan.apps[0];
  EXPECT_EQ(editor.id, "org.gone.editor");
  EXPECT_EQ(editor.name, "Editor");
  EXPECT_EQ(editor.nameSource, LeftBehindApp::NameSource::appId);
  ASSERT_EQ(editor.entries.size(), 3u);
  EXPECT_EQ(editor.entries.front().locationId, "flatpak_data");  // largest first
  EXPECT_EQ(plan.apps[1].id, "net.other.tool");

  // The nonce ties these entries to the plan they came from. All three moves go into a single
  // journal entry, so they are recorded together.
  UninstallService::RecycleOutcome outcome = service.recycleLeftBehind(
      editor.entries, plan.nonce,
      UninstallService::JournalRequest{"Leftovers of Editor", JournalEntry::Kind::leftovers, "Leftovers"});
  EXPECT_TRUE(outcome.notes.empty());
  EXPECT_EQ(outcome.movedPaths.size(), 3u);
  for (const OrphanLeftoverEntry& entry : editor.entries) EXPECT_FALSE(test::pathExists(entry.path));
  ASSERT_TRUE(outcome.journalEntryID);
  EXPECT_EQ(world.journal.entry(*outcome.journalEntryID)->items.size(), 3u);
}

TEST_F(LeftBehindTest, AnItemReplacedBetweenPlanAndMoveStays) {
  const std::string prefs = fixture.keep("org.gone.editor", "autostart", 4096);
  const std::string cache = fixture.keep("org.gone.editor", "flatpak_data", 40960);
  const LeftBehindPlan plan = service.planLeftBehind({});
  ASSERT_EQ(plan.apps.size(), 1u);
  ::rename(cache.c_str(), fixture.tree().path("kept-aside").c_str());
  // The new folder has the same path and size as the planned one, so only its identity can give it
  // away. The old folder was renamed rather than deleted: it still exists, so its inode number
  // cannot be handed to the replacement.
  fixture.keep("org.gone.editor", "flatpak_data", 40960);
  // A fresh item could also be held back for having changed too recently. Moving the clock on
  // leaves the changed identity as the reason under test.
  world.now = world.now.addingSeconds(86400);  // the replacement is a day old by then

  UninstallService::RecycleOutcome outcome = service.recycleLeftBehind(
      plan.apps[0].entries, plan.nonce,
      UninstallService::JournalRequest{"Leftovers of Editor", JournalEntry::Kind::leftovers, "Leftovers"});
  using Note = UninstallService::Note;
  const std::string folder = fixture.home() + "/.var/app/org.gone.editor";
  // One refused item does not stop the rest: the folder stays with a note while the autostart item
  // still moves.
  EXPECT_EQ(outcome.notes, (std::vector<Note>{{Note::Kind::changed, folder, {}, {}, {}}}));
  EXPECT_TRUE(test::pathExists(cache));
  EXPECT_FALSE(test::pathExists(prefs));
  EXPECT_EQ(outcome.movedPaths.size(), 1u);

  // An older plan's entries move nothing and open no entry.
  const size_t entries = world.journal.entries().size();
  // The entries are the same as before and only the nonce differs, so the refusal comes from the
  // nonce. The journal count taken just before shows that a refused move leaves no empty entry
  // behind.
  UninstallService::RecycleOutcome stale = service.recycleLeftBehind(
      plan.apps[0].entries, "another-look", UninstallService::JournalRequest{"x", JournalEntry::Kind::leftovers, "y"});
  EXPECT_TRUE(stale.movedPaths.empty());
  EXPECT_EQ(stale.notes.front(), (Note{Note::Kind::olderLook, folder, {}, {}, {}}));
  EXPECT_EQ(world.journal.entries().size(), entries);
}

}  // namespace
}  // namespace bm
