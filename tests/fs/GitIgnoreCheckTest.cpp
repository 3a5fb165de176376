/*
 * Tests the question whether git ignores a path and tracks nothing in it, which decides by running
 * check-ignore and then ls-files. One fixture builds a real repository and passes the runs through
 * a recorder, so tests see both the answer and the commands behind it. Failure cases use the same
 * recorder with prepared results and need no git. Answers go through an AnswerCache, whose clock
 * the fixture controls.
 */
#include <gtest/gtest.h>

#include "fs/FsTestHelpers.h"
#include "fs/GitIgnoreCheck.h"
#include "platform/ProcessRunner.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// Passes runs to another runner and keeps what was asked.
class RecordingRunner : public ProcessRunner {
 public:
  // With an inner runner the calls are passed on; without one the prepared answers are used. The
  // pointer is not owned, so the inner runner must outlive this one.
  explicit RecordingRunner(ProcessRunner* inner = nullptr) : inner_(inner) {}
  ProcessResult run(const ProcessRequest& request, const std::stop_token& stop = {}) override {
    // Recorded before anything is run, so a run that fails is counted too.
    requests.push_back(request);
    if (inner_) return inner_->run(request, stop);
    // Answers are used up in order. Once they run out, a default result is returned, the same as
    // for a program that could not be launched.
    ProcessResult result = answers.empty() ? ProcessResult{} : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return result;
  }
  std::vector<ProcessRequest> requests;
  std::vector<ProcessResult> answers;  // for a runner without an inner one

 private:
  ProcessRunner* inner_;
};

// A run that ended by itself with its output fully read. The failure cases start from this and
// spoil one property at a time.
ProcessResult exited(int status, std::string output = "") {
  ProcessResult r;
  r.launched = true;
  r.exitStatus = status;
  r.standardOutput = std::move(output);
  r.outputComplete = true;
  return r;
}

class GitIgnoreCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!findGitExecutable()) GTEST_SKIP() << "git is not installed at /usr/bin/git or /usr/local/bin/git";
    repo = tree.dir("repo");
    git({"init", "-q"});
    tree.file("repo/.gitignore", "build/\nvendor/\n*.log\n");
    tree.file("repo/src/main.c", "int main;");
    tree.file("repo/vendor/kept.txt", "tracked inside an ignored folder");
    git({"add", ".gitignore", "src/main.c"});
    // The folder vendor/ is ignored, so git refuses a plain add of this file. With -f it becomes a
    // tracked file inside an ignored folder.
    git({"add", "-f", "vendor/kept.txt"});
    // The identity is given on the command line, so the commit does not depend on the
    // configuration of the machine.
    git({"-c", "user.name=t", "-c", "user.email=t@example.org", "commit", "-q", "-m", "first"});
    tree.file("repo/build/sub/deep/obj.o", "x");
    tree.file("repo/vendor/junk.bin", "x");
    tree.file("repo/notes.txt", "untracked, not ignored");
    tree.file("repo/debug.log", "ignored file");
  }
  void git(std::vector<std::string> arguments) {
    ProcessRequest request;
    request.executable = *findGitExecutable();
    request.arguments = {"-C", repo};
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    // Uses a runner of its own, so the setup commands do not appear among the recorded requests.
    ProcessResult result = SystemProcessRunner().run(request);
    ASSERT_TRUE(result.succeeded()) << result.standardError;
  }
  bool ask(const std::string& relative) { return check.isIgnoredAndUntracked(repo, repo + "/" + relative); }

  test::TempTree tree;
  std::string repo;
  // The cache reads its time from this member, so a test can let answers expire by moving it
  // forward instead of sleeping.
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  AnswerCache cache{[this] { return now; }};
  SystemProcessRunner processes;
  // Members are built in the order they are declared: processes must come before runner, and
  // runner and cache before check, which is made from them.
  RecordingRunner runner{&processes};
  VCSIgnoreCheck check = VCSIgnoreCheck::liveWith(runner, cache, defaultGitLocations());
};

TEST_F(GitIgnoreCheckTest, AnswersFromARealRepository) {
  EXPECT_TRUE(ask("build"));
  EXPECT_TRUE(ask("debug.log"));
  EXPECT_FALSE(ask("notes.txt"));
  EXPECT_FALSE(ask("src/main.c"));
  EXPECT_FALSE(ask("src"));
  // An ignored folder that holds a tracked file is not "ignored and untracked",
  // and neither is the tracked file.
  EXPECT_FALSE(ask("vendor"));
  EXPECT_FALSE(ask("vendor/kept.txt"));
  // The answer for vendor is false because of kept.txt, yet this file is ignored and untracked. A
  // false for the parent therefore does not settle what lies below it.
  EXPECT_TRUE(ask("vendor/junk.bin"));
}

TEST_F(GitIgnoreCheckTest, TheParentsAnswerCoversWhatIsBelowIt) {
  EXPECT_TRUE(ask("build/sub/deep/obj.o"));
  // Only the parent was asked: one check-ignore and one ls-files.
  ASSERT_EQ(runner.requests.size(), 2u);
  const std::vector<std::string> expected = {
      "-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null", "-C", repo, "check-ignore", "-q",
      "--", "build/sub/deep"};
  EXPECT_EQ(runner.requests[0].arguments, expected);
  // The six shared options come first, so index 6 holds the subcommand and index 9 the path, as in
  // the list above.
  EXPECT_EQ(runner.requests[1].arguments[6], "ls-files");
  EXPECT_EQ(runner.requests[1].arguments[9], "build/sub/deep");
  const auto& env = *runner.requests[0].environment;
  EXPECT_EQ(env.at("GIT_CONFIG_NOSYSTEM"), "1");
  EXPECT_EQ(env.at("GIT_TERMINAL_PROMPT"), "0");
  EXPECT_EQ(env.at("GIT_OPTIONAL_LOCKS"), "0");
  EXPECT_EQ(env.at("PATH"), "/usr/bin:/bin");
  // Without HOME, git does not find the user's own configuration there, and the variable checked
  // above turns off the system-wide one.
  EXPECT_EQ(env.count("HOME"), 0u);
  EXPECT_FALSE(runner.requests[0].standardInput);
}

