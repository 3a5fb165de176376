/*
 * Runs runAssistantTask against fake claude and codex programs made from shell snippets. A test
 * installs a behaviour, builds a probe pointing at the fake, runs the task, and then reads the
 * arguments, input and environment recorded for that run. The probe's flags decide which options
 * reach the command line, so the help text behind the probe is part of each case. Most tests
 * finish by checking that the temporary task folder is gone, whether the run succeeded, failed,
 * timed out or was stopped.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "FakeAssistants.h"
#include "assistant/AssistantTaskRun.h"
#include "assistant/IntelligenceError.h"
#include "assistant/ProviderCommandLine.h"
#include "assistant/ProviderProbe.h"

namespace bm {
namespace {

using test::errorOf;

using namespace std::chrono_literals;
using test::FakeAssistants;

// SYSTEM and PROMPT are short markers, so a test can tell exactly where each text ended up, in the
// arguments or on standard input.
IntelligenceTask sampleTask(IntelligenceTask::Kind kind = IntelligenceTask::Kind::explain) {
  IntelligenceTask task;
  task.kind = kind;
  task.system = "SYSTEM";
  task.prompt = "PROMPT";
  task.schema = R"({"type":"object","properties":{"sentence":{"type":"string"}}})";
  task.facts = "{}";
  return task;
}

// The probe is put together by hand from help text, without running the fake. Passing a shorter
// help text is how a test gets a program that lacks certain options.
IntelligenceProbe claudeProbe(const FakeAssistants& fakes, const std::string& help = test::kClaudeFullHelp) {
  IntelligenceProbe probe;
  probe.executable = fakes.home() + "/bin/claude";
  probe.flags = helpFlags(help);
  return probe;
}

IntelligenceProbe codexProbe(const FakeAssistants& fakes) {
  IntelligenceProbe probe;
  probe.executable = fakes.home() + "/bin/codex";
  probe.flags = helpFlags(test::kCodexExecHelp);
  // Each feature named here is expected back on the command line as its own --disable pair.
  probe.codexFeatures = {"apps", "hooks"};
  return probe;
}

// Codex's fake: finds the paths it was given, then runs `rest`.
std::string codexBehaviour(const std::string& rest) {
  // The loop remembers the previous argument, so the value after an option is caught when its turn
  // comes. The schema and the folder's mode are saved under .fake because the task folder itself
  // is normally gone by the time the test looks. The mode is read from ".", as the program is
  // started inside that folder.
  return "answer=''; schema=''; prev=''\n"
         "for a in \"$@\"; do\n"
         "  [ \"$prev\" = --output-last-message ] && answer=\"$a\"\n"
         "  [ \"$prev\" = --output-schema ] && schema=\"$a\"\n"
         "  prev=\"$a\"\n"
         "done\n"
         "[ -n \"$schema\" ] && cat \"$schema\" > \"$HOME/.fake/schema.copy\"\n"
         "stat -c %a . > \"$HOME/.fake/folder.mode\"\n" +
         rest;
}

// Entries are matched by the folder prefix, so other files in tmp do not count. If tmp cannot be
// opened the list is empty as well.
std::vector<std::string> taskFoldersLeft(const FakeAssistants& fakes) {
  std::vector<std::string> left;
  if (DIR* dir = opendir((fakes.home() + "/tmp").c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::string(entry->d_name).starts_with("Brindlemoor-AI-")) left.push_back(entry->d_name);
    closedir(dir);
  }
  return left;
}

TEST(AssistantTaskRunTest, ClaudeCodeRunsWithItsToolsOffInAnEmptyPrivateFolder) {
  FakeAssistants fakes;
  fakes.behave("claude", test::claudeBehaviour(R"({"type":"result","result":"{\"sentence\":\"A cache.\"}"})"));
  AssistantContext context = fakes.context();
  const std::string answer =
      runAssistantTask(sampleTask(), IntelligenceProvider::claudeCode, claudeProbe(fakes), context);
  EXPECT_EQ(answer, R"({"sentence":"A cache."})");
  auto run = fakes.runWith("claude", "-p");
  // Arguments are recorded one per line, so the blank line after --tools is an empty value: the
  // option is passed with no tool named, which turns the tools off.
  EXPECT_EQ(run["args"],
            "-p\n--output-format\njson\n--tools\n\n--permission-mode\ndontAsk\n--no-session-persistence\n"
            "--system-prompt\nSYSTEM\n--json-schema\n" +
                sampleTask().schema + "\n");
  EXPECT_EQ(run["stdin"], "PROMPT");
  EXPECT_NE(run["env"].find("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC=1\n"), std::string::npos);
  // Just the start of the folder name is compared, which also shows that the program's working
  // directory is the task folder.
  EXPECT_NE(run["env"].find("PWD=" + fakes.home() + "/tmp/Brindlemoor-AI-"), std::string::npos) << run["env"];
  EXPECT_TRUE(taskFoldersLeft(fakes).empty());
}

TEST(AssistantTaskRunTest, WithoutTheSystemPromptOptionItTravelsOnStandardInput) {
  FakeAssistants fakes;
  // This help does not list --system-prompt, so the system text goes to standard input ahead of
  // the prompt, with a blank line between them. The permission, session and schema options are not
  // listed either and must not be passed.
  const std::string help = "--tools --output-format";
  fakes.behave("claude", test::claudeBehaviour(R"({"result":"{\"sentence\":\"x\"}"})", help));
  runAssistantTask(sampleTask(), IntelligenceProvider::claudeCode, claudeProbe(fakes, help), fakes.context());
  auto run = fakes.runWith("claude", "-p");
  EXPECT_EQ(run["args"], "-p\n--output-format\njson\n--tools\n\n");
  EXPECT_EQ(run["stdin"], "SYSTEM\n\nPROMPT");
}

TEST(AssistantTaskRunTest, ClaudeCodeFailuresAreWorded) {
  struct Case {
    const char* name;
    std::string behaviour;
    IntelligenceError error;
  };
  const std::string notSignedIn = "Claude Code isn't signed in. Run `claude login` in a terminal, then test again.";
  // Sign-in trouble is recognised by substrings in any case, so "LOGIN REQUIRED" matches, and so
  // does "author", because it contains "auth". Otherwise the chosen stderr line is quoted, and
  // with no output at all the exit status is given. A run that exits with 0 can still fail,
  // through an unreadable report or one that sets is_error. The octal bytes in the last case are
  // U+202E, which is removed like the escape character.
  const Case cases[] = {
      {"login hint on stderr", "echo 'Invalid API key \xc2\xb7 Please run claude login' >&2; exit 1",
       IntelligenceError::providerFailed(notSignedIn)},
      {"LOGIN in capitals", "echo 'LOGIN REQUIRED' >&2; exit 1", IntelligenceError::providerFailed(notSignedIn)},
      {"auth inside a longer word", "echo 'unknown author' >&2; exit 1",
       IntelligenceError::providerFailed(notSignedIn)},
      {"another error line", "echo 'starting' >&2; echo 'rate limited, retry later' >&2; exit 1",
       IntelligenceError::providerFailed("Claude Code: rate limited, retry later")},
      {"nothing at all", "exit 3",
       IntelligenceError::providerFailed("Claude Code stopped without an answer (exit 3).")},
      {"not a report", "echo 'Hello there'; echo 'oops' >&2", IntelligenceError::providerFailed("Claude Code: oops")},
      {"the report says it failed", R"(echo '{"is_error":true,"result":"Credit balance is too low"}')",
       IntelligenceError::providerFailed("Claude Code: Credit balance is too low")},
      {"bidi and escapes in the error", "printf 'bad \\342\\200\\256thing\\033[0m\\n' >&2; exit 2",
       IntelligenceError::providerFailed("Claude Code: bad thing[0m")},
  };
  for (const Case& c : cases) {
    // Each case gets its own fakes, so recorded runs and leftover folders cannot mix between
    // cases.
    FakeAssistants fakes;
    // Any call whose first argument is not -p exits quietly, so the failure is limited to the task
    // run itself.
    fakes.behave("claude", "[ \"$1\" = -p ] || exit 0\n" + c.behaviour + "\n");
    EXPECT_EQ(errorOf([&] {
                runAssistantTask(sampleTask(), IntelligenceProvider::claudeCode, claudeProbe(fakes), fakes.context());
              }),
              c.error)
        << c.name;
    EXPECT_TRUE(taskFoldersLeft(fakes).empty()) << c.name;
  }
}

TEST(AssistantTaskRunTest, ANonZeroStatusAloneDoesNotFailAReadableReport) {
  FakeAssistants fakes;
  // For Claude Code the report decides, not the status: exit 1 with a readable result still gives
  // an answer. Codex is stricter, and the fallback test below rejects a good file when the status
  // is 1.
  fakes.behave("claude", R"(echo '[{"type":"system"},{"type":"result","result":"{\"sentence\":\"ok\"}"}]'; exit 1)");
  EXPECT_EQ(runAssistantTask(sampleTask(), IntelligenceProvider::claudeCode, claudeProbe(fakes), fakes.context()),
            R"({"sentence":"ok"})");
}

TEST(AssistantTaskRunTest, CodexWritesItsLastMessageToTheAnswerFile) {
  FakeAssistants fakes;
  fakes.behave("codex", codexBehaviour("printf '{\"sentence\":\"From the file.\"}\\n' > \"$answer\"\n"
                                       "echo 'progress chatter'\n"));
  const std::string answer =
      runAssistantTask(sampleTask(), IntelligenceProvider::codex, codexProbe(fakes), fakes.context());
  // The file's text is returned as written, final newline included, and the chatter on standard
  // output is ignored because the file was usable.
  EXPECT_EQ(answer, "{\"sentence\":\"From the file.\"}\n");
  auto run = fakes.runWith("codex", "exec");
  EXPECT_EQ(run["stdin"], "SYSTEM\n\nPROMPT");
  EXPECT_NE(run["args"].find("--sandbox\nread-only\n"), std::string::npos);
  EXPECT_NE(run["args"].find("--disable\napps\n--disable\nhooks\n"), std::string::npos);
  // The closing "-" tells Codex to read its prompt from standard input, where the previous check
  // found both texts.
  EXPECT_TRUE(run["args"].ends_with("\n-\n"));
  EXPECT_EQ(test::readFile(fakes.home() + "/.fake/schema.copy"), sampleTask().schema);
  // Mode 700 lets only the owner enter the folder that holds the schema and the answer.
  EXPECT_EQ(test::readFile(fakes.home() + "/.fake/folder.mode"), "700\n");
  EXPECT_TRUE(taskFoldersLeft(fakes).empty());
}

TEST(AssistantTaskRunTest, CodexFallsBackOnStandardOutputOrFails) {
  // Each row sets exactly one of answer and error; the loop dereferences error whenever answer is
  // empty.
  struct Case {
    const char* name;
    std::string behaviour;
    std::optional<std::string> answer;
    std::optional<IntelligenceError> error;
  };
  // A file that cannot be used gives way to standard output. That covers a blank file, a link
  // leading out of the folder, whose target must not be read, a pipe, where a plain open for
  // reading would block without a writer, 9000000 bytes of padding against a limit of 8388608, and
  // the byte 0xFF, which never occurs in UTF-8. A non-zero status fails even with a good file, and
  // output without an object fails even with status 0.
  const Case cases[] = {
      {"a blank answer file", "printf ' \\n\\t\\n' > \"$answer\"; echo '{\"sentence\":\"out\"}'",
       "{\"sentence\":\"out\"}\n", std::nullopt},
      {"status 1 with a good file", "echo '{\"sentence\":\"x\"}' > \"$answer\"; exit 1", std::nullopt,
       IntelligenceError::providerFailed("Codex stopped without an answer (exit 1).")},
      {"nothing usable", "echo 'no braces here'", std::nullopt,
       IntelligenceError::providerFailed("Codex stopped without an answer (exit 0).")},
      {"not signed in", "echo 'Error: not logged in' >&2; exit 1", std::nullopt,
       IntelligenceError::providerFailed("Codex isn't signed in. Run `codex login` in a terminal, then test again.")},
      {"an answer file that is a link out of the folder",
       "echo '{\"sentence\":\"secret\"}' > \"$HOME/outside.txt\"; ln -s \"$HOME/outside.txt\" \"$answer\"; "
       "echo '{\"sentence\":\"stdout\"}'",
       "{\"sentence\":\"stdout\"}\n", std::nullopt},
      {"an answer file that is a pipe", "mkfifo \"$answer\"; echo '{\"sentence\":\"stdout\"}'",
       "{\"sentence\":\"stdout\"}\n", std::nullopt},
      {"an answer file over 8 MiB",
       "head -c 9000000 /dev/zero | tr '\\0' ' ' > \"$answer\"; printf '{\"sentence\":\"x\"}' >> \"$answer\"; "
       "echo '{\"sentence\":\"stdout\"}'",
       "{\"sentence\":\"stdout\"}\n", std::nullopt},
      {"an answer file that is not UTF-8", "printf '{\"sentence\":\"\\377\"}' > \"$answer\"; echo '{}'", "{}\n",
       std::nullopt},
  };
  for (const Case& c : cases) {
    FakeAssistants fakes;
    fakes.behave("codex", codexBehaviour(c.behaviour + "\n"));
    if (c.answer) {
      EXPECT_EQ(runAssistantTask(sampleTask(), IntelligenceProvider::codex, codexProbe(fakes), fakes.context()),
                *c.answer)
          << c.name;
    } else {
      EXPECT_EQ(errorOf([&] {
                  runAssistantTask(sampleTask(), IntelligenceProvider::codex, codexProbe(fakes), fakes.context());
                }),
                *c.error)
          << c.name;
    }
    EXPECT_TRUE(taskFoldersLeft(fakes).empty()) << c.name;
  }
}

TEST(AssistantTaskRunTest, AFolderTheAssistantFilledStays) {
  FakeAssistants fakes;
  // extra.txt is a file the runner knows nothing about. It removes the answer and schema files and
  // leaves the folder, since deleting the whole tree would destroy something the assistant wrote.
  fakes.behave("codex", codexBehaviour("echo note > extra.txt; echo '{\"sentence\":\"x\"}' > \"$answer\""));
  runAssistantTask(sampleTask(), IntelligenceProvider::codex, codexProbe(fakes), fakes.context());
  auto left = taskFoldersLeft(fakes);
  // An assertion is needed here because left[0] is read next.
  ASSERT_EQ(left.size(), 1u);
  const std::string folder = fakes.home() + "/tmp/" + left[0];
  EXPECT_TRUE(test::pathExists(folder + "/extra.txt"));
  EXPECT_FALSE(test::pathExists(folder + "/answer.txt"));
  EXPECT_FALSE(test::pathExists(folder + "/answer-schema.json"));
}

// A run that outlives its limit fails as a time-out, whatever it wrote, also
// when it ignores SIGTERM; the folder goes with it.
TEST(AssistantTaskRunTest, ARunPastItsLimitTimesOut) {
  struct Case {
    const char* name;
    std::string behaviour;
  };
  // Both scripts print a report first, which must not be returned as an answer. With exec, sleep
  // takes the shell's place and receives the signal directly; the second script ignores SIGTERM
  // and loops, so it ends only when killed outright.
  const Case cases[] = {
      {"sleeps", R"(echo '{"result":"{\"sentence\":\"late\"}"}'; exec sleep 30)"},
      {"ignores TERM", R"(trap '' TERM; echo '{"result":"x"}'; while :; do sleep 1; done)"},
  };
  for (const Case& c : cases) {
    FakeAssistants fakes;
    fakes.behave("claude", c.behaviour);
    AssistantContext context = fakes.context();
    // The limit is a replaceable function in the context, so the test waits 600 ms and not the
    // real minute.
    context.taskTimeLimit = [](IntelligenceTask::Kind) { return 600ms; };
    EXPECT_EQ(
        errorOf([&] { runAssistantTask(sampleTask(), IntelligenceProvider::claudeCode, claudeProbe(fakes), context); }),
        IntelligenceError::timedOut("Claude Code"))
        << c.name;
    EXPECT_TRUE(taskFoldersLeft(fakes).empty()) << c.name;
  }
}

// A helper that the program leaves behind holding its output does not hold
// the answer back until the limit: the answer was complete when it exited.
TEST(AssistantTaskRunTest, AHelperHoldingTheOutputOpenDoesNotHoldTheAnswer) {
  FakeAssistants fakes;
  // The background sleep inherits standard output, so the stream stays open after the script
  // exits. A reader waiting for end of file would still be waiting at the 60-second limit.
  fakes.behave("claude", R"(sleep 60 & echo '{"result":"{\"sentence\":\"done\"}"}'; exit 0)");
  AssistantContext context = fakes.context();
  context.taskTimeLimit = [](IntelligenceTask::Kind) { return 60s; };
  EXPECT_EQ(runAssistantTask(sampleTask(), IntelligenceProvider::claudeCode, claudeProbe(fakes), context),
            R"({"sentence":"done"})");
}

TEST(AssistantTaskRunTest, StoppingTheCallerStopsTheProgram) {
  FakeAssistants fakes;
  // The marker file is created before the sleep begins, and exec makes sleep the process that has
  // to be stopped.
  fakes.behave("claude", ": > \"$HOME/.fake/started\"; exec sleep 30");
  std::stop_source stop;
  // Waiting for the marker ensures that the stop arrives while the program is running and not
  // before it starts. The thread is declared after fakes and stop, so it is joined before either
  // of them is destroyed.
  std::jthread stopper([&] {
    while (!test::pathExists(fakes.home() + "/.fake/started")) std::this_thread::sleep_for(10ms);
    stop.request_stop();
  });
  AssistantContext context = fakes.context();
  // The limit is longer than the 30-second sleep, so a time-out cannot be what ends this run.
  context.taskTimeLimit = [](IntelligenceTask::Kind) { return 60s; };
  EXPECT_EQ(errorOf([&] {
              runAssistantTask(sampleTask(), IntelligenceProvider::claudeCode, claudeProbe(fakes), context,
                               stop.get_token());
            }),
            IntelligenceError::cancelled());
  EXPECT_TRUE(taskFoldersLeft(fakes).empty());
}

TEST(AssistantTaskRunTest, NothingRunsWhenTheCommandLineIsRefusedOrCannotStart) {
  FakeAssistants fakes;
  fakes.behave("claude", "echo ran");
  EXPECT_EQ(errorOf([&] {
              // This help lists --tools but not --output-format, which the earlier reduced help
              // did have. That is enough to refuse the command line, and the empty run list proves
              // the program was never started.
              runAssistantTask(sampleTask(), IntelligenceProvider::claudeCode, claudeProbe(fakes, "--tools"),
                               fakes.context());
            }).kind(),
            IntelligenceError::Kind::providerFailed);
  EXPECT_TRUE(fakes.runs("claude").empty());
  EXPECT_TRUE(taskFoldersLeft(fakes).empty());

  // Here the command line is acceptable but the path does not exist, so starting fails. The
  // message carries the system's own wording for a missing file, and the task folder must be
  // cleaned up on this path too.
  IntelligenceProbe missing = claudeProbe(fakes);
  missing.executable = fakes.home() + "/gone/claude";
  EXPECT_EQ(
      errorOf([&] { runAssistantTask(sampleTask(), IntelligenceProvider::claudeCode, missing, fakes.context()); }),
      IntelligenceError::providerFailed("Couldn't start " + missing.executable + ": No such file or directory"));
  EXPECT_TRUE(taskFoldersLeft(fakes).empty());
}

TEST(AssistantTaskRunTest, TimeLimitsFollowTheKind) {
  using Kind = IntelligenceTask::Kind;
  // This calls the free function; the tests above replace the context member of the same name.
  // Questions and reviews get the longest limits.
  EXPECT_EQ(taskTimeLimit(Kind::explain), 60s);
  EXPECT_EQ(taskTimeLimit(Kind::ask), 120s);
  EXPECT_EQ(taskTimeLimit(Kind::narrate), 90s);
  EXPECT_EQ(taskTimeLimit(Kind::test), 60s);
  EXPECT_EQ(taskTimeLimit(Kind::review), 150s);
}

}  // namespace
}  // namespace bm
