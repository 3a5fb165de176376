/*
 * Runs CleaningService against an engine made of lambdas and a scripted trash, so a test decides
 * the plan, the scope check and the outcome of a move, while planned items are real files in a
 * temporary tree. Between the plan and the move come the exclusions question, a fresh check of the
 * items and a note ahead in the journal; tests stop a clean at one of these points and look at the
 * result, the trash batches and the journal. Others cover error mapping and cancellation by a
 * newer operation, cancel() or the caller's token. A Fixture must outlive the service it makes.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <future>
#include <thread>

#include "base/CleanerError.h"
#include "base/ProgressCallback.h"
#include "cleanup/CleaningError.h"
#include "cleanup/CleaningService.h"
#include "fs/ScopeChecks.h"
#include "platform/FileStatus.h"
#include "support/ScriptedTrash.h"
#include "support/TempTree.h"
#include "vault/ReclaimJournal.h"

namespace bm {
namespace {

using test::ScriptedTrash;

// Takes the device and inode from the disk at this moment, which is the identity the service later
// compares. The path must therefore exist already. Both size fields get the same number, so a test
// that needs a smaller freeable size sets it afterwards.
CleanPath itemFor(const std::string& path, uint64_t bytes, std::optional<std::string> target = "t") {
  const FileStatus status = *statPath(path);
  return CleanPath{path, bytes, bytes, status.device, status.inode, std::move(target)};
}

struct Fixture {
  CleanPlan plan;
  ScriptedTrash trash{ScriptedTrash::everythingMoves};
  // Another name for the trash's own list: one inner vector of paths for each batch it was asked
  // to move.
  std::vector<std::vector<std::string>>& recycled = trash.batches;
  // Accepts any path until a test replaces it; a test refuses a path by throwing from here.
  std::function<void(const std::string&)> checkScope = [](const std::string&) {};

  // The engine's lambdas hold this fixture's address and read plan and checkScope when they are
  // called. A test may change either after make(), as long as it does so before the clean, and the
  // fixture must stay where it is.
  CleaningService make() {
    CleaningService::Engine engine{[](const std::vector<Target>&, ProgressCallback&) { return ScanResult{}; },
                                   [this](const std::vector<Target>&, ProgressCallback&) { return plan; },
                                   [this](const std::string& p) { checkScope(p); }};
    return CleaningService(engine, &trash);
  }
};

// Cleans with no targets, since the fixture's engine returns its plan whatever targets it gets.
// exclusionsHold is the answer given when the service asks whether the exclusions are unchanged;
// the default recorder names no journal.
CleanResult cleanWith(CleaningService& service, bool exclusionsHold = true,
                      const CleaningService::JournalRecorder& journal = {}) {
  return service.clean(
      {}, journal, [=] { return exclusionsHold; }, [](const ProgressEvent&) {});
}

TEST(CleaningServiceTest, EmptyPlanMovesNothingAndAsksNothing) {
  Fixture f;
  f.plan.errors = {{"/x", "Kept in place: it is on another volume"}};
  CleaningService service = f.make();
  bool asked = false;
  // The assignment both notes the question and answers it with true, so a service that asked would
  // be caught by the flag and not by a refusal.
  const CleanResult result = service.clean(
      {}, {}, [&] { return asked = true; }, [](const ProgressEvent&) {});
  EXPECT_FALSE(asked);
  EXPECT_TRUE(f.recycled.empty());
  EXPECT_EQ(result.bytesRemoved, 0u);
  EXPECT_EQ(result.filesRemoved, 0u);
  EXPECT_EQ(result.freeableBytes, 0u);
  // Planner errors reach the result even though there was nothing to move.
  EXPECT_EQ(result.errors, f.plan.errors);
  EXPECT_FALSE(result.logPath.has_value());
}

TEST(CleaningServiceTest, PlannedItemsCountThePlanByTargetAndMoveNothing) {
  test::TempTree tree;
  Fixture f;
  f.plan = CleanPlan::summed({itemFor(tree.file("a", "a"), 1, "x"), itemFor(tree.file("b", "b"), 1, "x"),
                              itemFor(tree.file("c", "c"), 1, "y"), itemFor(tree.file("d", "d"), 1, std::nullopt)},
                             {});
  CleaningService service = f.make();
  // The item without a target is counted under no key: four items give x 2 and y 1, and the fourth
  // is absent.
  EXPECT_EQ(service.plannedItems({}), (std::map<std::string, uint64_t>{{"x", 2}, {"y", 1}}));
  EXPECT_TRUE(f.recycled.empty());
}

TEST(CleaningServiceTest, RecheckKeepsReplacedVanishedAndOutOfScopeItems) {
  test::TempTree tree;
  const std::string grown = tree.file("grown", "a");
  const std::string replaced = tree.file("replaced", "b");
  const std::string vanished = tree.file("vanished", "c");
  const std::string refused = tree.file("refused", "d");
  Fixture f;
  // The sizes 10, 20, 30 and 40 differ so that the byte total alone shows which item moved.
  f.plan = CleanPlan::summed({itemFor(grown, 10), itemFor(refused, 20), itemFor(replaced, 30), itemFor(vanished, 40)},
                             {{"/planner", "planner error"}});
  tree.file("grown", std::string(100000, 'x'));  // same object, new size: still moves
  // The new object is made while the old one still holds its inode, so the
  // two can never share an inode number.
  const std::string newObject = tree.file("replacement", "new object");
  // The path still exists after this rename but leads to another inode, so only a comparison of
  // identity, not of existence, can notice the change.
  ASSERT_EQ(::rename(newObject.c_str(), replaced.c_str()), 0);
  ::unlink(vanished.c_str());
  f.checkScope = [&](const std::string& p) {
    if (p == refused) throw ScopeRefusedError({ScopeRefusal::Kind::notACache, p});
  };
  CleaningService service = f.make();
  const CleanResult result = cleanWith(service);

  // Stops the test here if no batch was made, because the next line indexes the first one.
  ASSERT_EQ(f.recycled.size(), 1u);
  EXPECT_EQ(f.recycled[0], std::vector<std::string>{grown});
  EXPECT_EQ(result.filesRemoved, 1u);
  // The planned size is what counts, not the 100000 bytes the file has grown to.
  EXPECT_EQ(result.bytesRemoved, 10u);
  // Items kept by the check go into the record's problems; errors holds just what the planner
  // reported.
  EXPECT_EQ(result.errors, (std::vector<CleanError>{{"/planner", "planner error"}}));
  std::vector<std::string> kept;
  for (const MoveProblem& problem : result.record.problems) kept.push_back(problem.path);
  EXPECT_EQ(kept, (std::vector<std::string>{refused, replaced, vanished}));
  // The text of the thrown refusal becomes the failure's detail, while the typed refusal is also
  // kept by path in scopeRefusals.
  EXPECT_EQ(result.record.find(refused)->failure,
            (MoveFailure{MoveFailure::Step::checkThrew, {}, "Path is not a recognized cache: " + refused}));
  EXPECT_EQ(result.scopeRefusals,
            (std::map<std::string, ScopeRefusal>{{refused, {ScopeRefusal::Kind::notACache, refused}}}));
  // A replaced item and a vanished one are reported alike: in both cases the planned object is no
  // longer at its path.
  EXPECT_EQ(result.record.find(replaced)->kind, MoveItemKind::changed);
  EXPECT_EQ(result.record.find(vanished)->kind, MoveItemKind::changed);
}

TEST(CleaningServiceTest, ChangedExclusionsMoveNothing) {
  test::TempTree tree;
  Fixture f;
  f.plan = CleanPlan::summed({itemFor(tree.file("a", "a"), 10)}, {});
  CleaningService service = f.make();
  ReclaimJournal journal(std::nullopt);
  const Uuid entry = journal.beginEntry("Sweep", JournalEntry::Kind::sweep);
  // The false answer means the exclusions changed between plan and move, so the whole batch must
  // stay.
  const CleanResult result = cleanWith(service, false, {JournalContext{entry, "caches"}, &journal});
  EXPECT_TRUE(f.recycled.empty());
  // The entry was begun before the clean, so it exists, but no item may be added to it.
  EXPECT_TRUE(journal.entry(entry)->items.empty());
  EXPECT_EQ(result.bytesRemoved, 0u);
  EXPECT_EQ(result.filesRemoved, 0u);
  EXPECT_EQ(result.freeableBytes, 0u);
  EXPECT_TRUE(result.errors.empty());
  // One problem with an empty path stands for the batch as a whole; the single item gets no
  // problem of its own.
  EXPECT_EQ(
      result.record.problems,
      (std::vector<MoveProblem>{
          {"", MoveFailure{MoveFailure::Step::batchKept,
                           {},
                           "I/O error: Sweep exclusions changed; nothing in this batch was moved. Sweep again."}}}));
}

TEST(CleaningServiceTest, FreeableBytesFollowWhatMoved) {
  test::TempTree tree;
  CleanPath a = itemFor(tree.file("a", "a"), 100);
  a.freeableBytes = 10;
  CleanPath b = itemFor(tree.file("b", "b"), 100);
  b.freeableBytes = 20;

  // Moving both items gives the planned total, held between the sum of their freeable sizes (10 +
  // 20 = 30) and the sum of their full sizes (100 + 100 = 200). So 150 stays 150, 5 is raised to
  // 30 and 500 is cut to 200. When just a moves, the planned total no longer applies and a's own
  // 10 is the answer.
  struct Case {
    uint64_t planned;
    bool moveBoth;
    uint64_t freeable;
  } cases[] = {{150, true, 150}, {5, true, 30}, {500, true, 200}, {150, false, 10}};
  for (const Case& c : cases) {
    Fixture f;
    // The total is given by hand rather than through summed(), so it can disagree with the items'
    // own figures.
    f.plan = CleanPlan{{a, b}, {}, c.planned};
    if (!c.moveBoth) {
      f.trash.answer = [&](const std::vector<TrashRequest>&) {
        return std::vector<TrashMoveOutcome>{ScriptedTrash::moved(a.url, "/trash/a"),
                                             ScriptedTrash::failed(b.url, EACCES)};
      };
    }
    CleaningService service = f.make();
    const CleanResult result = cleanWith(service);
    EXPECT_EQ(result.freeableBytes, c.freeable) << c.planned;
    if (!c.moveBoth) {
      // Full size and freeable size part ways here: a counts 100 bytes removed but 10 freeable.
      EXPECT_EQ(result.bytesRemoved, 100u);
      EXPECT_EQ(
          result.record.problems.back(),
          (MoveProblem{b.url,
                       MoveFailure{MoveFailure::Step::trash, TrashFailure{TrashStep::rename, EACCES, {}, {}}, {}}}));
    }
  }
}

TEST(CleaningServiceTest, JournalGetsOnlyTheMovedItemsWithTheirTargetsAndSizes) {
  test::TempTree tree;
  const std::string a = tree.file("a", "a"), b = tree.file("b", "b");
  Fixture f;
  f.plan = CleanPlan::summed({itemFor(a, 10, "pip"), itemFor(b, 20, "npm")}, {});
  // The first item fails and the second moves, so a journal filled by position instead of by path
  // would record the wrong target and size.
  f.trash.answer = [&](const std::vector<TrashRequest>&) {
    return std::vector<TrashMoveOutcome>{ScriptedTrash::failed(a, EBUSY), ScriptedTrash::moved(b, "/trash/b")};
  };
  CleaningService service = f.make();
  ReclaimJournal journal(std::nullopt);
  const Uuid entry = journal.beginEntry("Sweep", JournalEntry::Kind::sweep);
  cleanWith(service, true, {JournalContext{entry, "caches"}, &journal});
  const std::vector<TrashedItem> items = journal.entry(entry)->items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].originalPath, b);
  EXPECT_EQ(items[0].trashPath, "/trash/b");
  EXPECT_EQ(items[0].bytes, 20u);
  EXPECT_EQ(items[0].targetID, "npm");
  EXPECT_EQ(items[0].group, "caches");
}

// A batch whose moves cannot be noted ahead of them stays where it is: a
// crash could otherwise leave it in the Trash unjournalled.
TEST(CleaningServiceTest, ABatchThatCannotBeNotedAheadDoesNotMove) {
  test::TempTree tree;
  Fixture f;
  const std::string a = tree.file("a", "a");
  f.plan = CleanPlan::summed({itemFor(a, 10)}, {});
  CleaningService service = f.make();
  // With a plain file at support, no folder can be made there and nothing can be written below it,
  // so the note ahead of the move must fail.
  tree.file("support", "a file where the journal's folder should be");
  ReclaimJournal journal(tree.path("support/journal.json"));
  const Uuid entry = journal.beginEntry("Sweep", JournalEntry::Kind::sweep);
  const CleanResult result = cleanWith(service, true, {JournalContext{entry, "caches"}, &journal});
  EXPECT_TRUE(f.recycled.empty());
  // The entry is still held in memory although it could not be written, and it must not list an
  // item that stayed in place.
  EXPECT_TRUE(journal.entry(entry)->items.empty());
  EXPECT_EQ(result.filesRemoved, 0u);
  ASSERT_EQ(result.record.problems.size(), 1u);
  const MoveFailure& failure = result.record.problems[0].failure;
  EXPECT_EQ(failure.trash.step, TrashStep::noteAhead);
  // The message has to name the place that could not be used, so the user can find the cause.
  EXPECT_NE(failure.trash.detail.find(tree.path("support")), std::string::npos) << failure.trash.detail;
}

TEST(CleaningServiceTest, AJournalThatFailsAfterTheMoveIsReportedNotThrown) {
  test::TempTree tree;
  Fixture f;
  f.plan = CleanPlan::summed({itemFor(tree.file("a", "a"), 10)}, {});
  CleaningService service = f.make();
  // Here support is a real folder, so notes can be written in it, but journal.json is itself a
  // folder and no file can take its place. The move goes ahead and the later save fails, the
  // reverse of the test above.
  tree.file("support/journal.json/inside", "a folder where journal.json should be");
  ReclaimJournal journal(tree.path("support/journal.json"));
  const Uuid entry = journal.beginEntry("Sweep", JournalEntry::Kind::sweep);
  const CleanResult result = cleanWith(service, true, {JournalContext{entry, "caches"}, &journal});
  // The item is already in the trash when the save fails, so it still counts as removed; throwing
  // would lose that result.
  EXPECT_EQ(result.filesRemoved, 1u);
  EXPECT_EQ(result.bytesRemoved, 10u);
  ASSERT_EQ(result.record.problems.size(), 1u);
  EXPECT_EQ(result.record.problems[0].path, "");
  EXPECT_EQ(result.record.problems[0].failure.step, MoveFailure::Step::journalSave);
  // rfind with position 0 returning 0 means "starts with". The rest of the detail is left open,
  // since it depends on how the save failed.
  EXPECT_EQ(result.record.problems[0].failure.detail.rfind("Saving " + tree.path("support/journal.json"), 0), 0u)
      << result.record.problems[0].failure.detail;
}

TEST(CleaningServiceTest, EngineErrorsAreMappedAndOthersPassThrough) {
  // Access denied and cancellation keep their kind and bare text, while an invalid path and a
  // safety violation both become an I/O error with a prefix: "y" turns into "I/O error: y".
  struct Case {
    CleanerError error;
    CleaningError::Kind kind;
    std::string text;
  } cases[] = {
      {CleanerError::accessDenied("x"), CleaningError::Kind::accessDenied, "x"},
      {CleanerError::invalidPath("y"), CleaningError::Kind::ioError, "I/O error: y"},
      {CleanerError::safetyViolation("z"), CleaningError::Kind::ioError, "I/O error: z"},
      {CleanerError::operationCancelled(), CleaningError::Kind::cancelled, "Operation cancelled"},
  };
  for (const Case& c : cases) {
    // The return types are written out because a body that just throws would be deduced as void,
    // which does not fit the engine's signatures.
    CleaningService::Engine engine{[&](const std::vector<Target>&, ProgressCallback&) -> ScanResult { throw c.error; },
                                   [&](const std::vector<Target>&, ProgressCallback&) -> CleanPlan { throw c.error; },
                                   [](const std::string&) {}};
    ScriptedTrash trash;
    CleaningService service(engine, &trash);
    // Runs the same failure through a scan first and a clean second, so both entry points must map
    // it alike.
    for (int op = 0; op < 2; ++op) {
      try {
        if (op == 0)
          service.scan({}, [](const ProgressEvent&) {});
        else
          cleanWith(service);
        ADD_FAILURE() << "no error";
      } catch (const CleaningError& e) {
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_EQ(std::string(e.what()), c.text);
      }
    }
  }
  // An exception that is not a CleanerError must come out with its own type, not wrapped in a
  // CleaningError.
  CleaningService::Engine failing{
      [](const std::vector<Target>&, ProgressCallback&) -> ScanResult { throw std::runtime_error("other"); },
      [](const std::vector<Target>&, ProgressCallback&) -> CleanPlan { return {}; }, [](const std::string&) {}};
  ScriptedTrash trash;
  CleaningService service(failing, &trash);
  EXPECT_THROW(service.scan({}, [](const ProgressEvent&) {}), std::runtime_error);
}

// A plan that waits inside the engine until the test lets it go.
struct BlockingPlan {
  // A promise can be set once, so one gate serves a single planning run.
  std::promise<void> entered;
  std::promise<void> release;
  // Must be declared after release, because its initializer takes the future from that promise.
  std::shared_future<void> released = release.get_future().share();
};

TEST(CleaningServiceTest, NewOperationCancelsAPlanningClean) {
  test::TempTree tree;
  const std::string a = tree.file("a", "a");
  BlockingPlan gate;
  int moves = 0;
  std::vector<ProgressEvent> cleanEvents;
  CleaningService::Engine engine{[](const std::vector<Target>&, ProgressCallback&) { return ScanResult{}; },
                                 [&](const std::vector<Target>&, ProgressCallback& callback) {
                                   gate.entered.set_value();
                                   gate.released.wait();
                                   // This report is made after the newer scan has cancelled the
                                   // clean, so it must not reach the caller's callback.
                                   callback.report(ProgressEvent{Phase::cleaning, 0.5, std::nullopt, 0, 0});
                                   // The engine ignores the cancellation and returns a full plan;
                                   // the service itself has to notice the stop before moving
                                   // anything.
                                   return CleanPlan::summed({itemFor(a, 1)}, {});
                                 },
                                 [](const std::string&) {}};
  ScriptedTrash trash([&](const std::vector<TrashRequest>& items) {
    ++moves;
    return ScriptedTrash::everythingMoves(items);
  });
  CleaningService service(engine, &trash);
  // The async policy is needed: a deferred task would not start until get(), and the wait for
  // entered below would hang.
  auto clean = std::async(std::launch::async, [&] {
    return service.clean(
        {}, {}, [] { return true; }, [&](const ProgressEvent& e) { cleanEvents.push_back(e); });
  });
  // Once planning has been entered the clean is surely the current operation, so the scan that
  // follows has something to cancel.
  gate.entered.get_future().wait();
  service.scan({}, [](const ProgressEvent&) {});
  gate.release.set_value();
  try {
    // get() rethrows the clean's exception and waits for its thread to end, so moves and
    // cleanEvents can be read below without a race.
    clean.get();
    ADD_FAILURE() << "the clean was not cancelled";
  } catch (const CleaningError& e) {
    EXPECT_EQ(e.kind(), CleaningError::Kind::cancelled);
  }
  EXPECT_EQ(moves, 0);
  EXPECT_TRUE(cleanEvents.empty());
}

TEST(CleaningServiceTest, CancelIsSafeWhenIdleAndDoesNotStopAStartedMove) {
  test::TempTree tree;
  const std::string a = tree.file("a", "a");
  Fixture f;
  f.plan = CleanPlan::summed({itemFor(a, 7)}, {});
  // The trash's answer needs the service, which does not exist yet when the answer is set, so it
  // goes through a pointer filled in later.
  CleaningService* self = nullptr;
  f.trash.answer = [&](const std::vector<TrashRequest>& items) {
    self->cancel();  // arrives while the move runs
    return ScriptedTrash::everythingMoves(items);
  };
  CleaningService service = f.make();
  self = &service;
  // Cancelling with nothing running must leave no trace: the clean below still has to move its
  // item.
  service.cancel();
  service.cancel();
  const CleanResult result = cleanWith(service);
  EXPECT_EQ(result.filesRemoved, 1u);
  EXPECT_EQ(result.bytesRemoved, 7u);
}

// The caller's stop counts whenever it comes: before the operation existed,
// while it plans, or right before the move.
TEST(CleaningServiceTest, ACallerStoppedBeforeTheMoveMovesNothing) {
  test::TempTree tree;
  const std::string a = tree.file("a", "a");
  enum class StopAt { beforeTheCall, whilePlanning, atTheScopeCheck };
  for (StopAt stopAt : {StopAt::beforeTheCall, StopAt::whilePlanning, StopAt::atTheScopeCheck}) {
    Fixture f;
    f.plan = CleanPlan::summed({itemFor(a, 7)}, {});
    std::stop_source caller;
    int planned = 0;
    // This engine replaces the fixture's own, so the stop can be requested from inside planning or
    // the scope check; the fixture supplies just the plan and the trash.
    CleaningService::Engine engine{[](const std::vector<Target>&, ProgressCallback&) { return ScanResult{}; },
                                   [&](const std::vector<Target>&, ProgressCallback&) {
                                     ++planned;
                                     if (stopAt == StopAt::whilePlanning) caller.request_stop();
                                     return f.plan;
                                   },
                                   [&](const std::string&) {
                                     if (stopAt == StopAt::atTheScopeCheck) caller.request_stop();
                                   }};
    CleaningService service(engine, &f.trash);
    if (stopAt == StopAt::beforeTheCall) caller.request_stop();
    // An enum class has no stream output, so the failure messages use its number.
    const int label = static_cast<int>(stopAt);
    try {
      service.clean(
          {}, {}, [] { return true; }, [](const ProgressEvent&) {}, caller.get_token());
      ADD_FAILURE() << "not stopped at " << label;
    } catch (const CleaningError& e) {
      EXPECT_EQ(e.kind(), CleaningError::Kind::cancelled);
    }
    // A token stopped before the call must prevent planning altogether; in the other two cases the
    // plan is made once and then dropped.
    EXPECT_EQ(planned, stopAt == StopAt::beforeTheCall ? 0 : 1) << label;
    EXPECT_TRUE(f.recycled.empty()) << label;
  }
}

// Beginning the second operation stops the first. The late end of the first must not clear the
// second as the current one, or the cancel() below would reach nothing.
TEST(CleaningServiceTest, EndOperationKeepsANewerOperation) {
  Fixture f;
  CleaningService service = f.make();
  auto first = service.beginOperation();
  auto second = service.beginOperation();
  EXPECT_TRUE(first->stop_requested());
  service.endOperation(first);
  service.cancel();
  EXPECT_TRUE(second->stop_requested());
}

}  // namespace
}  // namespace bm

#include "cleanup/CleaningJournal.h"
#include "vault/ReclaimJournal.h"

namespace bm {
namespace {

// Uses journalInto to build the recorder instead of writing it out by hand. The plan lists a (10)
// before b (20), yet the journal is expected to hold b first.
TEST(CleaningJournalTest, MovedItemsLandInTheContextsEntry) {
  test::TempTree tree;
  const std::string a = tree.file("a", "a"), b = tree.file("b", "b");
  Fixture f;
  f.plan = CleanPlan::summed({itemFor(a, 10, "pip"), itemFor(b, 20, "npm")}, {});
  CleaningService service = f.make();
  ReclaimJournal journal(std::nullopt);
  const Uuid entry = journal.beginEntry("Sweep", JournalEntry::Kind::sweep);
  cleanWith(service, true, journalInto(JournalContext{entry, "caches"}, &journal));
  const auto items = journal.entry(entry)->items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].originalPath, b);  // largest first
  EXPECT_EQ(items[0].bytes, 20u);
  EXPECT_EQ(items[0].targetID, "npm");
  EXPECT_EQ(items[1].group, "caches");
}

}  // namespace
}  // namespace bm
