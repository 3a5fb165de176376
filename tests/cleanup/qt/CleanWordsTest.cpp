#include <gtest/gtest.h>

#include <cerrno>

#include "cleanup/qt/CleanWords.h"

namespace bm {
namespace {

MovedItemRecord stayed(const std::string& path, MoveItemKind kind, MoveFailure failure) {
  MovedItemRecord item;
  item.path = path;
  item.kind = kind;
  item.failure = std::move(failure);
  if (kind == MoveItemKind::changed) item.refusal = RefusalKind::identityChanged;
  return item;
}

// The plan's problems come first, then each of the move's in the cleaning's
// words: what a clean's record turns into on the Sweep's page.
TEST(CleanWordsTest, EachProblemOfACleanIsOneLine) {
  using S = MoveFailure::Step;
  struct Case {
    std::string name;
    MovedItemRecord item;  // none: a problem of the whole move
    MoveFailure failure;
    std::string line;
  };
  const std::vector<Case> cases{
      {"changed",
       stayed("/c/a", MoveItemKind::changed, {S::checkRefused, {}, {}}),
       {S::checkRefused, {}, {}},
       "/c/a changed since it was measured"},
      {"changed in the Trash",
       stayed("/c/a", MoveItemKind::changed, {S::trash, {TrashStep::changed, 0, {}, {}}, {}}),
       {S::trash, {TrashStep::changed, 0, {}, {}}, {}},
       "/c/a changed since it was measured"},
      {"out of scope",
       stayed("/c/a", MoveItemKind::refused, {S::checkThrew, {}, "Path is not a recognized cache: /c/a"}),
       {S::checkThrew, {}, "Path is not a recognized cache: /c/a"},
       "Path is not a recognized cache: /c/a"},
      {"the Trash failed",
       stayed("/c/a", MoveItemKind::failed, {S::trash, {TrashStep::rename, EACCES, {}, {}}, {}}),
       {S::trash, {TrashStep::rename, EACCES, {}, {}}, {}},
       "Moving /c/a to the Trash: Permission denied"},
      {"exclusions changed", {}, {S::batchKept, {}, "Sweep exclusions changed."}, "Sweep exclusions changed."},
      {"journal",
       {},
       {S::journalSave, {}, "Saving /s/journal.json: No space left on device"},
       "Saving /s/journal.json: No space left on device"},
  };
  for (const Case& c : cases) {
    CleanResult result;
    result.errors = {{"/planner", "planner error"}};
    if (!c.item.path.empty()) result.record.items.push_back(c.item);
    result.record.problems.push_back(MoveProblem{c.item.path, c.failure});
    EXPECT_EQ(cleanProblemLines(result), (QStringList{"planner error", QString::fromStdString(c.line)})) << c.name;
  }
}

// A scope check's refusal is worded from its record, whatever the log said.
TEST(CleanWordsTest, AScopeRefusalIsWordedFromItsRecord) {
  const struct {
    ScopeRefusal::Kind kind;
    std::string line;
  } cases[] = {
      {ScopeRefusal::Kind::protectedOrOutOfHome, "Protected or out-of-home path: /home/ann/Documents"},
      {ScopeRefusal::Kind::notACache, "Path is not a recognized cache: /home/ann/Documents"},
  };
  for (const auto& c : cases) {
    const std::string path = "/home/ann/Documents";
    CleanResult result;
    const MoveFailure failure{MoveFailure::Step::checkThrew, {}, "for the log"};
    result.record.items.push_back(stayed(path, MoveItemKind::refused, failure));
    result.record.problems.push_back(MoveProblem{path, failure});
    result.scopeRefusals[path] = ScopeRefusal{c.kind, path};
    EXPECT_EQ(cleanProblemLines(result, "/home/ann"), QStringList{QString::fromStdString(c.line)});
  }
}

// What a clean left because a system call failed on it reads as a sentence
// of what stayed and what to do; a reason of the plan's own is shown as it is.
TEST(CleanWordsTest, AnItemLeftByTheSystemIsASentence) {
  const std::vector<std::pair<CleanError, std::string>> cases{
      {{"/home/u/.cache/mozilla", "Removing /home/u/.cache/mozilla: Permission denied", EACCES},
       "~/.cache/mozilla stayed where it is: Linux didn\u2019t let Brindlemoor clear it. Check that it is yours, then "
       "try again."},
      {{"/home/u/.cache/x", "Removing /home/u/.cache/x: Device or resource busy", EBUSY},
       "~/.cache/x stayed where it is: it is in use. Close the app that uses it, then try again."},
      {{"/srv/cache", "Removing /srv/cache: Read-only file system", EROFS},
       "/srv/cache stayed where it is: read-only file system. Try again, or clear it in the file manager."},
      {{"/home/u/.cache/y", "Kept in place: it is on another volume", 0}, "Kept in place: it is on another volume"},
  };
  for (const auto& [error, line] : cases) EXPECT_EQ(cleanErrorLine(error, "/home/u").toStdString(), line);
}

// A failed call's errno is kept only for the path it failed on: a sentence
// never names a folder for what happened inside it.
TEST(CleanWordsTest, ACleanErrorKeepsTheErrnoOfItsOwnPath) {
  const CleanerError denied = CleanerError::fromErrno("Removing", "/c/a/inner", EACCES);
  EXPECT_EQ(CleanError::of("/c/a/inner", denied), (CleanError{"/c/a/inner", denied.message(), EACCES}));
  EXPECT_EQ(CleanError::of("/c/a", denied), (CleanError{"/c/a", denied.message(), 0}));
  EXPECT_EQ(CleanError::of("/c/a", CleanerError::safetyViolation("x")).error, 0);
}

}  // namespace
}  // namespace bm
