// The start's settling of interrupted moves with the largest notes file the
// journal reads, against a 20,000-item journal.
//
// A fixture home whose journal.json holds 20,000 items and whose
// journal.pending holds as many notes as a notes file may (PendingMoves::
// kMostNotes), padded to nearly its byte bound (kMostNoteBytes), each note
// naming an item that arrived in the Trash under its information and its
// temporary (the costliest case: each item is looked at, its information
// read, its place judged, and it is journalled). Each round times what the
// start does: the journal loaded, then the notes settled. Then the same with
// notes of items that never arrived, and with a notes file past the bound
// (moved aside unread). Target: under 1 s.
//
// Usage: bench_journal_start [rounds]
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "fs/PathPolicy.h"
#include "platform/FileStatus.h"
#include "platform/FreedesktopTrash.h"
#include "vault/PendingMoves.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"

namespace {

using bench::Clock;
using bench::secondsSince;

constexpr int kJournalItems = 20000;

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string infoText(const std::string& original) {
  return "[Trash Info]\nPath=" + bm::encodeTrashInfoPath(original) + "\nDeletionDate=2027-01-15T08:00:00\n";
}

struct Fixture {
  std::string home;
  std::string trash;
  std::string support;
  std::string journalText;
  std::string notesText;
  size_t notes = 0;
};

// The journal of 20,000 items and notes up to the bounds; with `arrived`,
// each noted item lies in the Trash under its information and temporary.
Fixture make(const std::string& root, bool arrived) {
  Fixture f;
  f.home = root + "/home";
  f.trash = f.home + "/.local/share/Trash";
  f.support = root + "/support";
  std::filesystem::create_directories(f.trash + "/files");
  std::filesystem::create_directories(f.trash + "/info");
  std::filesystem::create_directories(f.support);
  {
    bm::ReclaimJournal journal(f.support + "/journal.json");
    journal.load();
    for (int e = 0; e < 20; ++e) {
      const bm::Uuid entry = journal.beginEntry("Sweep " + std::to_string(e), bm::JournalEntry::Kind::sweep);
      std::vector<bm::TrashedItem> items;
      for (int i = 0; i < kJournalItems / 20; ++i) {
        const std::string name = "old-" + std::to_string(e) + "-" + std::to_string(i);
        items.push_back(bm::TrashedItem{f.home + "/.cache/app/" + name, f.trash + "/files/" + name, 4096, "1:1",
                                        "caches", false, std::nullopt});
      }
      journal.appendItems(items, entry);
    }
  }
  f.journalText = readWhole(f.support + "/journal.json");

  // A note's size without padding, to pad every note alike up to the bound.
  const std::string folder = f.home + "/.cache/some-application/with/a/deep/folder/of/its/own";
  std::filesystem::create_directories(folder);
  const size_t most = bm::PendingMoves::kMostNotes;
  std::vector<bm::PendingMove> notes;
  for (size_t i = 0; i < most; ++i) {
    const std::string name = "item-" + std::to_string(i);
    const std::string original = folder + "/" + name;
    std::string identity = "1:1";
    if (arrived) {
      const std::string item = f.trash + "/files/" + name;
      writeFile(item, "x");
      const bm::FileStatus status = *bm::statPath(item);
      identity = std::to_string(status.device) + ":" + std::to_string(status.inode);
      writeFile(f.trash + "/info/" + name + ".trashinfo", infoText(original));
    }
    notes.push_back(bm::PendingMove{bm::Uuid::random(), "Sweep", bm::JournalEntry::Kind::sweep,
                                    bm::Date::fromSeconds(1'800'000'000), "caches", original, identity, 4096,
                                    std::string("npm"), f.trash, name, ".bm-bench-" + std::to_string(i) + ".part",
                                    infoText(original)});
  }
  size_t bare = 0;
  for (const bm::PendingMove& note : notes) bare += bm::encodePendingMove(note).size() + 1;
  const size_t pad = (bm::PendingMoves::kMostNoteBytes - bare) / most - 8;
  for (bm::PendingMove& note : notes) {
    note.entryTitle += std::string(pad, 'x');
    f.notesText += bm::encodePendingMove(note) + "\n";
  }
  f.notes = notes.size();
  return f;
}

// Lays the notes (and, for arrived items, their temporaries) and the journal
// as a crash left them.
void lay(const Fixture& f, bool arrived) {
  writeFile(f.support + "/journal.json", f.journalText);
  writeFile(f.support + "/journal.pending", f.notesText);
  if (!arrived) return;
  for (size_t i = 0; i < f.notes; ++i) {
    const std::string name = "item-" + std::to_string(i);
    const std::string temporary = f.trash + "/info/.bm-bench-" + std::to_string(i) + ".part";
    ::unlink(temporary.c_str());
    ::link((f.trash + "/info/" + name + ".trashinfo").c_str(), temporary.c_str());
  }
}

struct Start {
  double seconds = 0;
  double loadSeconds = 0;
  bm::ReclaimJournal::Recovery recovery;
};

Start start(const Fixture& f) {
  bm::FreedesktopTrash trash(f.trash, [] { return std::vector<bm::MountEntry>{}; });
  const auto judge = bm::interruptedMoveJudge(std::make_shared<const bm::PathPolicy>(bm::HomePaths{f.home, f.trash}));
  Start run;
  const auto begin = Clock::now();
  bm::ReclaimJournal journal(f.support + "/journal.json");
  journal.load();
  run.loadSeconds = secondsSince(begin);
  run.recovery = journal.recoverInterruptedMoves(trash, judge);
  run.seconds = secondsSince(begin);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  char pattern[] = "/tmp/bench-journal-start-XXXXXX";
  const std::string root = ::mkdtemp(pattern);
  double load[3] = {0, 0, 0};
  ::getloadavg(load, 3);
  std::printf("load average %.2f %.2f %.2f on %u cores\n", load[0], load[1], load[2],
              std::thread::hardware_concurrency());
  for (const bool arrived : {true, false}) {
    const Fixture f = make(root + (arrived ? "/arrived" : "/absent"), arrived);
    std::printf("%s: %zu notes in %.1f MiB against a journal of %d items (%.1f MiB)\n",
                arrived ? "items arrived" : "items never arrived", f.notes,
                static_cast<double>(f.notesText.size()) / (1 << 20), kJournalItems,
                static_cast<double>(f.journalText.size()) / (1 << 20));
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
      lay(f, arrived);
      const Start run = start(f);
      times.push_back(run.seconds);
      std::printf("  round %d: %.3f s (load %.3f s), %lld journalled, %lld files of information removed\n", round,
                  run.seconds, run.loadSeconds, static_cast<long long>(run.recovery.recoveredItems),
                  static_cast<long long>(run.recovery.removedInformation));
    }
    std::printf("  median %.3f s, worst %.3f s (target under 1 s)\n", bench::median(times),
                *std::max_element(times.begin(), times.end()));
  }
  // Past the bound: a 64 MiB notes file is moved aside unread.
  {
    const Fixture f = make(root + "/beyond", false);
    std::string text;
    while (text.size() < (64u << 20)) text += f.notesText;
    writeFile(f.support + "/journal.json", f.journalText);
    writeFile(f.support + "/journal.pending", text);
    const Start run = start(f);
    std::printf("a notes file of %.0f MiB, past the bound: %.3f s\n", static_cast<double>(text.size()) / (1 << 20),
                run.seconds);
  }
  ::getloadavg(load, 3);
  std::printf("load average at the end %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  std::filesystem::remove_all(root);
  return 0;
}
