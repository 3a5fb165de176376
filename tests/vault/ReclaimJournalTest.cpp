/*
 * Exercises the journal of trashed items against a real journal.json: what a save writes, what a
 * load accepts, prunes or sets aside, and which of several journals may write. Most tests begin an
 * entry, append items to it, which triggers the save, and open a second journal on the same path
 * to see what reached the disk. That second journal can read while the first still lives, but the
 * lock beside the file lets just one of them write, so tests that need a new writer must release
 * the old one first. Failures come back as text from lastSaveError and writerRefusal while the
 * entries stay in memory. The last test covers the function that turns finished moves into journal
 * items.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/Base64.h"
#include "support/HostileFiles.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"
#include "vault/JournalLabels.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

constexpr double day = 86'400;

// Builds a record without touching the disk: the paths need not exist and the identity token is a
// fixed text, since the journal tests compare records and not the files they name.
TrashedItem item(std::string original, std::string trash, uint64_t bytes, std::string group = "g",
                 std::optional<std::string> target = std::nullopt) {
  TrashedItem i;
  i.originalPath = std::move(original);
  i.trashPath = std::move(trash);
  i.bytes = bytes;
  i.identityToken = "1:2";
  i.group = std::move(group);
  i.targetID = std::move(target);
  return i;
}

// Joins its arguments into the JSON unescaped, so a caller can pass a malformed date, id or item
// list on purpose; any quoting inside them is the caller's job.
std::string entryJson(const std::string& id, const std::string& date, const std::string& kind = "sweep",
                      const std::string& items = R"([{"originalPath":"/a","trashPath":"/t/a","bytes":1,)"
                                                 R"("identityToken":"1:2","group":"g","restored":false}])") {
  return R"({"id":")" + id + R"(","date":")" + date + R"(","title":"T","kind":")" + kind + R"(","items":)" + items +
         "}";
}

// Holds one journal path whose support folder does not exist at first, so a test sees whether the
// journal creates it or lays it out itself beforehand.
class ReclaimJournalTest : public ::testing::Test {
 protected:
  // Each call makes a separate journal on the same path and loads it, as a restarted app would.
  // Without a given time the clock reads the fixture's now at each call, so the journal must not
  // outlive the fixture.
  std::unique_ptr<ReclaimJournal> open(std::optional<Date> at = std::nullopt) {
    auto journal = std::make_unique<ReclaimJournal>(path, [this, at] { return at.value_or(now); });
    journal->load();
    return journal;
  }
  void writeFile(const std::string& text) { tree.file("support/journal.json", text); }
  // The folder is checked first because directory_iterator throws when it is missing. The rfind
  // call with position 0 matches only names that start with the prefix.
  std::vector<std::string> movedAside() {
    std::vector<std::string> found;
    if (!test::pathExists(tree.path("support"))) return found;
    for (const auto& e : std::filesystem::directory_iterator(tree.path("support")))
      if (e.path().filename().string().rfind("journal.json.unreadable-", 0) == 0) found.push_back(e.path());
    return found;
  }

  // The tree comes before path because path is computed from it.
  test::TempTree tree;
  std::string path = tree.path("support/journal.json");
  // This second is 2027-01-15T08:00:00Z, the text FirstAppendWritesTheFile looks for. It has no
  // fraction, so an entry dated with it compares equal after a save and a load.
  Date now = Date::fromSeconds(1'800'000'000);
};

TEST_F(ReclaimJournalTest, FirstAppendWritesTheFile) {
  auto journal = open();
  EXPECT_TRUE(journal->entries().empty());
  int notified = 0;
  journal->addObserver([&] { ++notified; });
  const Uuid id = journal->beginEntry("sweep", JournalEntry::Kind::sweep);
  EXPECT_EQ(notified, 1);
  EXPECT_FALSE(test::pathExists(path));  // opening an entry does not save
  journal->appendItems({item("/home/u/a b", "/home/u/.local/share/Trash/files/a b", 10)}, id);
  EXPECT_EQ(notified, 2);
  ASSERT_TRUE(test::pathExists(path));
  const std::string text = test::readFile(path);
  EXPECT_NE(text.find(R"("id":")" + id.uuidString() + "\""), std::string::npos) << text;
  // The file spells slashes as "\/", so the search for the path below has to carry the backslashes
  // too. The optional target fields are left out entirely when there is no target, and the whole
  // file is a single line.
  EXPECT_NE(text.find(R"("date":"2027-01-15T08:00:00Z")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("originalPath":"\/home\/u\/a b")"), std::string::npos) << text;
  EXPECT_EQ(text.find("targetBytes"), std::string::npos);
  EXPECT_EQ(text.find("targetID"), std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);

  auto again = open();
  ASSERT_EQ(again->entries().size(), 1u);
  // Compares the whole entry, so a field that was saved but not read back, or the reverse, shows
  // up here.
  EXPECT_EQ(again->entries()[0], journal->entries()[0]);
  EXPECT_FALSE(journal->lastSaveError());
  EXPECT_TRUE(journal->totalAllocatedSize().has_value());
}

// An entry without items exists in memory but is not written: after the one real append the
// journal still holds two entries, while a reload finds just the one that has an item.
TEST_F(ReclaimJournalTest, EmptyEntriesAndEmptyAppends) {
  auto journal = open();
  const Uuid kept = journal->beginEntry("Kept", JournalEntry::Kind::findings);
  const Uuid empty = journal->beginEntry("Empty", JournalEntry::Kind::findings);
  int notified = 0;
  journal->addObserver([&] { ++notified; });
  // Neither an empty list for a known entry nor an item for an unknown id changes anything, so
  // observers stay quiet and no file appears.
  journal->appendItems({}, kept);
  journal->appendItems({item("/x", "/t/x", 1)}, Uuid::random());
  EXPECT_EQ(notified, 0);
  EXPECT_FALSE(test::pathExists(path));

  journal->appendItems({item("/x", "/t/x", 1)}, kept);
  EXPECT_EQ(journal->entries().size(), 2u);
  ASSERT_EQ(journal->nonEmptyEntries().size(), 1u);
  EXPECT_EQ(journal->nonEmptyEntries()[0].id, kept);
  EXPECT_TRUE(journal->entry(empty).has_value());
  auto again = open();
  ASSERT_EQ(again->entries().size(), 1u);
  EXPECT_EQ(again->entries()[0].id, kept);
}

// The age limit is 90 days and includes its edge: c, exactly 7,776,000 seconds old, stays, while
// a, one second older, is dropped. Entry e is recent enough but has no items, so it goes as well.
TEST_F(ReclaimJournalTest, LoadPrunesAndSortsNewestFirst) {
  const std::string a = "00000000-0000-4000-8000-00000000000A";
  const std::string b = "00000000-0000-4000-8000-00000000000B";
  const std::string c = "00000000-0000-4000-8000-00000000000C";
  const std::string d = "00000000-0000-4000-8000-00000000000D";
  const std::string e = "00000000-0000-4000-8000-00000000000E";
  // Counts back from the same clock that open() gives the journal, so the ages are exact and do
  // not drift with the real time.
  auto at = [&](double secondsAgo) { return now.addingSeconds(-secondsAgo).iso8601(); };
  writeFile("[" + entryJson(a, at(90 * day + 1)) + "," + entryJson(b, at(89 * day)) + "," + entryJson(c, at(90 * day)) +
            "," + entryJson(d, at(1)) + "," + entryJson(e, at(1), "sweep", "[]") + "," +
            entryJson("00000000-0000-4000-8000-00000000000F", at(89 * day)) + "]");
  auto journal = open();
  std::vector<std::string> ids;
  for (const JournalEntry& entry : journal->entries()) ids.push_back(entry.id.uuidString());
  // d newest; b and F share a date and keep their file order; c sits exactly at the cutoff.
  EXPECT_EQ(ids, (std::vector<std::string>{d, b, "00000000-0000-4000-8000-00000000000F", c}));
  // Dropping old or empty entries is normal upkeep and does not make the file count as unreadable.
  EXPECT_TRUE(movedAside().empty());
}

// One bad field is enough to reject the whole file: the cases after the first are valid JSON with
// a single flaw in an otherwise good entry. The load alone leaves the file in place, and the first
// save moves it aside, so its bytes survive under the new name.
TEST_F(ReclaimJournalTest, CorruptFileIsMovedAsideAndTheAppGoesOn) {
  struct Case {
    const char* what;
    std::string text;
  };
  const std::string id = "00000000-0000-4000-8000-00000000000A";
  const Case cases[] = {
      {"not JSON", "{{{"},
      {"unknown kind", "[" + entryJson(id, now.iso8601(), "compress") + "]"},
      {"item without group",
       "[" +
           entryJson(id, now.iso8601(), "sweep",
                     R"([{"originalPath":"/a","trashPath":"/t","bytes":1,"identityToken":"","restored":false}])") +
           "]"},
      {"negative bytes",
       "[" +
           entryJson(
               id, now.iso8601(), "sweep",
               R"([{"originalPath":"/a","trashPath":"/t","bytes":-1,"identityToken":"","group":"g","restored":false}])") +
           "]"},
      {"malformed date", "[" + entryJson(id, "yesterday") + "]"},
      {"malformed id", "[" + entryJson("42", now.iso8601()) + "]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case moved aside, because the check below expects exactly one such
    // file.
    for (const std::string& old : movedAside()) std::filesystem::remove(old);
    writeFile(c.text);
    auto journal = open();
    EXPECT_TRUE(journal->entries().empty());
    EXPECT_EQ(test::readFile(path), c.text);  // nothing written yet
    const Uuid fresh = journal->beginEntry("New", JournalEntry::Kind::findings);
    journal->appendItems({item("/n", "/t/n", 5)}, fresh);
    EXPECT_FALSE(journal->lastSaveError());
    const auto aside = movedAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::readFile(aside[0]), c.text);
    // The first journal is still open here, so this one cannot write, but reading is enough to
    // show that the new file is sound.
    ASSERT_EQ(open()->entries().size(), 1u);
  }
}

// A journal.json that is no small regular file, or JSON nested beyond any
// journal, is never read whole: the journal starts empty and the file is
// moved aside before the first save.
TEST_F(ReclaimJournalTest, AHostileFileIsMovedAsideUnread) {
  for (test::Hostile kind : test::kHostileFiles) {
    SCOPED_TRACE(test::nameOf(kind));
    for (const std::string& old : movedAside()) std::filesystem::remove(old);
    // The previous round left a good journal at this path, which has to go before the next hostile
    // file can be made there.
    std::filesystem::remove(path);
    tree.dir("support");
    test::makeHostile(kind, path);
    // The journal lives only inside the callback, so its lock is released before the disk is
    // examined; the checks that follow rely on what is in the folder and not on the journal's
    // memory.
    ASSERT_TRUE(test::finishesWithoutWaiting(path, [&] {
      auto journal = open();
      EXPECT_TRUE(journal->entries().empty());
      journal->appendItems({item("/n", "/t/n", 5)}, journal->beginEntry("New", JournalEntry::Kind::findings));
      EXPECT_FALSE(journal->lastSaveError());
    }));
    EXPECT_EQ(movedAside().size(), 1u);
    EXPECT_EQ(open()->entries().size(), 1u);
  }
}

// Journals written before titles and groups were ids hold their English:
// they read as the ids, and what is written from then on holds only ids.
TEST_F(ReclaimJournalTest, EnglishTitlesAndGroupsOfOldFilesReadAsLabels) {
  // The one digit in id completes the UUID and also names the paths, so entry "1" holds an item
  // from "/a1". The raw strings keep the "\/" escapes, which JSON reads as plain slashes.
  const auto entry = [](const std::string& id, const std::string& title, const std::string& kind,
                        const std::string& group) {
    return R"({"id":"00000000-0000-4000-8000-00000000000)" + id + R"(","date":"2027-01-15T07:00:00Z","title":")" +
           title + R"(","kind":")" + kind + R"(","items":[{"originalPath":"\/a)" + id + R"(","trashPath":"\/t\/a)" +
           id + R"(","bytes":1,"identityToken":"1:2","group":")" + group + R"(","restored":false}]})";
  };
  writeFile("[" + entry("1", "Sweep", "sweep", "Developer junk") + "," +
            entry("2", "Space Map", "findings", "Space Map") + "," +
            entry("3", "Suggested by Claude Code", "findings", "Suggested by Claude Code") + "," +
            entry("4", "Suggested by your assistant", "findings", "Suggested by your assistant") + "," +
            entry("5", "Uninstalled Foo: the editor", "uninstall", "Its data") + "," +
            entry("6", "Data of Bar", "leftovers", "Its data") + "," +
            entry("7", "Large & old files", "findings", "Large & old files") + "," +
            entry("8", "Caches", "caches", "npm cache") + "]");
  auto journal = open();
  // Keyed by the item's original path, because the entries share one date and the test is about
  // their texts, not their order.
  std::map<std::string, std::pair<std::string, std::string>> read;
  for (const JournalEntry& e : journal->entries())
    read[e.items.front().originalPath] = {e.title, e.items.front().group};
  const std::map<std::string, std::pair<std::string, std::string>> expected{
      {"/a1", {"sweep", "developer"}},
      {"/a2", {"spaceMap", "spaceMap"}},
      {"/a3", {"suggestedBy:Claude Code", "suggestedBy:Claude Code"}},
      {"/a4", {"suggestedBy", "suggestedBy"}},
      {"/a5", {"uninstalled:Foo: the editor", "itsData"}},
      {"/a6", {"dataOf:Bar", "itsData"}},
      {"/a7", {"largeOld", "largeOld"}},
      {"/a8", {"Caches", "npm cache"}},  // no label of ours: kept as written
  };
  EXPECT_EQ(read, expected);
  // Only the first colon separates label from name. The name here has a colon of its own, and
  // splitting at the last one would lose "Foo".
  const StoredLabel uninstalled = readJournalLabel("uninstalled:Foo: the editor");
  EXPECT_EQ(uninstalled.label, JournalLabel::uninstalled);
  EXPECT_EQ(uninstalled.name, "Foo: the editor");
  EXPECT_FALSE(readJournalLabel("npm cache").label);

  // The next save writes the ids, and they read back unchanged.
  const Uuid id = journal->beginEntry(journalLabel(JournalLabel::dataOf, "Baz"), JournalEntry::Kind::leftovers);
  journal->appendItems({item("/b", "/t/b", 1, journalLabel(JournalLabel::itsData))}, id);
  const std::string written = test::readFile(path);
  // A save rewrites the old entries too, so no English title may remain from the loaded file. The
  // search is case sensitive: "Sweep" does not match the id "sweep", nor "Uninstalled" the id
  // "uninstalled".
  for (const char* english : {"Sweep", "Developer junk", "Space Map", "Suggested by", "Uninstalled", "Its data"})
    EXPECT_EQ(written.find(english), std::string::npos) << english;
  EXPECT_EQ(open()->entries(), journal->entries());
}

// A null targetID reads the same as a missing one, and the unknown key "extra" is passed over
// instead of making the file unreadable. The restored item no longer counts: of 1 + 2 bytes, 2
// remain in one item, and group "g" is still listed although its remainder is 0.
TEST_F(ReclaimJournalTest, OptionalFieldsDecode) {
  const std::string id = "00000000-0000-4000-8000-00000000000A";
  writeFile(
      "[" +
      entryJson(
          id, "2027-01-15T07:00:00Z", "caches",
          R"([{"originalPath":"/a","trashPath":"/t/a","bytes":1,"identityToken":"","group":"g","restored":true,"targetID":null,"extra":1},)"
          R"({"originalPath":"/b","trashPath":"/t/b","bytes":2,"identityToken":"3:4","group":"h","restored":false,"targetID":"npm"}])") +
      "]");
  auto journal = open();
  ASSERT_EQ(journal->entries().size(), 1u);
  const JournalEntry entry = journal->entries()[0];
  EXPECT_EQ(entry.kind, JournalEntry::Kind::caches);
  EXPECT_FALSE(entry.items[0].targetID);
  EXPECT_EQ(entry.items[1].targetID, "npm");
  EXPECT_FALSE(entry.targetBytes);
  EXPECT_EQ(entry.remainingBytes(), 2u);
  EXPECT_EQ(entry.remainingCount(), 1);
  EXPECT_EQ(entry.groups(), (std::vector<std::string>{"g", "h"}));
  EXPECT_EQ(entry.remainingBytesInGroup("g"), 0u);
  EXPECT_EQ(entry.remainingBytesInGroup("h"), 2u);
}

// Items add up per target across appends: 100 + 50 gives npm 150, and a later 10 makes it 160. The
// 7 bytes of the item without a target are counted nowhere, while an item of 0 bytes still creates
// its key.
TEST_F(ReclaimJournalTest, TargetBytesAndRemainingBytes) {
  auto journal = open();
  const Uuid id = journal->beginEntry("sweep", JournalEntry::Kind::sweep);
  journal->appendItems({item("/a", "/t/a", 100, "g", "npm"), item("/b", "/t/b", 50, "g", "npm"), item("/c", "/t/c", 7)},
                       id);
  EXPECT_EQ(journal->entry(id)->targetBytes, (std::map<std::string, uint64_t>{{"npm", 150}}));
  journal->appendItems({item("/d", "/t/d", 10, "g", "npm"), item("/e", "/t/e", 0, "g", "zero")}, id);
  EXPECT_EQ(journal->entry(id)->targetBytes, (std::map<std::string, uint64_t>{{"npm", 160}, {"zero", 0}}));

  // Remaining bytes are kept just for npm: cargo has no target bytes in this entry, and those of
  // zero are 0.
  journal->setRemainingBytes({{"npm", 40}, {"cargo", 9}, {"zero", 3}}, id);
  EXPECT_EQ(journal->entry(id)->targetRemainingBytes, (std::map<std::string, uint64_t>{{"npm", 40}}));
  auto again = open();
  EXPECT_EQ(again->entry(id)->targetRemainingBytes, (std::map<std::string, uint64_t>{{"npm", 40}}));

  const Uuid plain = journal->beginEntry("findings", JournalEntry::Kind::findings);
  journal->appendItems({item("/f", "/t/f", 1)}, plain);
  const std::string before = test::readFile(path);
  // With the file deleted, any save would bring it back, so its absence below shows that
  // setRemainingBytes wrote nothing.
  std::filesystem::remove(path);
  journal->setRemainingBytes({{"npm", 1}}, plain);
  EXPECT_FALSE(journal->entry(plain)->targetRemainingBytes);
  EXPECT_FALSE(test::pathExists(path));  // no target bytes: nothing saved
  (void)before;
}

// Quotes, backslashes, tabs, newlines and a control character must come back unchanged, in titles
// and targets as well as in paths, or an item could no longer be matched to its file.
TEST_F(ReclaimJournalTest, AwkwardTextsRoundTrip) {
  auto journal = open();
  const Uuid id = journal->beginEntry("Title \"quoted\" \\ back\tslash\x01", JournalEntry::Kind::leftovers);
  TrashedItem odd = item("/home/u/caf\xc3\xa9 \"x\"\n/\\y", "/t/\x7f", 1, "g/h", "t\"1");
  journal->appendItems({odd}, id);
  auto again = open();
  ASSERT_TRUE(again->entry(id));
  EXPECT_EQ(*again->entry(id), *journal->entry(id));

  // Paths that are not UTF-8 keep their exact bytes beside the readable text.
  TrashedItem broken = item("/home/u/bad\xff name", "/t/bad\xfe", 1);
  journal->appendItems({broken}, id);
  EXPECT_EQ(open()->entry(id)->items.back(), broken);
  const nlohmann::json file = nlohmann::json::parse(test::readFile(path));
  // The appended item is the last one of the first entry. JSON text has to be UTF-8, so the stray
  // byte 0xff appears there as U+FFFD (ef bf bd), and the Base64 field is what keeps the real
  // name.
  const nlohmann::json& written = file[0]["items"].back();
  EXPECT_EQ(written["originalPath"], "/home/u/bad\xef\xbf\xbd name");
  EXPECT_EQ(written["originalPathBytes"], base64Encode("/home/u/bad\xff name"));
  EXPECT_EQ(written["trashPathBytes"], base64Encode("/t/bad\xfe"));
  EXPECT_FALSE(file[0]["items"][0].contains("originalPathBytes")) << "UTF-8 paths need no bytes";
}

// The exact bytes stand beside the readable path whenever the text alone
// could not say them: also for a U+FFFD that is part of the name itself.
TEST_F(ReclaimJournalTest, ExactPathBytesTakePrecedenceAndAreOptional) {
  const std::string replacement = "/home/u/odd\xef\xbf\xbd";
  auto journal = open();
  const Uuid id = journal->beginEntry("x", JournalEntry::Kind::findings);
  journal->appendItems({item(replacement, "/t/odd", 1)}, id);
  // This path is valid UTF-8, yet its text looks just like that of a name with a replaced byte, so
  // the exact bytes are written for it too.
  EXPECT_NE(test::readFile(path).find("originalPathBytes"), std::string::npos);
  EXPECT_EQ(open()->entry(id)->items[0].originalPath, replacement);

  const std::string other = "00000000-0000-4000-8000-00000000000B";
  // The object is left open on purpose, so each of the three items can add its own last field and
  // closing brace.
  const std::string base = R"({"originalPath":"\/readable","trashPath":"\/t\/r","bytes":1,"identityToken":"1:2",)"
                           R"("group":"g","restored":false)";
  writeFile("[" +
            entryJson(other, now.iso8601(), "sweep",
                      "[" + base + R"(,"originalPathBytes":")" + base64Encode("/exact\x80") + R"("},)" + base +
                          R"(,"originalPathBytes":"not base64!"},)" + base + "}]") +
            "]");
  // The items are copied out, since the journal returned by open() is gone at the end of this
  // statement. The first item takes its decoded bytes; the second has bytes that are not Base64
  // and falls back to the readable path, as does the third, which has none.
  const auto items = open()->entries().at(0).items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].originalPath, "/exact\x80");
  EXPECT_EQ(items[1].originalPath, "/readable");
  EXPECT_EQ(items[2].originalPath, "/readable");
}

// The clock stands at three quarters of a second past, but the file's date text has no fraction,
// so the reloaded entry is dated 1,800,000,000 exactly.
TEST_F(ReclaimJournalTest, DatesKeepWholeSeconds) {
  auto journal = open(Date::fromSeconds(1'800'000'000.75));
  const Uuid id = journal->beginEntry("x", JournalEntry::Kind::uninstall);
  journal->appendItems({item("/a", "/t/a", 1)}, id);
  EXPECT_EQ(open()->entry(id)->date, Date::fromSeconds(1'800'000'000));
}

// A save under way leaves its temporary beside journal.json. Only the
// journal's one writer takes such a file for what an interrupted save left:
// a second journal of the file (another process) never removes it.
TEST_F(ReclaimJournalTest, OnlyTheWriterClearsWhatAnInterruptedSaveLeft) {
  auto writer = open();
  ASSERT_FALSE(writer->writerRefusal());
  // Laid down after the first writer has loaded, because a journal that gets the lock on loading
  // clears such files, and this one has to survive until the reader has opened.
  const std::string inFlight = tree.file("support/.journal.json.tmp-AbC123", "a save under way");
  auto reader = open();
  ASSERT_TRUE(reader->writerRefusal());
  EXPECT_TRUE(test::pathExists(inFlight)) << "a journal that may not write removed the writer's save";
  // Releasing the writer is enough for the next journal to take the lock, although the reader is
  // still open: a refused journal does not hold it.
  writer.reset();
  auto next = open();
  ASSERT_FALSE(next->writerRefusal());
  EXPECT_FALSE(test::pathExists(inFlight)) << "the writer clears what no save is using any more";
}

// A regular file stands where the journal's folder should be. This stops the save even for root,
// which permission bits would not.
TEST_F(ReclaimJournalTest, AFailedSaveIsReported) {
  tree.file("blocked", "a file where a folder should be");
  ReclaimJournal journal(tree.path("blocked/journal.json"));
  int notified = 0;
  journal.addObserver([&] { ++notified; });
  const Uuid id = journal.beginEntry("x", JournalEntry::Kind::sweep);
  journal.appendItems({item("/a", "/t/a", 1)}, id);
  ASSERT_TRUE(journal.lastSaveError());
  EXPECT_NE(journal.lastSaveError()->find("blocked"), std::string::npos) << *journal.lastSaveError();
  EXPECT_EQ(notified, 3);                          // begin, append, the error
  EXPECT_EQ(journal.entry(id)->items.size(), 1u);  // kept in memory
}

TEST_F(ReclaimJournalTest, BackgroundWritesReportBackThroughThePoster) {
  // Collects the tasks instead of running them, so the test decides when an outcome arrives. It is
  // declared before the journals because their posters refer to it and must not outlive it.
  std::vector<std::function<void()>> posted;
  auto journal = open();
  journal->writeInBackground([&](std::function<void()> task) { posted.push_back(std::move(task)); });
  const Uuid id = journal->beginEntry("x", JournalEntry::Kind::sweep);
  journal->appendItems({item("/a", "/t/a", 1)}, id);
  // Waits for the background write; without it the reload below could run before the file is
  // there.
  journal->flush();
  EXPECT_EQ(open()->entry(id)->items.size(), 1u);
  for (auto& task : posted) task();
  EXPECT_FALSE(journal->lastSaveError());

  // The folder can be made; the write itself fails on the writer's thread (a
  // folder stands where the file should go), and the failure comes back
  // through the poster.
  tree.file("taken/journal.json/inside", "x");
  ReclaimJournal failing(tree.path("taken/journal.json"));
  posted.clear();
  failing.writeInBackground([&](std::function<void()> task) { posted.push_back(std::move(task)); });
  const Uuid other = failing.beginEntry("x", JournalEntry::Kind::sweep);
  failing.appendItems({item("/a", "/t/a", 1)}, other);
  // After the flush the write has been tried, but its outcome is still a queued task. The error
  // becomes visible when that task is run, so code that uses background writes must keep running
  // what is posted.
  failing.flush();
  EXPECT_FALSE(failing.lastSaveError());  // not known before the outcome arrives
  ASSERT_EQ(posted.size(), 1u);
  posted[0]();
  ASSERT_TRUE(failing.lastSaveError());
  EXPECT_NE(failing.lastSaveError()->find(tree.path("taken/journal.json")), std::string::npos)
      << *failing.lastSaveError();
  EXPECT_EQ(test::readFile(tree.path("taken/journal.json/inside")), "x");
  EXPECT_EQ(failing.entry(other)->items.size(), 1u);  // kept in memory
}

// Without a path the journal works in memory alone: entries can be added and listed, there is no
// size to report, and having nowhere to save does not count as an error.
TEST_F(ReclaimJournalTest, InMemoryWithoutAFile) {
  ReclaimJournal journal(std::nullopt);
  journal.load();
  const Uuid id = journal.beginEntry("x", JournalEntry::Kind::sweep);
  journal.appendItems({item("/a", "/t/a", 1)}, id);
  EXPECT_EQ(journal.nonEmptyEntries().size(), 1u);
  EXPECT_FALSE(journal.totalAllocatedSize());
  EXPECT_FALSE(journal.lastSaveError());
}

// One writer at a time, whatever lies in its folder: a second journal of the
// same file, in this process or another, reads it but writes nothing (no
// save, no note, so no move), and says why.
TEST_F(ReclaimJournalTest, ASecondWriterWritesNothing) {
  struct Case {
    const char* name;
    std::function<bool()> setUp;  // false when it cannot be made here
    // False for a lock the first journal cannot take either; then no journal.json is written and
    // the second journal finds no entries.
    bool firstWrites;
  };
  const Case cases[] = {
      {"a private folder", [&] { return !tree.dir("support", 0700).empty(); }, true},
      {"a folder others may write to", [&] { return ::chmod(tree.dir("support").c_str(), 0777) == 0; }, true},
      {"a link at the lock's name",
       [&] { return !tree.symlink(tree.file("elsewhere", "kept"), "support/journal.lock").empty(); }, true},
      {"a folder at the lock's name", [&] { return !tree.dir("support/journal.lock").empty(); }, true},
      {"a lock of another user",
       [&] {
         // Giving a file to another user takes root, so for anyone else this returns false and the
         // case is reported as not tried.
         const std::string lock = tree.file("support/journal.lock", "");
         return ::geteuid() == 0 && ::chown(lock.c_str(), 65534, 65534) == 0;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the folder deletes a link inside it but not the file the link points to, so that
    // file is removed on its own.
    std::filesystem::remove_all(tree.path("support"));
    std::filesystem::remove_all(tree.path("elsewhere"));
    if (!c.setUp()) {
      std::printf("not tried here: %s\n", c.name);
      continue;
    }
    auto first = open();
    const Uuid kept = first->beginEntry("First", JournalEntry::Kind::findings);
    first->appendItems({item("/home/u/a", "/t/a", 1)}, kept);
    EXPECT_EQ(first->writerRefusal().has_value(), !c.firstWrites);
    // An absent file counts as empty text, so the comparisons below also notice a file that
    // appears where there was none.
    const std::string before = test::pathExists(path) ? test::readFile(path) : "";

    auto second = open();
    ASSERT_TRUE(second->writerRefusal());
    EXPECT_EQ(second->entries().size(), c.firstWrites ? 1u : 0u) << "it still reads";
    const Uuid entry = second->beginEntry("Second", JournalEntry::Kind::findings);
    second->appendItems({item("/home/u/b", "/t/b", 1)}, entry);
    ASSERT_TRUE(second->lastSaveError());
    EXPECT_EQ(second->lastSaveError(), second->writerRefusal());
    uint64_t batch = 0;
    // A true result here means the note was refused with a reason. Moves are noted before they are
    // made, so a caller that gets a reason must not go on to move anything.
    EXPECT_TRUE(second->noteMovesAhead(
        entry, {MoveAhead{"/home/u/c", "1:3", 1, std::nullopt, "g", "/t", "c", ".bm-x-0.part", "[Trash Info]\n"}},
        batch));
    EXPECT_EQ(test::pathExists(path) ? test::readFile(path) : "", before);
    EXPECT_FALSE(test::pathExists(tree.path("support/journal.pending")));
    if (test::pathExists(tree.path("elsewhere"))) {
      EXPECT_EQ(test::readFile(tree.path("elsewhere")), "kept");
    }

    // Another process is refused the same way.
    const pid_t child = ::fork();
    // The child leaves through _exit, so it runs no destructors: the copies of the fixture and
    // journals it got from the fork must not clean up the tree the parent is still using. Its exit
    // status is the only answer it gives, 0 when it was both refused and told of the save error.
    if (child == 0) {
      ReclaimJournal other(path);
      other.load();
      const Uuid id = other.beginEntry("Other", JournalEntry::Kind::findings);
      other.appendItems({item("/home/u/d", "/t/d", 1)}, id);
      ::_exit(other.writerRefusal() && other.lastSaveError() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(test::pathExists(path) ? test::readFile(path) : "", before);

    // Once the first is gone, the next writer may write.
    first.reset();
    second.reset();
    if (c.firstWrites) {
      auto next = open();
      EXPECT_FALSE(next->writerRefusal());
    }
  }
}

// A journal that could not take the writer's lock tries again at each
// save: once the other writer is gone it writes, unless journal.json was
// written since it was refused; what it holds would then replace that
// record, so it never writes and says so (no more trying).
TEST_F(ReclaimJournalTest, ALaterSaveTakesTheLockUnlessTheFileChangedMeanwhile) {
  struct Case {
    const char* name;
    // Decides the outcome: it says whether the file changes between the second journal's load and
    // its first save.
    bool firstWritesMeanwhile;
  };
  for (const Case c : {Case{"the first wrote nothing meanwhile", false}, Case{"the first wrote meanwhile", true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(tree.path("support"));
    auto first = open();
    const Uuid kept = first->beginEntry("First", JournalEntry::Kind::findings);
    first->appendItems({item("/home/u/a", "/t/a", 1)}, kept);
    ASSERT_FALSE(first->lastSaveError());

    auto second = open();
    ASSERT_TRUE(second->writerRefusal());
    EXPECT_TRUE(second->retriesSaving());
    // The second journal has already read the file, so it does not know of this item, and saving
    // its own copy would lose it.
    if (c.firstWritesMeanwhile) first->appendItems({item("/home/u/b", "/t/b", 1)}, kept);
    const std::string before = test::readFile(path);
    first.reset();

    const Uuid entry = second->beginEntry("Second", JournalEntry::Kind::findings);
    // The append saves, and the save tries for the lock again, which is free now that the first
    // journal is gone.
    second->appendItems({item("/home/u/c", "/t/c", 1)}, entry);
    if (c.firstWritesMeanwhile) {
      ASSERT_TRUE(second->lastSaveError());
      EXPECT_NE(second->lastSaveError()->find("journal.json changed since it was read"), std::string::npos)
          << *second->lastSaveError();
      EXPECT_FALSE(second->retriesSaving());
      EXPECT_EQ(test::readFile(path), before);
      // Nor at a later save.
      second->save();
      EXPECT_EQ(test::readFile(path), before);
    } else {
      EXPECT_FALSE(second->lastSaveError());
      EXPECT_FALSE(second->writerRefusal());
      // Finds both entries: the second journal had loaded the first one's entry, so its save
      // carries that along with its own. This journal just reads, as the second still holds the
      // lock.
      ReclaimJournal after(path);
      after.load();
      EXPECT_TRUE(after.entry(kept));
      EXPECT_TRUE(after.entry(entry));
    }
    second.reset();
  }
}

// A folder that takes no new file: the lock is refused as read-only, not as
// a file that keeps changing.
TEST_F(ReclaimJournalTest, AReadOnlyFolderIsSaidToBeReadOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "making the journal's folder read-only takes a bind mount, which needs root";
  const std::string folder = tree.dir("support");
  // Binding the folder onto itself gives it a mount of its own, so it can be made read-only
  // without touching the rest of the tree. Permission bits would not do, since root passes them.
  test::ScopedBindMount bind(folder, folder);
  ASSERT_TRUE(bind.mounted()) << bind.whyNot();
  // The read-only flag takes a second call, because Linux ignores it when a bind mount is first
  // made.
  ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  auto journal = open();
  ASSERT_TRUE(journal->writerRefusal());
  EXPECT_NE(journal->writerRefusal()->find("journal.lock cannot be made: its folder is read-only"), std::string::npos)
      << *journal->writerRefusal();
  EXPECT_EQ(journal->writerRefusal()->find("keeps changing"), std::string::npos);
}

// The order follows the sizes passed in, not those on disk, where both files hold one byte: 300
// comes before 10, and the move without a size counts as 0 and goes last. A trashed file that
// cannot be found still gets a record, with an empty identity token.
TEST(TrashedItemsFromMovesTest, LargestFirstWithIdentities) {
  test::TempTree tree;
  const std::string small = tree.file("t/small", "x");
  const std::string large = tree.file("t/large", "x");
  struct stat st {};
  ASSERT_EQ(lstat(large.c_str(), &st), 0);
  const auto records = trashedItemsFromMoves({{"/a/small", small}, {"/a/large", large}, {"/a/none", "/nowhere/x"}},
                                             {{"/a/small", 10}, {"/a/large", 300}}, "Caches", {{"/a/large", "npm"}});
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].bytes, 300u);
  EXPECT_EQ(records[0].originalPath, "/a/large");
  EXPECT_EQ(records[0].targetID, "npm");
  // The token is device and inode joined by a colon, read from the file at its place in the Trash.
  EXPECT_EQ(records[0].identityToken, std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
  EXPECT_EQ(records[1].bytes, 10u);
  EXPECT_FALSE(records[1].targetID);
  EXPECT_EQ(records[2].bytes, 0u);
  EXPECT_EQ(records[2].identityToken, "");
  for (const auto& r : records) {
    EXPECT_EQ(r.group, "Caches");
    EXPECT_FALSE(r.restored);
  }
}

}  // namespace
}  // namespace bm
