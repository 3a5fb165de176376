/*
 * Checks how an installed assistant is found and what can be learned by asking it. The first tests
 * feed fixed text to the parsers for the login shell's answer, the version line and the two
 * sign-in replies. The later ones let probeProvider run fake programs, shell scripts whose
 * arguments, environment and input are recorded. There the login shell is asked for the program
 * first and the search folders serve as fallback; then the program is asked for its version,
 * options and sign-in, and Codex also for its features. The probe's `complete` field tells whether
 * those questions were answered.
 */
#include <gtest/gtest.h>

#include "FakeAssistants.h"
#include "assistant/ProviderProbe.h"

namespace bm {
namespace {

using test::FakeAssistants;

// Only the exit status and the two output streams matter to the parsers; the other fields keep
// their defaults.
CLIResult result(int status, std::string out, std::string err = {}) {
  CLIResult r;
  r.status = status;
  r.standardOutput = std::move(out);
  r.standardError = std::move(err);
  return r;
}

// An empty result stands for a command that gave no usable answer, which both providers must
// report as unknown.
struct LoginCase {
  std::optional<CLIResult> result;
  IntelligenceLogin login;
};

TEST(LoginShellOutputTest, TakesThePathBeforeTheMarkerAndTheListedVariables) {
  // Built by concatenation because the entries are separated by NUL characters: a single literal
  // holding them would be cut at the first one when converted to a string.
  const std::string output = std::string("Welcome!\n/usr/bin/fortune says hi\nclaude: aliased to foo\n") +
                             "/home/ann/.local/bin/claude\n__BRINDLEMOOR_ENV__\n" + "PATH=/home/ann/bin:/usr/bin" +
                             '\0' + "HTTPS_PROXY=http://p:3128" + '\0' + "OPENAI_API_KEY=k=v=w" + '\0' +
                             "ANTHROPIC_API_KEY=" + '\0' + "EDITOR=vim" + '\0' + "NOEQUALS" + '\0' + "PATH=/later" +
                             '\0';
  // Only the last line before the marker is the path. The fortune line also begins with a slash
  // but is mere greeting noise.
  LoginShellAnswer answer = parseLoginShellOutput(output);
  EXPECT_EQ(answer.path, "/home/ann/.local/bin/claude");
  // The later PATH wins, and a value is split off at the first "=", which keeps "k=v=w" whole. An
  // empty value is kept, EDITOR is dropped as unlisted, and an entry without "=" is skipped.
  EXPECT_EQ(answer.environment, (EnvironmentMap{{"PATH", "/later"},
                                                {"HTTPS_PROXY", "http://p:3128"},
                                                {"OPENAI_API_KEY", "k=v=w"},
                                                {"ANTHROPIC_API_KEY", ""}}));

  // The last line before the marker is an alias and not an absolute path, so there is no program,
  // yet the environment is still read. Its last entry counts even without a closing NUL.
  answer = parseLoginShellOutput("claude: aliased to npx claude\n\n__BRINDLEMOOR_ENV__\nPATH=/x");
  EXPECT_EQ(answer.path, std::nullopt);
  EXPECT_EQ(answer.environment, (EnvironmentMap{{"PATH", "/x"}}));

  answer = parseLoginShellOutput("/opt/claude\n");  // no marker
  EXPECT_EQ(answer.path, "/opt/claude");
  EXPECT_TRUE(answer.environment.empty());
  // The leading newline puts the marker on a line of its own whatever was printed before. env -0
  // ends entries with NUL, so values may contain newlines, and its full path does not depend on
  // the profile's PATH.
  EXPECT_EQ(loginShellScript("codex"), "command -v codex; printf '\\n__BRINDLEMOOR_ENV__\\n'; /usr/bin/env -0");
}

TEST(ProbeTextTest, VersionLines) {
  struct Case {
    std::optional<std::string> output;
    std::optional<std::string> version;
  };
  const Case cases[] = {
      {"claude 2.1.4 (Claude Code)\nmore", "2.1.4"},
      {"codex-cli 0.46\n", "0.46"},
      {"\n\nv10.2.3.4-beta", "10.2.3"},
      {"no numbers here", "no numbers here"},
      {"   \nsecond line 1.2", std::nullopt},
      {std::string(100, 'x'), std::string(80, 'x')},
      {"version \u202E1.2\x1b", "1.2"},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(versionText(c.output), c.version) << c.output.value_or("<none>");
  // The no-break space is trimmed like the ordinary blanks and the tab.
  EXPECT_EQ(firstOutputLine(std::string("  \u00a0 hello \t")), "hello");
  EXPECT_EQ(outputText(std::string("a\xff")), "a\uFFFD");
  EXPECT_EQ(outputText(std::nullopt), "");
}

TEST(ProbeTextTest, ClaudeSignInStates) {
  using L = IntelligenceLogin;
  // loggedIn must be a real JSON boolean; the string "yes" leaves the state unknown. The reply
  // decides over the exit status, as status 1 with false is signed out. Known methods get a
  // readable name by exact spelling, so "ApiKey" passes unchanged. The escapes after "sso" become
  // control characters only once the JSON is parsed, so they have to be removed after that.
  const LoginCase cases[] = {
      {std::nullopt, L::unknown()},
      {result(0, "not json"), L::unknown()},
      {result(0, "[1]"), L::unknown()},
      {result(0, R"({"loggedIn":"yes"})"), L::unknown()},
      {result(0, R"({"authMethod":"apiKey"})"), L::unknown()},
      {result(1, R"({"loggedIn":false})"), L::signedOut()},
      {result(0, R"({"loggedIn":true})"), L::signedIn()},
      {result(0, R"({"loggedIn":true,"authMethod":"apiKey"})"), L::signedIn("API key")},
      {result(0, R"({"loggedIn":true,"authMethod":"api_key"})"), L::signedIn("API key")},
      {result(0, R"({"loggedIn":true,"authMethod":"claude.ai"})"), L::signedIn("Claude account")},
      {result(0, R"({"loggedIn":true,"authMethod":"ApiKey"})"), L::signedIn("ApiKey")},
      {result(0, "{\"loggedIn\":true,\"authMethod\":\"sso\\u202E\\u0007\"}"), L::signedIn("sso")},
      {result(0, "{\"loggedIn\":true,\"authMethod\":\"" + std::string(120, 'k') + "\"}"),
       L::signedIn(std::string(80, 'k'))},
  };
  for (const LoginCase& c : cases)
    EXPECT_EQ(claudeLoginState(c.result), c.login) << (c.result ? c.result->standardOutput : "<none>");
}

TEST(ProbeTextTest, CodexSignInStates) {
  using L = IntelligenceLogin;
  // The answer may be on either stream and in any letter case. "Not logged in" contains "logged
  // in", so the negative has to win even with status 0. Status 0 with no text still counts as
  // signed in, without a method; a failure with other text is unknown.
  const LoginCase cases[] = {
      {std::nullopt, L::unknown()},
      {result(0, "Logged in using ChatGPT\n"), L::signedIn("ChatGPT")},
      {result(0, "", "Logged in USING an API key - sk-...\n"), L::signedIn("an API key - sk-...")},
      {result(0, "Logged in"), L::signedIn()},
      {result(0, ""), L::signedIn()},
      {result(0, "Not logged in"), L::signedOut()},
      {result(1, "", "Error: NOT LOGGED IN"), L::signedOut()},
      {result(1, "", "something else broke"), L::unknown()},
      {result(0, "Logged in using \u202Egro.ia\x1b"), L::signedIn("gro.ia")},
  };
  for (const LoginCase& c : cases) EXPECT_EQ(codexLoginState(c.result), c.login);
}

TEST(ProviderProbeTest, AsksTheProgramFoundThroughTheLoginShell) {
  FakeAssistants fakes;
  fakes.setProfile(
      "PATH=\"$HOME/bin:/usr/bin:/bin\"; export PATH\n"
      "ANTHROPIC_API_KEY=from-profile; export ANTHROPIC_API_KEY\n"
      "UNLISTED_SECRET=no; export UNLISTED_SECRET\n");
  fakes.behave("claude", test::claudeBehaviour("{}"));
  AssistantContext context = fakes.context();
  // With no search folders, the login shell is the only way left to find the program.
  context.searchDirectories = [](IntelligenceProvider) { return std::vector<std::string>{}; };

  auto probe = probeProvider(IntelligenceProvider::claudeCode, context);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->executable, fakes.home() + "/bin/claude");
  EXPECT_EQ(probe->version, "2.1.4");
  EXPECT_EQ(probe->login, IntelligenceLogin::signedIn("Claude account"));
  EXPECT_TRUE(probe->flags.contains("--tools"));
  EXPECT_TRUE(probe->flags.contains("--system-prompt"));
  EXPECT_TRUE(probe->codexFeatures.empty());
  EXPECT_TRUE(probe->complete);
  EXPECT_EQ(probe->environment.at("ANTHROPIC_API_KEY"), "from-profile");
  EXPECT_FALSE(probe->environment.contains("UNLISTED_SECRET"));
  EXPECT_TRUE(probe->environment.contains("PATH"));

  // Every question ran with the child environment: the login value, no
  // variable of the app, stdin from the null device.
  auto runs = fakes.runs("claude");
  // One run each for the version, the help and the sign-in state.
  ASSERT_EQ(runs.size(), 3u);
  auto auth = fakes.runWith("claude", "auth");
  EXPECT_EQ(auth["args"], "auth\nstatus\n--json\n");
  // The newline in the searched text ties the match to the whole value, not just its beginning.
  EXPECT_NE(auth["env"].find("ANTHROPIC_API_KEY=from-profile\n"), std::string::npos);
  EXPECT_EQ(auth["env"].find("UNLISTED_SECRET"), std::string::npos);
  EXPECT_NE(auth["env"].find("PATH=" + fakes.home() + "/bin:"), std::string::npos) << auth["env"];
  EXPECT_EQ(auth["stdin"], "");
}

TEST(ProviderProbeTest, CodexAsksForItsFeaturesToo) {
  FakeAssistants fakes;
  // The script matches on "$1 $2", so the pattern for --version ends in a space where the second
  // argument is missing. The sign-in answer goes to standard error on purpose.
  fakes.behave("codex",
               "case \"$1 $2\" in\n"
               "  '--version ') echo 'codex-cli 0.46.0' ;;\n"
               "  'login status') echo 'Logged in using ChatGPT' >&2 ;;\n"
               "  'exec --help') echo '  --sandbox <MODE>  --disable <F>' ;;\n"
               "  'features list') printf 'apps  stable  true\\nhooks beta false\\n' ;;\n"
               "esac\n");
  auto probe = probeProvider(IntelligenceProvider::codex, fakes.context());
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->version, "0.46.0");
  EXPECT_EQ(probe->login, IntelligenceLogin::signedIn("ChatGPT"));
  EXPECT_EQ(probe->flags, (std::set<std::string>{"--sandbox", "--disable"}));
  EXPECT_EQ(probe->codexFeatures, (std::set<std::string>{"apps", "hooks"}));
  // One run more than for Claude Code: the feature list.
  EXPECT_EQ(fakes.runs("codex").size(), 4u);
}

TEST(ProviderProbeTest, FallsBackOnTheSearchFoldersInTheirOrder) {
  struct Case {
    const char* name;
    std::string shell;  // the login shell's body
  };
  FakeAssistants fakes;
  const std::string first = fakes.installProgram("first", "claude");
  fakes.installProgram("second", "claude");
  // A program left in this folder could be found instead of the one under "first", which each case
  // expects.
  std::remove((fakes.home() + "/bin/claude").c_str());
  // The last shell prints an absolute path before it dies, so it shows that output from a shell
  // ended by a signal is not believed.
  const Case cases[] = {
      {"prints only an alias", "#!/bin/sh\necho 'claude: aliased to npx claude'\n"},
      {"cannot run the script", "#!/bin/sh\necho 'This account is currently not available.'\nexit 1\n"},
      {"killed by a signal", "#!/bin/sh\necho /usr/bin/sh\nkill -KILL $$\n"},
  };
  for (const Case& c : cases) {
    fakes.tree().file("shell/login", c.shell, 0755);
    AssistantContext context = fakes.context();
    // "missing" must be passed over and "first" must beat "second", though both hold a program.
    context.searchDirectories = [&](IntelligenceProvider) {
      return std::vector<std::string>{fakes.home() + "/missing", fakes.home() + "/first", fakes.home() + "/second"};
    };
    auto probe = probeProvider(IntelligenceProvider::claudeCode, context);
    ASSERT_TRUE(probe) << c.name;
    EXPECT_EQ(probe->executable, first) << c.name;
    EXPECT_TRUE(probe->environment.empty()) << c.name;
  }
  // The login shell is still the one from the last case, so neither it nor the folder list leads
  // to a program.
  AssistantContext nowhere = fakes.context();
  nowhere.searchDirectories = [&](IntelligenceProvider) { return std::vector<std::string>{fakes.home() + "/none"}; };
  EXPECT_EQ(probeProvider(IntelligenceProvider::claudeCode, nowhere), std::nullopt);
  EXPECT_EQ(findProviderProgram(IntelligenceProvider::claudeCode, nowhere), std::nullopt);
}

// A command cut short by its limit (or ending another way than by itself)
// gives nothing, and the probe says it is incomplete, so it runs again.
TEST(ProviderProbeTest, ACommandCutShortGivesNothingAndLeavesTheProbeIncomplete) {
  FakeAssistants fakes;
  // Both bad commands print a plausible answer before going wrong, so using their partial output
  // would show. exec replaces the shell with sleep, so there is no separate child process to
  // outlive it.
  fakes.behave("claude",
               "case \"$1\" in\n"
               "  --version) echo '2.1.4' ;;\n"
               "  --help) echo '--tools --output-format'; exec sleep 30 ;;\n"
               "  auth) echo '{\"loggedIn\":true}'; kill -TERM $$ ;;\n"
               "esac\n");
  AssistantContext context = fakes.context();
  context.probeCommandTimeLimit = std::chrono::seconds(2);  // room for the quick ones on a loaded machine
  auto probe = probeProvider(IntelligenceProvider::claudeCode, context);
  ASSERT_TRUE(probe);
  EXPECT_FALSE(probe->complete);
  EXPECT_EQ(probe->version, "2.1.4");
  EXPECT_TRUE(probe->flags.empty()) << "the help was cut by its limit";
  EXPECT_EQ(probe->login, IntelligenceLogin::unknown()) << "ended by a signal";
}

TEST(ProviderProbeTest, AStoppedProbeIsIncomplete) {
  FakeAssistants fakes;
  fakes.behave("claude", test::claudeBehaviour("{}"));
  std::stop_source stop;
  // Stopped before the probe begins: the program can still be found by looking in folders, but
  // neither the login shell nor the program may be started.
  stop.request_stop();
  auto probe = probeProvider(IntelligenceProvider::claudeCode, fakes.context(), stop.get_token());
  ASSERT_TRUE(probe) << "found by its folder";
  EXPECT_FALSE(probe->complete);
  EXPECT_FALSE(fakes.shellRan());
  EXPECT_TRUE(fakes.runs("claude").empty());
}

TEST(ProviderProbeTest, ExecutableFoldersFollowLinks) {
  FakeAssistants fakes;
  fakes.tree().file("real/lib/claude/cli.js", "#!/bin/sh\n", 0755);
  fakes.tree().symlink(fakes.home() + "/real/lib/claude/cli.js", "links/claude");
  // The folder of the path as given comes first, then that of the file the link leads to. When
  // both are the same folder, as below, it is listed once.
  EXPECT_EQ(executableFolders(fakes.home() + "/links/claude"),
            (std::vector<std::string>{fakes.home() + "/links", fakes.home() + "/real/lib/claude"}));
  EXPECT_EQ(executableFolders(fakes.home() + "/real/lib/claude/cli.js"),
            (std::vector<std::string>{fakes.home() + "/real/lib/claude"}));
}

}  // namespace
}  // namespace bm