TEST_F(GitIgnoreCheckTest, PathsOutsideTheTreeOrInsideDotGitAskNothing) {
  EXPECT_FALSE(check.isIgnoredAndUntracked(repo, repo));
  EXPECT_FALSE(check.isIgnoredAndUntracked(repo, repo + "/"));
  // The sibling shares the leading characters of the repository path but lies outside it, so a
  // plain prefix comparison would be wrong.
  EXPECT_FALSE(check.isIgnoredAndUntracked(repo, repo + "-sibling/build"));
  EXPECT_FALSE(check.isIgnoredAndUntracked(repo, "/elsewhere/build"));
  EXPECT_FALSE(ask(".git/objects"));
  EXPECT_FALSE(ask("sub/.git/config"));
  EXPECT_TRUE(runner.requests.empty());
  EXPECT_EQ(cache.size(), 0u);
}

TEST_F(GitIgnoreCheckTest, AnswersAreReusedForFiveSeconds) {
  EXPECT_FALSE(ask("notes.txt"));
  tree.file("repo/.gitignore", "build/\nvendor/\n*.log\nnotes.txt\n");
  now += std::chrono::milliseconds(4900);
  // The ignore file has changed, but at 4.9 seconds the stored answer still holds. The next step
  // brings the age to 5.1 seconds and git is asked again.
  EXPECT_FALSE(ask("notes.txt"));
  size_t runs = runner.requests.size();
  now += std::chrono::milliseconds(200);
  EXPECT_TRUE(ask("notes.txt"));
  EXPECT_GT(runner.requests.size(), runs);
}

TEST(GitIgnoreCheckFailures, NoGitAnswersFalseAndCachesNothing) {
  AnswerCache cache;
  RecordingRunner runner;
  // One location does not exist and the other exists but cannot be executed; neither is accepted
  // as git.
  VCSIgnoreCheck check = VCSIgnoreCheck::liveWith(runner, cache, {"/nonexistent/git", "/dev/null"});
  EXPECT_FALSE(check.isIgnoredAndUntracked("/r", "/r/build"));
  EXPECT_TRUE(runner.requests.empty());
  EXPECT_EQ(cache.size(), 0u);
}

TEST(GitIgnoreCheckFailures, EveryFailedRunIsFalseAndCached) {
  const std::string git = "/bin/sh";  // any executable; the fake runner answers
  ProcessResult notLaunched;
  ProcessResult timedOut = exited(0);
  timedOut.timedOut = true;
  timedOut.outputComplete = false;
  ProcessResult unfinishedOutput = exited(0);  // ls-files "succeeded" but its output was not read to the end
  // Empty output means that nothing is tracked, which holds only if the output was read to its
  // end.
  unfinishedOutput.outputComplete = false;
  ProcessResult killed = exited(0);
  // The exit status stays 0, so the signal alone has to make the run count as failed.
  killed.terminationSignal = 9;
  struct Case {
    const char* what;
    std::vector<ProcessResult> answers;
    size_t runs;
  };
  // A failure in check-ignore settles the answer, so ls-files is not run and the count is 1. In
  // the last case the length 9 keeps the null after the 8 characters of kept.txt.
  const Case cases[] = {
      {"git cannot start", {notLaunched}, 1},
      {"git hangs and is stopped", {timedOut}, 1},
      {"check-ignore says not ignored", {exited(1)}, 1},
      {"check-ignore fails", {exited(128)}, 1},
      {"ls-files output unread", {exited(0), unfinishedOutput}, 2},
      {"ls-files killed", {exited(0), killed}, 2},
      {"ls-files fails", {exited(0), exited(128)}, 2},
      {"ls-files lists a file", {exited(0), exited(0, std::string("kept.txt\0", 9))}, 2},
  };
  for (const Case& c : cases) {
    AnswerCache cache;
    RecordingRunner runner;
    runner.answers = c.answers;
    EXPECT_FALSE(gitIgnoredAndUntracked(git, "/r", "build", runner, cache)) << c.what;
    EXPECT_EQ(runner.requests.size(), c.runs) << c.what;
    // The key joins root and relative path with a null character, which cannot occur in a path. A
    // stored false is an answer; a missing entry would be an empty optional.
    EXPECT_EQ(cache.lookup(std::string("/r") + '\0' + "build"), false) << c.what;
    EXPECT_EQ(runner.requests[0].timeout, std::chrono::milliseconds(5000));
  }
  AnswerCache cache;
  RecordingRunner runner;
  // The counterpart to the table: two clean exits with no files listed give true, so each false
  // above comes from what was spoiled.
  runner.answers = {exited(0), exited(0)};
  EXPECT_TRUE(gitIgnoredAndUntracked(git, "/r", "build", runner, cache));
}

TEST(AnswerCacheTest, EmptiesItselfPastTheLimit) {
  AnswerCache cache;
  for (int i = 0; i <= 4096; ++i) cache.store(true, std::to_string(i).insert(0, 1, 'k'));
  // The limit is tested before storing: at 4096 entries one more still goes in, and the next store
  // finds 4097, empties the cache and keeps just the new answer.
  EXPECT_EQ(cache.size(), 4097u);
  cache.store(false, "last");
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.lookup("last"), false);
  EXPECT_EQ(cache.lookup("k1"), std::nullopt);
}

}  // namespace
}  // namespace bm
